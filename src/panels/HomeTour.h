#pragma once

#include "panels/TourOverlay.h"

#include <functional>
#include <vector>

class HomeScreen;
class QWidget;

// The steps of the two tours the main window gives: the home tour (the home
// screen, then a sample folder on the map) and the first-plan guide (score,
// decisions, Zuro). The window supplies its own views as targets.
namespace HomeTour {

struct Window {
    std::function<QWidget*()> storagePill;
    std::function<QWidget*()> activityPill;
    std::function<QWidget*()> map;
    std::function<QWidget*()> mapOverlay;
    std::function<QWidget*()> folderList;
    std::function<QWidget*()> unsureButton; // none or hidden: the folder list
    std::function<QWidget*()> zuroButton;
    std::function<bool()> folderOpen;
    // Makes a fresh sample folder and opens it.
    std::function<void()> openSample;
    // The sample's plan is ready and no sheet covers the window.
    std::function<bool()> planReady;
    std::function<bool()> noSheet;
};

// Nine steps, or ten when the home screen shows savings.
std::vector<TourOverlay::Step> homeSteps(HomeScreen& home, const Window& window);
// Where the radar draws its tiles and its hub, on screen: the tour's card keeps clear of them.
std::function<QList<QRect>()> radarFigures(HomeScreen& home);
// The three steps over a fresh plan of the folder called `name`.
std::vector<TourOverlay::Step> guideSteps(const QString& name, const Window& window);

} // namespace HomeTour
