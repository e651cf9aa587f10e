#pragma once

// The scene items of the folder map and its records of hubs and dots, shared
// by the files that make up FolderMap.

#include "core/Bucket.h"
#include "core/DariVado.h"
#include "reading/SquareShelf.h"
#include "views/DotLayer.h"
#include "views/FolderMap.h"
#include "views/MapText.h"

#include <QGraphicsItem>
#include <QGraphicsPathItem>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <optional>

namespace FolderMapItems {

inline QColor alpha(QColor color, double a)
{
    color.setAlphaF(float(color.alphaF() * a));
    return color;
}

class DotsItem;

// A file dot: a rounded square with the file's picture, or plain. A big
// folder has ten thousand: as scene items each would be measured, sorted and
// painted on its own every frame, so a dot is a record that one DotsItem draws
// with the others, each as a ready-made picture copied into place (plain dots
// share one per size and colours, a dot with a picture keeps its own). The
// picture itself waits on the thumbnails' shelf, read back only to make a sprite.
class DotItem {
public:
    DotItem() = default;
    ~DotItem();
    DotItem(const DotItem&) = delete;
    DotItem& operator=(const DotItem&) = delete;

    double side = 22;
    QColor fill;
    QColor border;
    SquareShelf::Square picture;
    // The found file's kind: without a picture, a dot big enough shows its symbol.
    std::optional<DariVado::Kind> kind;
    // A file in no folder: a plain dot, as a card too small for its symbol
    // is, so it never reads as a stray symbol among the folders.
    bool loose = false;
    // The same calls as a scene item's, so the map moves a dot as it moves its other items.
    QPointF pos() const { return pos_; }
    void setPos(QPointF at);
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);
    bool isVisible() const { return visible_; }
    void setVisible(bool visible);
    void setScale(double scale);
    // Above zero the dot is drawn above the hubs (the one under the pointer).
    void setZValue(double z);
    void resize(double s);
    void update();
    // Draws the dot in the painter's coordinates, or, given `toDevice`, with the
    // painter in device pixels: its sprite is then copied whole to a whole pixel.
    void paint(QPainter* painter, double deviceScale, const QTransform* toDevice = nullptr);
    // The dot as drawn at `pixels` device pixels a side. Without a picture or
    // a symbol to show it is a plain dot, filled in its border's colour.
    static QImage sprite(double side, int pixels, const QColor& fill, const QColor& border, const QImage& picture,
        std::optional<DariVado::Kind> kind = std::nullopt);
    // A new plan or size remakes the sprite of every picture dot in view, thousands
    // at once: one paint makes at most this many, the other dots keep their
    // earlier look until the next paint, which the view asks for when endPaint() says so.
    static constexpr int mostSpritesPerPaint = 160;
    static void beginPaint();
    static bool endPaint();

private:
    friend class DotsItem;
    // The sprite the dot shows at `pixels` device pixels a side, made now if
    // this paint may still make one; until then an earlier one, perhaps of
    // another size. Valid until the next dot's.
    const QImage& look(int pixels, double dpr);
    DotsItem* owner_ = nullptr;
    size_t index_ = 0; // its place in the owner's list
    QPointF pos_;
    double opacity_ = 1;
    double scale_ = 1;
    bool visible_ = true;
    QImage own_; // the picture dot's sprite, remade when its size, border or picture changes
    qint64 ownPicture_ = 0;
    QRgb ownBorder_ = 0;
    double ownSide_ = 0;
};

