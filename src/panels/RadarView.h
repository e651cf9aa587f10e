#pragma once

#include "core/DariVado.h"
#include "panels/RadarStyle.h"
#include "planning/HomeFolders.h"

#include <QHash>
#include <QImage>
#include <QPointF>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;
class RadarBlip;
class Thumbnails;
struct FolderSurvey;

// The home screen's radar of looked-after folders: rings round the program's
// orb, one tile per folder at its bearing, and for each surveyed folder a swarm
// of coloured dots and a few file pictures that fly into its tile in the chosen
// style. Everything is painted by this one widget on the shared clock; it runs
// 30 frames a second while anything moves and rests when every file has landed
// and the sweep has turned twice. Tiles and swarms are keyed by folder path.
class RadarView : public QWidget {
    Q_OBJECT
public:
    static constexpr double period = 3.2;
    static constexpr std::array<double, 4> ringShares {0.36, 0.6, 0.84, 1.0};
    static constexpr int cardSide = 30;
    static constexpr double runSeconds = 6.4;

    // One flying file: a dot of its group, or a picture card.
    struct Mote {
        double bearing = 0;
        int kind = 4;
        double a = 0, b = 0;
        double born = 0;
        QString folder; // the folder's path, the key of its tile
        bool landed = false;
        bool picture = false;
        QImage image; // a picture card's content
        bool photo = false; // the card shows the file's own picture
        quint64 serial = 0;
        // Where it is drawn now.
        QPointF at;
        double opacity = 0;
        double scale = 1;
    };

    // Thumbnails of picture samples are made on `thumbnails` (none: icons only).
    explicit RadarView(QThreadPool* thumbnails = nullptr, QWidget* parent = nullptr);
    ~RadarView() override;

    const std::vector<MainFolder>& folders() const { return folders_; }
    // Lays tiles out for the folders; tiles of folders no longer listed stay
    // until resetBlips().
    void setFolders(const std::vector<MainFolder>& folders);
    std::function<void(const MainFolder&)> onPick;

    void show(const FolderSurvey& survey, const QString& folder);
    void scanning(const QString& folder);
    void unavailable(const QString& folder);
    void resetBlips();

    RadarBlip* blip(const QString& folder) const { return blips_.value(folder); }
    const QHash<QString, RadarBlip*>& blips() const { return blips_; }
    const std::vector<Mote>& motes() const { return motes_; }
    RadarStyle::Kind style() const { return style_; }
    // Replays the current swarm in the style now chosen.
    void styleChanged();

    bool isRunning() const { return ticking_; }
    double sweepOpacity() const;
    // The sweep's bearing at a time, degrees clockwise from the top.
    double sweepAngle(double at) const;

    QPointF point(double bearing, double distance) const;
    // The hub's disc in the middle, in the radar's coordinates.
    QRectF hubBox() const;
    double radius() const;
    // Seconds on the shared clock.
    static double now();
    // How many dots a group of `count` files sends.
    static int dotsFor(int count);
    // Positions, opacities and scales of every mote at `at`.
    void place(double at);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void layoutBlips();
    void addMotes(const MainFolder& folder, const FolderSurvey& survey);
    void spin();
    void startTicking();
    void tick();
    void rest();
    void fadeFrames();
    void travel(Mote& mote, QPointF from, double progress, QPointF target) const;
    void arrived(const Mote& mote, double at);
    QImage iconFor(const QString& path) const;

    std::vector<MainFolder> folders_;
    QHash<QString, RadarBlip*> blips_;
    std::vector<Mote> motes_;
    quint64 serial_ = 0;
    RadarStyle::Kind style_;
    double started_;
    double sweepUntil_ = 0;
    double lastAngle_ = 0;
    QHash<QString, double> lastArrival_;
    bool ticking_ = false;
    double sweepShownAt_ = -1;  // when the sweep began to show
    double sweepHiddenAt_ = -1; // when it began to fade away
    bool fading_ = false;
    std::unique_ptr<Thumbnails> thumbnails_;
};
