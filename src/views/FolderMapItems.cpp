#include "views/FolderMapItems.h"

#include "design/VKType.h"

#include <QCache>
#include <QHash>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <limits>
#include <cmath>

namespace FolderMapItems {

namespace {

struct SpriteKey {
    int pixels;
    int sideTenths;
    QRgb fill;
    QRgb border;
    int kind; // -1: no symbol
    bool operator==(const SpriteKey&) const = default;
};

size_t qHash(const SpriteKey& key, size_t seed = 0) { return qHashMulti(seed, key.pixels, key.sideTenths, key.fill, key.border, key.kind); }

// Below this many device pixels a dot is a dot: a symbol would be a smudge.
constexpr int leastSymbolPixels = 18;
// A page of a document, a sheet or a slide drawn smaller than this (in
// points on screen) is specks of text: its kind's symbol says more.
constexpr double leastPagePoints = 44;

// A plain dot is a round dot this share of the card's side across.
constexpr double plainDotShare = 0.55;

// A plain dot's fill: its border's colour, strong enough to read as a dot
// (a file in no folder has a faint border), and as faint as it when dimmed.
QColor plainDotColour(QColor border)
{
    border.setAlphaF(std::clamp(border.alphaF() * 1.6, 0.4, 0.85));
    return border;
}

// Plain dots come in a handful of sizes and colours; a few dozen sprites at most.
QHash<SpriteKey, QImage>& plainSprites()
{
    static QHash<SpriteKey, QImage> sprites;
    return sprites;
}

struct PictureSpriteKey {
    qint64 picture;
    int pixels;
    int sideTenths;
    QRgb border;
    bool operator==(const PictureSpriteKey&) const = default;
};

size_t qHash(const PictureSpriteKey& key, size_t seed = 0) { return qHashMulti(seed, key.picture, key.pixels, key.sideTenths, key.border); }

// Every file of a type shows the same icon card: their dots share one sprite
// instead of each drawing its own. Dots keep theirs, so clearing it costs
// nothing but a sprite made again.
QHash<PictureSpriteKey, QImage>& pictureSprites()
{
    static QHash<PictureSpriteKey, QImage> sprites;
    return sprites;
}

// Asks the processor to bring a dot's record (its first three cache lines,
// where a paint reads it) from memory while other dots are drawn.
void fetch(const DotItem* dot)
{
    const auto* bytes = reinterpret_cast<const char*>(dot);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 64);
    __builtin_prefetch(bytes + 128);
}
constexpr size_t fetchAhead = 8;

// The painter's scale from item to device pixels (zoom, hover and screen density together).
double deviceScale(const QPainter* painter)
{
    const QTransform t = painter->deviceTransform();
    return std::sqrt(t.m11() * t.m11() + t.m12() * t.m12());
}

// Unlimited outside the map's own paints (a grab, a print).
struct SpriteBudget {
    int left = std::numeric_limits<int>::max();
    bool waiting = false;
};

SpriteBudget& spriteBudget()
{
    static SpriteBudget budget;
    return budget;
}

} // namespace

void DotItem::beginPaint() { spriteBudget() = SpriteBudget {mostSpritesPerPaint, false}; }

bool DotItem::endPaint()
{
    const bool waiting = spriteBudget().waiting;
    spriteBudget() = SpriteBudget();
    return waiting;
}

