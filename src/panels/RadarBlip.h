#pragma once

#include "design/VK.h"
#include "planning/HomeFolders.h"

#include <QAbstractButton>
#include <functional>
#include <optional>

struct FolderSurvey;

// One looked-after folder on the home radar: a rounded tile with the folder's
// symbol, a ring round it that fills up the messier the folder is, the name,
// and a count line. The radar places it, feeds it surveys and pings it; a click
// asks the radar to open the folder. Its halo is drawn by the radar beneath it.
class RadarBlip : public QAbstractButton {
    Q_OBJECT
public:
    // The ring (radius 29, a 3-point stroke) stands 30.5 points above and below
    // the tile's centre: the tile sits low enough for all of it to be drawn.
    static constexpr int ringRadius = 29;
    static constexpr int tileCentre = 32;
    static constexpr QSize size {150, tileCentre + 72};
    static constexpr double haloSeconds = 1.1;

    explicit RadarBlip(const MainFolder& folder, QWidget* parent = nullptr);

    const MainFolder& folder() const { return folder_; }
    std::function<void()> onPick;

    void show(const FolderSurvey& survey);
    void scanning();
    void unavailable();
    void ping();

    bool found() const { return found_; }
    double mess() const { return mess_; }
    const VKColor& color() const { return color_; }
    QString countText() const { return countText_; }
    const VKColor& countColor() const { return countColor_; }
    // Where the name and count are written, in the tile's coordinates: the
    // radar keeps its rings out of it.
    QRectF textBox() const;
    // What the tile draws, ring and words, in the tile's coordinates.
    QRectF drawnBox() const;
    // The ring's end as drawn now (0 to 1).
    double ringEnd() const;
    // How far the last ping has run (0 to 1), none when no halo shows.
    std::optional<double> pingProgress() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void nextCheckState() override {}

private:
    void paintMess(double mess);
    void roll(int files);
    void setCount(const QString& text, const VKColor& color);
    void frames(qint64 until);

    MainFolder folder_;
    VKColor color_;
    bool found_ = false;
    double mess_ = 0;
    double ringFrom_ = 0;
    double ringTo_ = 0;
    qint64 ringStart_ = 0;
    std::optional<qint64> pingStart_;
    QString countText_;
    VKColor countColor_;
    bool hovered_ = false;
    bool framing_ = false;
    qint64 framesUntil_ = 0;
};
