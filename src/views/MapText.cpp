#include "views/MapText.h"

#include "design/VKType.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

MapText::MapText(double size, QFont::Weight weight, QColor color)
    : font_(VKType::system(size, weight))
    , color_(std::move(color))
{
    // Texts keep their on-screen size whatever the zoom: the view's scale never reaches them.
    setFlag(ItemIgnoresTransformations);
    setZValue(600);
    measure();
}

void MapText::forget() { picture_ = Picture(); }

void MapText::measure()
{
    forget();
    prepareGeometryChange();
    const std::optional<QString> shown = text();
    const QFontMetricsF metrics(font_);
    textWidth_ = shown ? metrics.horizontalAdvance(*shown) : 0;
    textHeight_ = metrics.height();
}

void MapText::setPlain(const QString& text)
{
    if (plain_ == text)
        return;
    plain_ = text;
    styled_.reset();
    font_.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    measure();
    update();
}

void MapText::setStyled(const QString& text, double kern)
{
    styled_ = text;
    plain_.reset();
    // Spacing pulls joined Arabic letters apart: Arabic titles are never spaced.
    font_.setLetterSpacing(QFont::AbsoluteSpacing, VKType::isRightToLeft(text) ? 0 : kern);
    measure();
    update();
}

void MapText::setFont(const QFont& font)
{
    font_ = font;
    measure();
    update();
}

void MapText::setColor(const QColor& color)
{
    forget();
    color_ = color;
    update();
}

void MapText::setSize(QSizeF size)
{
    forget();
    prepareGeometryChange();
    size_ = size;
}

void MapText::setWraps(bool wraps)
{
    if (wraps_ == wraps)
        return;
    forget();
    prepareGeometryChange();
    wraps_ = wraps;
    update();
}

void MapText::setBackdrop(QColor fill, QColor border, double radius)
{
    forget();
    fill_ = std::move(fill);
    border_ = std::move(border);
    radius_ = radius;
    update();
}

QRectF MapText::boundingRect() const
{
    QSizeF size = size_.isEmpty() ? QSizeF(1, 1) : size_;
    if (!wraps_) // the text is centred on its box and may be wider
        size = QSizeF(std::max(size.width(), std::ceil(textWidth_) + 2), std::max(size.height(), textHeight_));
    // Measured in the map's font, but Arabic letters are drawn from a fallback
    // font that rises and falls further: the cached picture keeps room for them
    // above and below, or their tops are cut off.
    const double room = std::ceil(textHeight_ * 0.4) + 1;
    return {-size.width() / 2 - 1, -size.height() / 2 - room, size.width() + 2, size.height() + 2 * room};
}

void MapText::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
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
    if (picture_.pixels.isNull() || picture_.turn != turn || (turned && picture_.phase != phase)) {
        const QTransform toPicture = turn * QTransform::fromTranslate(phase.x(), phase.y());
        const QRect box = toPicture.mapRect(boundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
        if (box.isEmpty() || box.width() > 4096 || box.height() > 4096) {
            paintText(painter);
            return;
        }
        QImage pixels(box.size(), QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::transparent);
        QPainter p(&pixels);
        p.setRenderHints(painter->renderHints());
        p.setTransform(toPicture * QTransform::fromTranslate(-box.left(), -box.top()));
        paintText(&p);
        p.end();
        picture_ = {pixels, turn, phase, box.topLeft()};
    }
    // In device pixels, a band of rows at a time: the raster engine shares a
    // copy of more rows out to helper threads and waits for them, which on a
    // busy machine costs the window far more than the copy.
    const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPoint at = whole + picture_.from;
    painter->save();
    painter->resetTransform();
    painter->scale(1 / dpr, 1 / dpr);
    constexpr int band = 64;
    for (int top = 0; top < picture_.pixels.height(); top += band)
        painter->drawImage(QPoint(at.x(), at.y() + top), picture_.pixels,
            QRect(0, top, picture_.pixels.width(), std::min(band, picture_.pixels.height() - top)));
    painter->restore();
}

void MapText::paintText(QPainter* painter) const
{
    const QRectF box(-size_.width() / 2, -size_.height() / 2, size_.width(), size_.height());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (fill_) {
        painter->setPen(QPen(border_, 1));
        painter->setBrush(*fill_);
        painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    }
    const std::optional<QString> shown = text();
    if (shown && !shown->isEmpty()) {
        painter->setFont(font_);
        painter->setPen(color_);
        // Never clipped to the box: Arabic letters from the fallback font rise above a box measured for Latin ones.
        const int flags = Qt::AlignCenter | Qt::TextDontClip | (wraps_ ? Qt::TextWordWrap : 0);
        painter->drawText(wraps_ ? box.adjusted(9, 1, -9, -1) : box.adjusted(-200, 0, 200, 0), flags, *shown);
    }
    painter->restore();
}