QImage DotItem::sprite(double side, int pixels, const QColor& fill, const QColor& border, const QImage& picture,
    std::optional<DariVado::Kind> kind)
{
    QImage pixmap(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    pixmap.fill(Qt::transparent);
    // Scaled by the painter, not by the picture's pixel ratio: a painter
    // leaves a ratio below 1 (a map zoomed out) unapplied and draws cut off.
    const double ratio = pixels / side;
    QPainter p(&pixmap);
    p.scale(ratio, ratio);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(0, 0, side, side).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = 0.18 * side;
    p.setPen(QPen(border, 1));
    if (picture.isNull()) {
        // A file with no picture (yet) shows its kind, in the border's colour.
        if (kind && pixels >= leastSymbolPixels) {
            p.setBrush(fill);
            p.drawRoundedRect(box, radius, radius);
            QColor ink = border;
            ink.setAlphaF(std::clamp(ink.alphaF() * 1.2, 0.6, 1.0));
            VKSymbol::drawKind(p, box, *kind, ink, 0.56);
            return pixmap;
        }
        // With nothing to show, the card is a plain dot in its folder's
        // colour (grey for a file in no folder): an empty card reads as a
        // blank square.
        p.setPen(Qt::NoPen);
        p.setBrush(plainDotColour(border));
        p.drawEllipse(box.center(), plainDotShare * side / 2, plainDotShare * side / 2);
        return pixmap;
    }
    // The picture fills the rounded square as its brush: an antialiased clip
    // path costs several times more, and thousands of dots make their sprites.
    QBrush texture(picture);
    texture.setTransform(QTransform::fromTranslate(box.left(), box.top())
                             .scale(box.width() / picture.width(), box.height() / picture.height()));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setBrush(texture);
    p.drawRoundedRect(box, radius, radius);
    return pixmap;
}

DotItem::~DotItem()
{
    if (owner_)
        owner_->remove(this);
}

void DotItem::update()
{
    if (owner_)
        owner_->touch();
}

void DotItem::setPos(QPointF at)
{
    // Exactly equal: QPointF's fuzzy comparison costs more than the rest of a frame's move.
    if (at.x() == pos_.x() && at.y() == pos_.y())
        return;
    pos_ = at;
    update();
}

void DotItem::setOpacity(double opacity)
{
    if (opacity == opacity_)
        return;
    opacity_ = opacity;
    if (owner_)
        owner_->mark(this);
    update();
}

void DotItem::setVisible(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    if (owner_)
        owner_->mark(this);
    update();
}

void DotItem::setScale(double scale)
{
    if (scale == scale_)
        return;
    scale_ = scale;
    update();
}

void DotItem::setZValue(double z)
{
    if (!owner_ || !owner_->partner || owner_->above == (z > 0))
        return;
    DotsItem* to = owner_->partner;
    owner_->remove(this);
    to->add(this);
}

void DotItem::resize(double s)
{
    if (s == side)
        return;
    side = s;
    update();
}

const QImage& DotItem::look(int pixels, double dpr)
{
    const auto plain = [&]() -> const QImage& {
        const int symbol = kind && !loose && pixels >= leastSymbolPixels ? int(*kind) : -1;
        const SpriteKey key {pixels, int(std::lround(side * 10)), fill.rgba(), border.rgba(), symbol};
        // Thousands of plain dots in a row share one look: the last one found is kept at hand.
        static SpriteKey lastKey {0, 0, 0, 0, -1};
        static QImage last;
        if (!(key == lastKey) || last.isNull()) {
            auto& sprites = plainSprites();
            auto found = sprites.constFind(key);
            if (found == sprites.cend()) {
                if (sprites.size() > 256)
                    sprites.clear();
                found = sprites.insert(key, sprite(side, pixels, fill, border, QImage(), symbol < 0 ? std::nullopt : kind));
            }
            last = *found;
            lastKey = key;
        }
        return last;
    };
    // A file in no folder is a plain grey dot whatever it shows: swirling
    // among the folders, a picture of its own read as a stray tile.
    if (loose || picture.isNull() || (kind && !DariVado::isPicture(*kind) && *kind != DariVado::Kind::video && pixels < leastPagePoints * dpr))
        return plain();
    if (own_.width() != pixels || ownSide_ != side || ownBorder_ != border.rgba() || ownPicture_ != picture.cacheKey()) {
        const PictureSpriteKey key {picture.cacheKey(), pixels, int(std::lround(side * 10)), border.rgba()};
        auto& shared = pictureSprites();
        if (const auto found = shared.constFind(key); found != shared.cend()) {
            own_ = *found;
        } else {
            SpriteBudget& budget = spriteBudget();
            if (budget.left <= 0) {
                budget.waiting = true;
                return own_.isNull() ? plain() : own_;
            }
            --budget.left;
            own_ = sprite(side, pixels, fill, border, picture.image());
            if (shared.size() >= 1024)
                shared.clear();
            shared.insert(key, own_);
        }
        ownSide_ = side;
        ownBorder_ = border.rgba();
        ownPicture_ = picture.cacheKey();
    }
    return own_;
}

void DotItem::paint(QPainter* painter, double deviceScale, const QTransform* toDevice)
{
    const double drawn = side * scale_;
    const int pixels = std::max(1, int(std::ceil(drawn * deviceScale - 0.01)));
    QRectF target(pos_.x() - drawn / 2, pos_.y() - drawn / 2, drawn, drawn);
    if (toDevice) {
        const QPointF centre = toDevice->map(pos_);
        target = QRectF(std::round(centre.x() - pixels / 2.0), std::round(centre.y() - pixels / 2.0), pixels, pixels);
    }
    const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QImage& shown = look(pixels, dpr);
    painter->drawImage(target, shown, QRectF(shown.rect()));
}

DotsItem::DotsItem(bool above)
    : above(above)
{
    setFlag(ItemUsesExtendedStyleOption);
}

DotsItem::~DotsItem()
{
    for (DotItem* dot : dots_)
        if (dot)
            dot->owner_ = nullptr;
}

void DotsItem::add(DotItem* dot)
{
    dot->owner_ = this;
    dot->index_ = dots_.size();
    dots_.push_back(dot);
    drawn_.push_back(0);
    mark(dot);
    touch();
}

void DotsItem::touch()
{
    // Tens of thousands of dots change in one turn: the first change since the
    // last paint tells the scene, and the paint it brings shows them all.
    if (touched_)
        return;
    touched_ = true;
    update();
}

void DotsItem::resizeAll(double side)
{
    for (DotItem* dot : dots_)
        if (dot)
            dot->side = side;
    touch();
}

void DotsItem::mark(const DotItem* dot) { drawn_[dot->index_] = dot->visible_ && dot->opacity_ > 0 ? 1 : 0; }

void DotsItem::remove(DotItem* dot)
{
    dots_[dot->index_] = nullptr;
    drawn_[dot->index_] = 0;
    dot->owner_ = nullptr;
    ++holes_;
    update();
    // A sort takes thousands of dots away: the list closes up now and then, not on each.
    if (holes_ < 64 || holes_ * 2 < dots_.size())
        return;
    std::erase(dots_, nullptr);
    drawn_.assign(dots_.size(), 0);
    for (size_t i = 0; i < dots_.size(); ++i) {
        dots_[i]->index_ = i;
        mark(dots_[i]);
    }
    holes_ = 0;
}

void DotsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    touched_ = false;
    const double k = deviceScale(painter);
    const QRectF shown = option->exposedRect;
    const auto inView = [&shown](const DotItem* dot) {
        const double half = dot->side * dot->scale_ / 2;
        return dot->pos_.x() + half >= shown.left() && dot->pos_.x() - half <= shown.right() && dot->pos_.y() + half >= shown.top()
            && dot->pos_.y() - half <= shown.bottom();
    };
    // Ten thousand dots are ten thousand sprite copies a paint: scaled into
    // place each is several times dearer than copied pixel for pixel, so where
    // the view only moves and scales, the copies are made in device pixels.
    const QTransform world = painter->worldTransform();
    const bool plainDevice = painter->device() && painter->device()->devicePixelRatio() == 1.0;
    const bool copy = plainDevice && world.type() <= QTransform::TxScale && world.m11() == world.m22() && world.m11() > 0;
    if (copy)
        painter->setWorldTransform(QTransform());
    QRect area;
    if (copy && dots_.size() - holes_ >= leastLayered) {
        area = world.mapRect(shown).toAlignedRect();
        if (painter->hasClipping())
            area &= painter->clipBoundingRect().toAlignedRect();
    }
    // A picture of something far bigger than a screen would cost more memory than the copies it saves.
    if (!area.isEmpty() && area.width() <= 4096 && area.height() <= 4096) {
        layer_.begin(area);
        // Front to back: a dot lies under the ones that came after it.
        for (size_t i = dots_.size(); i-- > 0;) {
            // The dots' records lie scattered in memory, and a crowded paint
            // waited on each in turn: the records a few dots on are fetched meanwhile.
            if (i >= fetchAhead && drawn_[i - fetchAhead])
                fetch(dots_[i - fetchAhead]);
            DotItem* dot = dots_[i];
            if (!drawn_[i] || !inView(dot))
                continue;
            const int pixels = std::max(1, int(std::ceil(dot->side * dot->scale_ * k - 0.01)));
            const QPointF centre = world.map(dot->pos_);
            const QPoint at(int(std::round(centre.x() - pixels / 2.0)), int(std::round(centre.y() - pixels / 2.0)));
            const QImage& sprite = dot->look(pixels, 1.0);
            if (sprite.width() == pixels && sprite.height() == pixels)
                layer_.layUnder(sprite, at, dot->opacity_);
            else // an earlier sprite while this paint may make no more
                layer_.layUnder(sprite.scaled(pixels, pixels), at, dot->opacity_);
        }
        layer_.end(painter);
        painter->setWorldTransform(world);
        return;
    }
    double opacity = -1;
    for (size_t i = 0; i < dots_.size(); ++i) {
        if (!drawn_[i])
            continue;
        DotItem* dot = dots_[i];
        if (!inView(dot))
            continue;
        if (dot->opacity_ != opacity) {
            opacity = dot->opacity_;
            painter->setOpacity(opacity);
        }
        dot->paint(painter, k, copy ? &world : nullptr);
    }
    painter->setOpacity(1);
    if (copy)
        painter->setWorldTransform(world);
}

