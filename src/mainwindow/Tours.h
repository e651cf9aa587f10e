#pragma once

#include "panels/HomeTour.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class MainWindow;
class TourOverlay;

// The main window's two tours: the first-plan guide, shown once after the
// first plan, and the home tour, which tours the home screen and then a sample
// folder. At most one runs at a time.
class Tours : public QObject {
    Q_OBJECT
public:
    inline static const QString guidedKey = QStringLiteral("guidedSeen");

    Tours(MainWindow& window, QStringList arguments);

    // After a plan was made: the guide when it is allowed.
    void guideFirstVisit(bool force);
    void showGuide() { guideFirstVisit(true); }
    void startTour();
    void closeTour();

    TourOverlay* tour() const { return tour_; }
    // The window's views the tours point at.
    HomeTour::Window targets();
    bool hasSheet() const;

private:
    bool has(const char* flag) const;

    MainWindow& window_;
    QStringList arguments_;
    QPointer<TourOverlay> tour_;
};
