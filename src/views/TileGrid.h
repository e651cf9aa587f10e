#pragma once

#include "core/DariVado.h"
#include "core/VizeVuzi.h"
#include "views/CentreView.h"
#include "views/Tweens.h"

#include <QHash>
#include <QScrollArea>
#include <QSet>
#include <functional>
#include <optional>
#include <vector>

class Thumbnails;
class TileView;

// The run's files as a grid of tiles, centred in rows inside a scroll area, at
// the size the person chooses. The layout is plain arithmetic on the order of
// the shown files, so tiles exist only for the rows on screen and a little
// beyond: they are made when they scroll into reach, reused by id while they
// stay there, and let go when they leave it. The grid never changes the plan;
// the tiles report through the centre-view callbacks.
class TileGrid : public QScrollArea, public CentreView {
    Q_OBJECT
public:
    static constexpr double gap = 14;
    static constexpr double padding = 20;
    using Make = std::function<TileView*(const DariVado&)>;

    explicit TileGrid(QWidget* parent = nullptr);
    ~TileGrid() override;

    // The centre-view interface.
    QWidget* widget() override { return this; }
    using QScrollArea::show;
    void show(const CentreState& state) override;
    void refresh(const CentreState& state) override;
    void pulse(const QUuid& fileID) override;
    void spotlight(const std::optional<QUuid>& bucketID) override;
    void setScale(double scale) override;
    std::optional<FlightStart> flightStart(const QUuid& fileID) override;

    // Shows exactly these files in this order; tiles are made with `make` as
    // they come into reach, and tiles already made for these ids are kept.
    void set(const std::vector<DariVado>& items, Make make);
    void relayout(bool animated);
    int columns(double width) const;
    QRectF frame(int index, double width) const;
    // Takes files out of the layout (and hides their tiles).
    void hide(const QSet<QUuid>& ids);
    using QScrollArea::hide;
    // The shown order becomes `order` (ids the grid holds); `shown` are unhidden.
    void show(const QList<QUuid>& shown, const QList<QUuid>& order);

    double scale() const { return scale_; }
    void setScaleFactor(double scale) { scale_ = scale; }
    // Pictures for the tiles; none leaves their icons. Must outlive the grid.
    void setThumbnails(Thumbnails* thumbnails) { thumbnails_ = thumbnails; }

    // What the grid holds now.
    const std::vector<QUuid>& order() const { return order_; }
    TileView* tile(const QUuid& id) const { return tiles_.value(id); }
    int tileCount() const { return int(tiles_.size()); }
    bool isHidden(const QUuid& id) const { return hidden_.contains(id); }
    QWidget* canvas() const { return canvas_; }
    // The width the layout uses: the scroll area's visible width.
    double layoutWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void place();
    void makeVisible(bool fresh);
    TileView* makeTile(const DariVado& item);
    void appear(const std::vector<TileView*>& fresh);
    void dress(TileView* tile);
    void redrawPages();

    QWidget* canvas_;
    QHash<QUuid, TileView*> tiles_;
    std::vector<QUuid> order_;
    QHash<QUuid, int> position_;
    QSet<QUuid> hidden_;
    QHash<QUuid, DariVado> items_;
    VizeVuzi plan_;
    QHash<QUuid, const Bucket*> bucketOf_;
    Make make_;
    double scale_ = 1;
    double laidWidth_ = -1;
    std::optional<QUuid> spotlit_;
    Thumbnails* thumbnails_ = nullptr;
    Tweens tweens_;
};