void HubDisc::paintDisc(QPainter* painter) const
{
    painter->setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(), radius + glowRadius);
    glow.setColorAt(radius / (radius + glowRadius) * 0.9, alpha(color, 0.45));
    glow.setColorAt(1, alpha(color, 0));
    painter->setPen(Qt::NoPen);
    painter->setBrush(glow);
    painter->drawEllipse(boundingRect());
    painter->setPen(QPen(color, 1.5));
    painter->setBrush(alpha(color, 0.22));
    painter->drawEllipse(QPointF(), radius - 0.75, radius - 0.75);
    if (!symbol.isNull()) {
        const QRectF inner(-radius / 2, -radius / 2, radius, radius);
        painter->drawPixmap(inner, symbol, symbol.rect());
    }
}

void HubDisc::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box = boundingRect();
    // The scale of the view and screen alone: the item's own (bounce, growing in) is left to the copy.
    const double own = std::abs(scale()) > 1e-3 ? std::abs(scale()) : 1.0;
    const double base = deviceScale(painter) / own;
    const int pixels = std::max(1, int(std::ceil(box.width() * base - 0.01)));
    const Key key {pixels, radius, glowRadius, color.rgba(), symbol.cacheKey()};
    if (key != spriteKey_) {
        QImage pixmap(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        // Scaled by the painter: a pixel ratio below 1 (a map zoomed out) would be left unapplied.
        p.scale(pixels / box.width(), pixels / box.width());
        p.translate(-box.topLeft());
        paintDisc(&p);
        p.end();
        sprite_ = pixmap;
        spriteKey_ = key;
    }
    if (own != 1.0)
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(box, sprite_, QRectF(sprite_.rect()));
    if (own != 1.0)
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
}

