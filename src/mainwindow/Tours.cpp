/*
 * Starts and ends the guide for a first plan and the tour of the home screen, both drawn by a
 * TourOverlay laid over the window's central widget. The overlay gets its widgets and conditions
 * as functions from targets(), so they are looked up when asked for and follow changes in the
 * window. The guide needs an open folder in the graph view, while the home tour leaves any open
 * folder first. Both refuse to start while tour_ is set; finishing or closeTour() clears it.
 */
#include "mainwindow/Tours.h"

#include "core/Defaults.h"
#include "mainwindow/MainWindow.h"
#include "panels/HomeScreen.h"
#include "panels/TourOverlay.h"
#include "platform/Path.h"
#include "views/FolderMap.h"
#include "views/MapOverlay.h"

#include <QDialog>
#include <QFileInfo>

Tours::Tours(MainWindow& window, QStringList arguments)
    : QObject(&window)
    , window_(window)
    , arguments_(std::move(arguments))
{
}

bool Tours::has(const char* flag) const { return arguments_.contains(QLatin1String(flag)); }

// A dialog counts only while it is both visible and modal, so a hidden dialog kept for later use
// does not.
bool Tours::hasSheet() const
{
    for (const QDialog* dialog : window_.findChildren<QDialog*>())
        if (dialog->isVisible() && dialog->isModal())
            return true;
    return false;
}

HomeTour::Window Tours::targets()
{
    const QPointer<MainWindow> w(&window_);
    // The returned function keeps the bare name pointer, so pass only string literals or other
    // text that outlives the tour. Once the window is gone it returns null.
    auto named = [w](const char* name) {
        return [w, name]() -> QWidget* { return w ? w->findChild<QWidget*>(QLatin1String(name)) : nullptr; };
    };
    HomeTour::Window targets;
    targets.storagePill = named("storagePill");
    targets.activityPill = named("activityPill");
    targets.folderList = named("bucketScroll");
    targets.unsureButton = named("unsureButton");
    targets.zuroButton = named("sortButton");
    targets.map = [w]() -> QWidget* { return w ? w->centreView(ViewMode::graph).widget() : nullptr; };
    targets.mapOverlay = [w]() -> QWidget* {
        if (!w)
            return nullptr;
        auto* map = dynamic_cast<FolderMap*>(&w->centreView(ViewMode::graph));
        return map ? static_cast<QWidget*>(map->hud()) : nullptr;
    };
    targets.folderOpen = [w] { return w && w->run().folder().has_value(); };
    targets.openSample = [w] {
        if (w)
            w->openDemo();
    };
    targets.planReady = [w] { return w && w->run().phase() == TidyRun::Phase::ready; };
    targets.noSheet = [this] { return !hasSheet(); };
    return targets;
}

void Tours::guideFirstVisit(bool force)
{
    const bool scripted = TourOverlay::scriptRuns();
    if (!force) {
        if (has("--look") || has("--try") || has("--audit"))
            return;
        // "--guided" overrides both the stored flag and a scripted run, but not the three flags
        // tested above. A forced guide skips all of these tests.
        if (!has("--guided") && (Defaults::standard().boolean(guidedKey).value_or(false) || scripted))
            return;
    }
    // These conditions hold even for a forced guide; the folder is dereferenced below.
    if (tour_ || !window_.centralWidget() || window_.shownMode() != ViewMode::graph || !window_.run().folder())
        return;
    // A drive's top folder is named by its provider, never by the account's id.
    const auto& account = window_.run().remoteAccount();
    const QString name = account && Path::clean(*window_.run().folder()) == Path::clean(account->root()) ? account->name()
                                                                                                   : QFileInfo(*window_.run().folder()).fileName();
    auto* overlay = new TourOverlay(HomeTour::guideSteps(name, targets()));
    const QPointer<Tours> self(this);
    // A scripted run leaves guidedKey unset, so it does not use up the user's one guide.
    overlay->onFinish = [self, scripted] {
        if (!self)
            return;
        self->tour_ = nullptr;
        if (!scripted)
            Defaults::standard().set(guidedKey, true);
    };
    tour_ = overlay;
    overlay->start(window_.centralWidget());
}

void Tours::startTour()
{
    if (tour_ || !window_.centralWidget())
        return;
    if (window_.run().folder())
        window_.goHome();
    HomeScreen* home = window_.homeScreen();
    if (!home)
        return;
    auto* overlay = new TourOverlay(HomeTour::homeSteps(*home, targets()));
    overlay->keepClear = HomeTour::radarFigures(*home);
    const QPointer<Tours> self(this);
    overlay->onFinish = [self] {
        if (self)
            self->tour_ = nullptr;
    };
    tour_ = overlay;
    overlay->start(window_.centralWidget());
}

void Tours::closeTour()
{
    if (tour_)
        tour_->close();
    tour_ = nullptr;
}
