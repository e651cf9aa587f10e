#include "mainwindow/SideWindows.h"

#include "core/L.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/Tours.h"
#include "core/Clock.h"
#include "moves/Batch.h"
#include "moves/Mover.h"
#include "moves/Savings.h"
#include "moves/TrashReader.h"
#include "panels/ActivityWindow.h"
#include "panels/HomeScreen.h"
#include "panels/Toast.h"
#include "run/WorkPools.h"
#include "sheets/TrashSheet.h"

#include <QPointer>
#include <cmath>

namespace SideWindows {

void install(MainWindow& window)
{
    const QPointer<MainWindow> self(&window);
    Tours* tours = window.tours();
    if (!window.onShowActivity)
        window.onShowActivity = [self] {
            if (self)
                showActivity(*self);
        };
    if (!window.onStartTour)
        window.onStartTour = [tours] { tours->startTour(); };
    if (!window.onShowGuide)
        window.onShowGuide = [tours] { tours->showGuide(); };
    window.hooksChanged();

    HomeScreen::Hooks hooks;
    hooks.open = [self](const QString& folder) {
        if (self)
            self->open(folder);
    };
    hooks.openDemo = [self] {
        if (self)
            self->openDemo();
    };
    hooks.reviewTrash = [self] {
        if (self)
            reviewTrash(*self);
    };
    hooks.startTour = [tours] { tours->startTour(); };
    hooks.mayStartTour = [self, tours] { return self && !self->run().folder() && !tours->hasSheet() && self->isVisible(); };
    window.homeScreen()->setHooks(std::move(hooks));

    // The guide waits for the questions a fresh plan may ask first.
    QObject::connect(&window.run(), &TidyRun::phaseChanged, tours, [tours](TidyRun::Phase phase) {
        if (phase == TidyRun::Phase::ready)
            Clock::shared().after(0, tours, [tours] { tours->guideFirstVisit(false); });
    });
}

void showActivity(MainWindow& window)
{
    ActivityWindow& activity = ActivityWindow::shared(window.run().pools().pool(WorkPools::Pool::moves), window.run().journal());
    const QPointer<MainWindow> self(&window);
    activity.onPutBack = [self](const Batch& batch) {
        if (self)
            putBack(*self, batch);
    };
    activity.present();
}

void putBack(MainWindow& window, const Batch& batch)
{
    TidyRun& run = window.run();
    if (!run.folder())
        return;
    const QString open = *run.folder();
    if (!Mover::isInside(batch.root, open) && !Mover::isInside(open, batch.root))
        return;
    if (run.phase() == TidyRun::Phase::ready || run.phase() == TidyRun::Phase::sorted)
        window.open(open);
}

QString emptiedWords(qint64 bytes)
{
    if (bytes < 0)
        return L::t(QStringLiteral("Emptied %1. It's kept safe for %2 days; Activity can put it back."),
            QStringLiteral("أُفرغت %1. تُحفظ بأمان لمدة %2 أيام؛ ويمكن للنشاط إعادتها."))
            .arg(Savings::bytes(-bytes), L::n(qint64(TrashReader::keepDays)));
    return L::t(QStringLiteral("Freed %1 for good."), QStringLiteral("حُرّرت %1 نهائيًا.")).arg(Savings::bytes(bytes));
}

void reviewTrash(MainWindow& window)
{
    const QPointer<MainWindow> self(&window);
    TrashSheet::open(&window, [self](qint64 bytes) {
        if (!self)
            return;
        Toast::show(emptiedWords(bytes), QStringLiteral("sparkles"), self);
        if (HomeScreen* home = self->homeScreen())
            home->rebuildHome();
    }, window.run().pools().pool(WorkPools::Pool::housekeeping), window.run().journal());
}

} // namespace SideWindows