void LinksItem::drawShortLines(QPainter* painter, const std::vector<QLineF>& lines)
{
    const QTransform t = painter->deviceTransform();
    const double k = std::max(1e-6, std::sqrt(t.m11() * t.m11() + t.m12() * t.m12()));
    constexpr double longest = 64; // device pixels; the engine shares out runs from 96
    for (const QLineF& line : lines) {
        const double pixels = line.length() * k;
        if (pixels <= longest) {
            painter->drawLine(line);
            continue;
        }
        const int pieces = int(std::ceil(pixels / longest));
        QPointF from = line.p1();
        for (int i = 1; i <= pieces; ++i) {
            const QPointF to = i == pieces ? line.p2() : line.pointAt(double(i) / pieces);
            painter->drawLine(from, to);
            from = to;
        }
    }
}

void drawInBands(QPainter* painter, QPoint at, const QImage& picture)
{
    // The raster engine shares a copy of more rows than about a hundred out
    // to helper threads and waits for them: on a busy machine that costs the
    // window far more than the copy.
    constexpr int band = 64;
    const double dpr = picture.devicePixelRatio();
    painter->save();
    painter->resetTransform();
    painter->scale(1 / dpr, 1 / dpr);
    for (int top = 0; top < picture.height(); top += band) {
        const QRect rows(0, top, picture.width(), std::min(band, picture.height() - top));
        painter->drawImage(QRectF(QPointF(at.x(), at.y() + top), QSizeF(rows.size())), picture, QRectF(rows));
    }
    painter->restore();
}

void KeptPathItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    // In the device's pixels but from the widget's corner: the device transform
    // also holds where the widget sits in its window, which the copy below,
    // drawn from a reset transform, gets again from the painter.
    const double density = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QTransform device = painter->transform() * QTransform::fromScale(density, density);
    const QTransform turn(device.m11(), device.m12(), device.m21(), device.m22(), 0, 0);
    const QPointF move(device.dx(), device.dy());
    const QPoint whole(int(std::floor(move.x())), int(std::floor(move.y())));
    const QPointF phase = move - QPointF(whole);
    const bool turned = device.type() > QTransform::TxScale;
    const bool same = path_ == path() && pen_ == pen() && brush_ == brush();
    const bool kept = !picture_.isNull() && same && turn_ == turn && (!turned || phase_ == phase) && (!wholeMove_ || *wholeMove_ == whole);
    if (!kept) {
        // An item held still on the device over a few paints in a row is worth a
        // picture; the turning rings often stand still for a paint or two
        // between the frames that turn them. A new item, path or pen alone (a
        // relayout, an arc drawing itself in) gets its picture at once.
        if (lastDevice_)
            steadyPaints_ = *lastDevice_ == device ? steadyPaints_ + 1 : 0;
        lastDevice_ = device;
        path_ = path();
        pen_ = pen();
        brush_ = brush();
        picture_ = QImage();
        if (steadyPaints_ < steadyBeforeKept) {
            QGraphicsPathItem::paint(painter, option, widget);
            return;
        }
        // Made in the device's pixels, and of a big item only the part on the device.
        const QTransform toPicture = turn * QTransform::fromTranslate(phase.x(), phase.y());
        QRect box = toPicture.mapRect(boundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
        wholeMove_.reset();
        if (const QPaintDevice* target = painter->device()) {
            const QRect onDevice = QRect(QPoint(0, 0), QSize(target->width(), target->height()) * target->devicePixelRatio()).translated(-whole);
            if (!onDevice.contains(box)) {
                box &= onDevice;
                wholeMove_ = whole;
            }
        }
        if (box.isEmpty())
            return;
        picture_ = QImage(box.size(), QImage::Format_ARGB32_Premultiplied);
        picture_.fill(Qt::transparent);
        QPainter p(&picture_);
        p.setRenderHints(painter->renderHints());
        p.setTransform(toPicture * QTransform::fromTranslate(-box.left(), -box.top()));
        QGraphicsPathItem::paint(&p, option, widget);
        p.end();
        turn_ = turn;
        phase_ = phase;
        from_ = box.topLeft();
    }
    picture_.setDevicePixelRatio(painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
    drawInBands(painter, whole + from_, picture_);
}

namespace {

struct RingKey {
    int radius; // device pixels
    int quarterWidths;
    QRgb color;
    bool operator==(const RingKey&) const = default;
};

size_t qHash(const RingKey& key, size_t seed = 0) { return qHashMulti(seed, key.radius, key.quarterWidths, key.color); }

struct RingSprites {
    QHash<RingKey, QImage> pictures;
    qint64 bytes = 0;
};

RingSprites& ringSprites()
{
    static RingSprites sprites;
    return sprites;
}

} // namespace

void drawRing(QPainter* painter, QPointF centre, double radius, double width, const QColor& color)
{
    const QTransform t = painter->transform();
    const double k = std::sqrt(t.m11() * t.m11() + t.m12() * t.m12());
    const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const double deviceRadius = radius * k * dpr;
    const double deviceWidth = width * k * dpr;
    // Rotated or very large rings, and none at all, are drawn as they are.
    if (t.type() > QTransform::TxScale || deviceRadius > 220 || deviceRadius < 1) {
        painter->setPen(QPen(color, width));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(centre, radius, radius);
        return;
    }
    const RingKey key {int(std::lround(deviceRadius)), int(std::lround(deviceWidth * 4)), color.rgba()};
    RingSprites& sprites = ringSprites();
    auto found = sprites.pictures.constFind(key);
    if (found == sprites.pictures.cend()) {
        const int half = key.radius + int(std::ceil(deviceWidth / 2)) + 2;
        QImage pixmap(2 * half, 2 * half, QImage::Format_ARGB32_Premultiplied);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, key.quarterWidths / 4.0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(half, half), key.radius, key.radius);
        p.end();
        pixmap.setDevicePixelRatio(dpr);
        const qint64 size = qint64(pixmap.width()) * pixmap.height() * 4;
        if (sprites.bytes + size > (24 << 20)) {
            sprites.pictures.clear();
            sprites.bytes = 0;
        }
        sprites.bytes += size;
        found = sprites.pictures.insert(key, pixmap);
    }
    const QPointF at = t.map(centre);
    const double half = found->width() / 2.0 / dpr;
    // Rounded to whole pixels as the painter rounds a picture's place.
    drawInBands(painter, QPoint(qRound((at.x() - half) * dpr), qRound((at.y() - half) * dpr)), *found);
}

