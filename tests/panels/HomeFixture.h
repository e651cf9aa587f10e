#pragma once

#include "ActivityFixture.h"

#include "core/Clock.h"
#include "core/Defaults.h"
#include "moves/Journal.h"
#include "panels/FolderRow.h"
#include "panels/HomeScreen.h"
#include "planning/HomeFolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

// Real home folders in a temporary place, named to the desktop as its
// Desktop, Downloads, Documents and Pictures through the XDG user-dirs file;
// an in-memory settings domain and a fake clock.
class HomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        Clock::replace(&clock);
        Defaults::replaceStandard(&defaults);
        defaults.set(QStringLiteral("reduceMotion"), true);
        MainFolder::setPreviewSetup(false);
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        userDirs = config + QStringLiteral("/user-dirs.dirs");
        QByteArray dirs;
        for (const auto& [key, name] : {std::pair {"DESKTOP", "Desktop"}, {"DOWNLOAD", "Downloads"}, {"DOCUMENTS", "Documents"}, {"PICTURES", "Pictures"}}) {
            const QString path = temp.path() + QLatin1Char('/') + QLatin1String(name);
            QDir().mkpath(path);
            dirs += QByteArray("XDG_") + key + "_DIR=\"" + path.toUtf8() + "\"\n";
        }
        ASSERT_TRUE(TestSupport::writeFile(userDirs, dirs));
        ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), folder(QStringLiteral("Desktop")));
        HomeScreen::scriptedRun = [] { return false; };
    }
    void TearDown() override
    {
        QFile::remove(userDirs);
        Defaults::replaceStandard(nullptr);
        Clock::replace(nullptr);
    }

    QString folder(const QString& name) const { return temp.path() + QLatin1Char('/') + name; }

    // `count` real files named stem N.ext in the folder.
    void fill(const QString& name, int count, const QString& ext = QStringLiteral("pdf"), const QString& stem = QStringLiteral("report"))
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(TestSupport::writeFile(folder(name) + QStringLiteral("/%1 %2.%3").arg(stem).arg(i).arg(ext), "x"));
    }

    // A person past the first run and the tour, with a Documents folder of
    // a dozen letters, the motion still.
    void returningPersonWithLetters()
    {
        FolderLibrary::setSetupDone(true);
        defaults.set(QStringLiteral("tourSeen"), true);
        defaults.set(QStringLiteral("reduceMotion"), true);
        fill(QStringLiteral("Documents"), 12, QStringLiteral("docx"), QStringLiteral("letter"));
    }

    // Runs the event loop and the fake clock until `done` holds.
    bool settle(const std::function<bool()>& done, int ms = 15000)
    {
        return waitUntil([&] {
            clock.advance(50);
            return done();
        }, ms);
    }

    // Every listed folder's survey arrived on its row.
    bool surveyed(const HomeScreen& home, const std::vector<MainFolder>& folders)
    {
        return settle([&] {
            if (home.surveysRunning() > 0)
                return false;
            for (const MainFolder& f : folders) {
                const FolderRow* row = home.row(f.url);
                if (!row || row->detailText().contains(QStringLiteral("Scanning")) || row->detailText().contains(QStringLiteral("Waiting")))
                    return false;
            }
            return true;
        });
    }

    QTemporaryDir temp;
    QString userDirs;
    FakeClock clock;
    Defaults defaults;
    QThreadPool pool;
    // Outside the home folders, so no survey counts its files.
    QTemporaryDir support;
    Journal journal {SupportFolder {support.path(), false}};
};