// Draws a set of dots, in the order they joined it. The map has two: its dots,
// and above its hubs the one under the pointer.
class DotsItem : public QGraphicsItem {
public:
    explicit DotsItem(bool above);
    ~DotsItem() override;
    DotsItem* partner = nullptr; // the other set, that a dot moves to when raised or lowered
    const bool above;
    void add(DotItem* dot);
    void remove(DotItem* dot);
    int size() const { return int(dots_.size()); }
    QRectF boundingRect() const override { return {-1e5, -1e5, 2e5, 2e5}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

    // Gives every dot of the set the side `side`.
    void resizeAll(double side);
    // Notes whether the dot is drawn at all (shown, with some opacity).
    void mark(const DotItem* dot);
    // A dot of the set changed: the set is drawn again.
    void touch();

private:
    std::vector<DotItem*> dots_; // null where a dot left; closed up once holes are many
    // Beside each dot, whether it is drawn: most dots of a big folder wait
    // hidden in their hubs, and a paint that looked at each of them went to
    // memory ten thousand times for nothing.
    std::vector<unsigned char> drawn_;
    size_t holes_ = 0;
    // From this many dots a paint lays them into one picture (see DotLayer);
    // fewer are drawn one by one.
    static constexpr size_t leastLayered = 256;
    bool touched_ = false; // changed since its last paint, and the scene was told
    DotLayer layer_;
};

// A planned folder's disc with its symbol, glowing softly in its colour.
class HubDisc : public QGraphicsItem {
public:
    double radius = 20;
    double glowRadius = 14; // wider while the folder is in the spotlight
    QColor color;
    QPixmap symbol;
    void resize(double r)
    {
        prepareGeometryChange();
        radius = r;
    }
    void setGlow(double g)
    {
        if (g == glowRadius)
            return;
        prepareGeometryChange();
        glowRadius = g;
        update();
    }
    QRectF boundingRect() const override
    {
        const double r = radius + glowRadius;
        return {-r, -r, 2 * r, 2 * r};
    }
    // Drawn from a picture of the disc made at the view's zoom: a landing's
    // bounce scales the picture rather than painting the glow again.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
    void paintDisc(QPainter* painter) const;
    struct Key {
        int pixels = 0;
        double radius = 0;
        double glow = 0;
        QRgb color = 0;
        qint64 symbol = 0;
        bool operator==(const Key&) const = default;
    };
    QImage sprite_;
    Key spriteKey_;
};

// The lines from every hub to its dots, all in one item: thousands of short
// hairlines drawn as line lists cost far less than one stroked path per hub.
class LinksItem : public QGraphicsItem {
public:
    struct Group {
        QColor color;
        std::vector<QLineF> lines;
    };
    const std::vector<Group>& groups() const { return groups_; }
    // The groups to fill in place; the caller calls update() after.
    std::vector<Group>& edit() { return groups_; }
    QRectF boundingRect() const override { return {-1e5, -1e5, 2e5, 2e5}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        // Faint hairlines read the same without antialiasing, which costs more than the rest of the frame.
        painter->setRenderHint(QPainter::Antialiasing, false);
        for (const Group& group : groups_) {
            if (group.lines.empty())
                continue;
            QPen pen(group.color, 0);
            pen.setCosmetic(true);
            painter->setPen(pen);
            drawShortLines(painter, group.lines);
        }
    }

private:
    // The raster engine hands a long run of pixels to worker threads and
    // waits for them, which costs far more than drawing a hairline itself:
    // lines go in pieces short enough to stay on this thread.
    static void drawShortLines(QPainter* painter, const std::vector<QLineF>& lines);
    std::vector<Group> groups_;
};

// A path item drawn from a picture of it in device pixels, copied a band of
// rows at a time. Qt's own device cache of an item is made anew on every
// paint once the view or the item turns it (the rings turn), and is copied in
// one piece, which the raster engine shares out to helper threads and waits
// for. The picture is remade when the path, the pen, the brush or the item's
// turn or scale on the device change; one moved by whole pixels is copied to
// its new place. While the item turns from paint to paint it is drawn as it
// is: a picture made for a paint or two would cost more than the drawing.
class KeptPathItem : public QGraphicsPathItem {
public:
    using QGraphicsPathItem::QGraphicsPathItem;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QImage picture_;
    static constexpr int steadyBeforeKept = 3;
    std::optional<QTransform> lastDevice_; // the device transform of the last paint
    int steadyPaints_ = steadyBeforeKept;  // paints in a row since the device transform last changed
    QTransform turn_;       // the picture's device transform without its move
    QPointF phase_;         // the move's part of a pixel it was drawn at
    QPoint from_;           // its top left, from the whole pixels of the move
    std::optional<QPoint> wholeMove_; // set when the picture holds only the part on the device then
    QPainterPath path_;
    QPen pen_;
    QBrush brush_;
};

// Copies `picture` pixel for pixel to `at`, in the device's pixels, a band of
// rows at a time, the painter's transform set aside meanwhile.
void drawInBands(QPainter* painter, QPoint at, const QImage& picture);

// A ring (an outlined circle) in `painter`'s coordinates, drawn from a picture
// made once per size, width and colour: the map's waves and ripples repeat the
// same sizes, and a large antialiased circle is dear to draw each frame.
void drawRing(QPainter* painter, QPointF centre, double radius, double width, const QColor& color);

// A straight line `width` wide in `painter`'s coordinates, antialiased, as the
// painter would stroke it with a plain pen. Stroked once into small tiles of
// pictures and copied from them on every later frame: a reading map draws
// dozens of such lines each frame while they fade, and a wide antialiased line
// is outlined and filled anew (and partly on helper threads waited for) each
// time it is drawn.
void drawBeam(QPainter* painter, QPointF from, QPointF to, double width, const QColor& color);

} // namespace FolderMapItems

struct FolderMap::Node {
    FolderMapItems::DotItem* item = nullptr;
};

struct FolderMap::Hub {
    explicit Hub(Bucket bucket)
        : bucket(std::move(bucket))
    {
    }
    Bucket bucket;
    FolderMapItems::HubDisc* disc = nullptr;
    MapText* label = nullptr;
    MapText* count = nullptr;
    QPointF position;
    double radius = 20;
    int shown = 0;
    double angle = 0;
    size_t linkGroup = 0; // its lines' group in the links item, set as they are drawn
};