namespace {

struct BeamKey {
    // Ends in sixteenths of a device pixel.
    int x1, y1, x2, y2;
    int quarterWidths;
    QRgb color;
    int dprPercent;
    bool operator==(const BeamKey&) const = default;
};

size_t qHash(const BeamKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.x1, key.y1, key.x2, key.y2, key.quarterWidths, key.color, key.dprPercent);
}

// A piece of a line's picture and where it goes, in device pixels.
struct BeamTile {
    QPoint at;
    QImage picture;
};

// The line from `a` to `b` (device pixels) stroked into a picture of its
// bounding box, kept as the tiles of a grid that hold any of it: a long
// slanted line's box is mostly empty.
std::vector<BeamTile> beamTiles(QPointF a, QPointF b, double width, const BeamKey& key)
{
    const double reach = width + 2; // the square caps and the antialiased edge
    const QPoint origin(int(std::floor(std::min(a.x(), b.x()) - reach)), int(std::floor(std::min(a.y(), b.y()) - reach)));
    const QPoint far(int(std::ceil(std::max(a.x(), b.x()) + reach)), int(std::ceil(std::max(a.y(), b.y()) + reach)));
    QImage whole(far.x() - origin.x(), far.y() - origin.y(), QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    QPainter p(&whole);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(key.color), width));
    p.translate(-origin);
    p.drawLine(a, b);
    p.end();
    constexpr int tile = 32;
    std::vector<BeamTile> tiles;
    for (int y = 0; y < whole.height(); y += tile)
        for (int x = 0; x < whole.width(); x += tile) {
            const QRect cell = QRect(x, y, tile, tile) & whole.rect();
            bool any = false;
            for (int row = cell.top(); row <= cell.bottom() && !any; ++row) {
                const auto* line = reinterpret_cast<const quint32*>(whole.constScanLine(row)) + cell.left();
                any = std::any_of(line, line + cell.width(), [](quint32 pixel) { return pixel != 0; });
            }
            if (any) {
                tiles.push_back({origin + cell.topLeft(), whole.copy(cell)});
                tiles.back().picture.setDevicePixelRatio(key.dprPercent / 100.0);
            }
        }
    return tiles;
}

// Lines live for a moment: the pictures of those drawn longest ago give way
// first, the whole table held to a few megabytes (costs in kilobytes).
QCache<BeamKey, std::vector<BeamTile>>& beamSprites()
{
    static QCache<BeamKey, std::vector<BeamTile>> sprites(6 * 1024);
    return sprites;
}

} // namespace

void drawBeam(QPainter* painter, QPointF from, QPointF to, double width, const QColor& color)
{
    const QTransform t = painter->transform();
    const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const double k = std::sqrt(t.m11() * t.m11() + t.m12() * t.m12());
    const QPointF a = t.map(from) * dpr, b = t.map(to) * dpr;
    // Rotated, sheared or unreasonably long lines are stroked as they are.
    if (t.type() > QTransform::TxScale || QLineF(a, b).length() > 4096) {
        painter->setPen(QPen(color, width));
        painter->drawLine(from, to);
        return;
    }
    const BeamKey key {int(std::lround(a.x() * 16)), int(std::lround(a.y() * 16)), int(std::lround(b.x() * 16)),
        int(std::lround(b.y() * 16)), int(std::lround(width * k * dpr * 4)), color.rgba(), int(std::lround(dpr * 100))};
    auto& sprites = beamSprites();
    std::vector<BeamTile>* tiles = sprites.object(key);
    if (!tiles) {
        tiles = new std::vector<BeamTile>(beamTiles(a, b, width * k * dpr, key));
        qsizetype bytes = 0;
        for (const BeamTile& tile : *tiles)
            bytes += tile.picture.sizeInBytes();
        // The cache takes the tiles, and drops them at once if they cost more than it holds.
        if (!sprites.insert(key, tiles, std::max<qsizetype>(1, bytes / 1024))) {
            painter->setPen(QPen(color, width));
            painter->drawLine(from, to);
            return;
        }
    }
    painter->save();
    painter->resetTransform();
    for (const BeamTile& tile : *tiles)
        painter->drawImage(QPointF(tile.at) / dpr, tile.picture);
    painter->restore();
}

} // namespace FolderMapItems
