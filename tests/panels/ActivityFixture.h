#pragma once

#include "common/TestSupport.h"
#include "core/L.h"
#include "design/VK.h"
#include "moves/Journal.h"
#include "moves/Mover.h"
#include "platform/FileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A fresh root folder with real files and an empty journal for every test.
class ActivityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        root = temp.path() + QStringLiteral("/Downloads");
        ASSERT_TRUE(QDir().mkpath(root));
    }

    QString file(const QString& relative, const QByteArray& bytes = "bytes")
    {
        const QString path = root + QLatin1Char('/') + relative;
        EXPECT_TRUE(TestSupport::writeFile(path, bytes));
        return path;
    }

    // A real sort of `count` files into `folder` below the root.
    Batch sort(const QString& title, int count, const QString& folder = QStringLiteral("Documents"), const QString& stem = QStringLiteral("file"))
    {
        std::vector<Mover::Pair> pairs;
        for (int i = 0; i < count; ++i)
            pairs.push_back({file(QStringLiteral("%1 %2.txt").arg(stem).arg(i)), root + QLatin1Char('/') + folder});
        return Mover::perform(journal, pairs, title, root);
    }

    // A journaled batch whose moves are only on record (for paging and sizes).
    Batch recorded(const QString& title, int moves, QDateTime date = QDateTime::currentDateTimeUtc())
    {
        Batch batch = Batch::make(title, QStringLiteral("/home/u/Downloads"));
        batch.date = date;
        for (int i = 0; i < moves; ++i)
            batch.moves.push_back({QStringLiteral("/home/u/Downloads/r%1.pdf").arg(i), QStringLiteral("/home/u/Downloads/PDFs/r%1.pdf").arg(i), true});
        EXPECT_TRUE(journal.save(batch));
        return batch;
    }

    QTemporaryDir temp;
    QString root;
    // The test's own support folder: its journal starts empty.
    Journal journal {SupportFolder {temp.path() + QStringLiteral("/support"), false}};
};

// Runs one test body in a language and puts English back after.
struct LanguageScope {
    explicit LanguageScope(bool arabic) { L::fixLanguageForRun(arabic); }
    ~LanguageScope() { L::fixLanguageForRun(false); }
};

inline QString screenshotFolder(const QString& area)
{
    return TestSupport::screenshotFolder(area);
}

// A left click pressed and released in the middle of the widget.
inline void click(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    const QPointF at = widget->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// Runs the event loop until `done` holds or the time is up.
inline bool waitUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
