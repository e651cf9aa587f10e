#pragma once
// What the main window's tests share: settings in memory, a run over the
// process's own support folder whose reader takes each file as it is, the
// real window, and real files in a temporary folder.
#include "mainwindow/MainWindow.h"
#include "planning/Remembered.h"
#include "reading/AnalysisCache.h"
#include "run/WorkPools.h"

#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "design/Glass.h"
#include "design/VK.h"
#include "mainwindow/Tours.h"
#include "moves/Journal.h"
#include "sheets/QuestionsSheet.h"
#include "views/FolderMap.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Defaults::replaceStandard(&defaults);
        // The first-plan guide would cover the window these tests look at.
        defaults.set(Tours::guidedKey, true);
        QuestionsSheet::setAsks(false);
        // Batches left by earlier tests in this process would be offered to undo.
        QDir(Journal(SupportFolder::standard()).folder()).removeRecursively();
    }
    void TearDown() override
    {
        window.reset();
        run.reset();
        pools.shutdown();
        Defaults::replaceStandard(nullptr);
        Clock::replace(nullptr);
        VK::apply(VK::Look::system);
        QuestionsSheet::setAsks(true);
        QApplication::setLayoutDirection(Qt::LeftToRight);
        L::fixLanguageForRun(false);
    }

    // Reading that takes each file as it is: plans follow names and sizes.
    static DariVado readAsIs(const DariVado& file)
    {
        DariVado read = file;
        read.analysed = true;
        return read;
    }
    // The process's own support folder: the activity window is one per process.
    void makeRun(bool realReader = false)
    {
        run = std::make_unique<TidyRun>(pools, remembered, SupportFolder::standard());
        run->readings().clear(); // nothing an earlier test read is recalled
        if (!realReader)
            run->analyse = readAsIs;
        run->namePlace = [](double, double) { return std::nullopt; };
    }
    // A new window over the run; an invalid size keeps the window's own.
    void makeWindow(QSize size = QSize())
    {
        window.reset();
        window = std::make_unique<MainWindow>(*run);
        if (size.isValid())
            window->resize(size);
        window->show();
    }
    // Writes each file (its path inside the folder, its bytes) into a folder of the temporary one.
    QString folderWith(const QString& name, const std::vector<std::pair<QString, QByteArray>>& files)
    {
        const QString folder = dir.path() + QLatin1Char('/') + name;
        for (const auto& [file, bytes] : files)
            EXPECT_TRUE(TestSupport::writeFile(folder + QLatin1Char('/') + file, bytes)) << file.toStdString();
        return folder;
    }
    // Opens the folder and waits until its plan is ready.
    void openReady(const QString& folder)
    {
        const quint64 before = run->generation();
        window->open(folder);
        ASSERT_TRUE(TestSupport::waitFor(
            [&] { return run->generation() > before && run->folder() == folder && run->phase() == TidyRun::Phase::ready; }));
        QApplication::processEvents();
    }
    template <typename T> T* find(const QString& name) { return window->findChild<T*>(name); }
    void click(const QString& name)
    {
        auto* button = find<GlassButton>(name);
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        button->click();
    }
    // A picture of the window in <build>/screenshots/<area>.
    void shootWindow(const QString& area, const QString& name)
    {
        // A caption still typing would be pictured half written, caret and
        // all; it is shown whole at once, so a picture taken inside a change of
        // phase still shows that phase.
        for (FolderMap* map : window->findChildren<FolderMap*>())
            map->finishSpeaking();
        const QString path = TestSupport::screenshotFolder(area) + QLatin1Char('/') + name + QStringLiteral(".png");
        EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
    }

    QTemporaryDir dir;
    Defaults defaults;
    WorkPools pools;
    Remembered remembered;
    std::unique_ptr<TidyRun> run;
    std::unique_ptr<MainWindow> window;
};
