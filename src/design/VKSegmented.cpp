/*
 * Draws a row of segment buttons over a track and slides a pill behind the selected one, using a
 * keyed animation on the widget's VKLayer. A click runs pick, which calls select and then
 * onChange; select stores the index, places the pill's end state, starts or removes the animation
 * and restyles the buttons. pillFrame and pillOpacity report the animated values while the layer
 * has the pill key, and the resting state otherwise. paintEvent draws the track, shadow and pill,
 * and the buttons, being child widgets, paint their text on top.
 */
#include "design/VKSegmented.h"

#include "design/VKLayer.h"
#include "design/VKMotion.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

const QString pillKey = QStringLiteral("vk.pill");
constexpr int segmentSymbolGap = 4;

// Packs the pill's state for the animation. pillFrame reads indices 0 to 3 and pillOpacity reads
// index 4, so the order must stay the same in all three places.
std::vector<double> frameValues(const QRectF& r, double opacity) { return {r.x(), r.y(), r.width(), r.height(), opacity}; }

} // namespace

VKSegmentButton::VKSegmentButton(
    const QString& title, const std::optional<VKSymbol::Image>& symbol, int tag, QWidget* parent)
    : QAbstractButton(parent)
    , tag_(tag)
    , symbol_(symbol)
{
    setText(title);
    setAccessibleName(title.trimmed());
    setCheckable(true); // read as a radio choice with its state
    setFixedHeight(26);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void VKSegmentButton::setLook(const QFont& font, const QColor& ink, bool chosen)
{
    font_ = font;
    ink_ = ink;
    chosen_ = chosen;
    // nextCheckState is empty, so a click does not toggle the button; the checked state follows
    // the control's selection from here.
    setChecked(chosen);
    // The font may have changed, and the size hint is measured with it, so the layout has to ask
    // again.
    updateGeometry();
    update();
}

QSize VKSegmentButton::sizeHint() const
{
    const QFontMetricsF fm(font_);
    qreal width = fm.horizontalAdvance(text());
    if (symbol_)
        width += symbol_->size + segmentSymbolGap;
    // Rounded up so the text is not cut: a width of 40.3 becomes 41.
    return QSize(int(std::ceil(width)), 26);
}

void VKSegmentButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    VKSymbol::drawWithTitle(p, QRectF(rect()), symbol_, text(), font_, ink_, segmentSymbolGap, layoutDirection() == Qt::RightToLeft,
        devicePixelRatioF());
}

VKSegmented::VKSegmented(const QStringList& titles, const std::optional<QStringList>& symbols, int selected, QWidget* parent)
    : QWidget(parent)
    , selected_(selected)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    setFixedHeight(30);
    for (int i = 0; i < titles.size(); ++i) {
        std::optional<VKSymbol::Image> symbol;
        // A symbol list shorter than the titles is allowed: the remaining segments go without a
        // symbol.
        if (symbols && i < symbols->size() && !symbols->at(i).isEmpty())
            symbol = VKSymbol::image(symbols->at(i), 12, QFont::Medium);
        auto* button = new VKSegmentButton(titles[i], symbol, i, this);
        connect(button, &QAbstractButton::clicked, this, [this, i] { pick(i); });
        row->addWidget(button);
        buttons_ << button;
    }
    setAccessibleName(titles.join(QStringLiteral(", ")));
    VK::follow(this, [this] { paint(); });
    paint();
    // Just the opacity is set here, because the layout has not yet given the buttons their
    // geometry; placePill records the frame on a resize or selection.
    pillOpacityModel_ = selected_ >= 0 && selected_ < buttons_.size() ? 1 : 0;
}

// Clicking the segment that is already selected still calls onChange. Calling select directly does
// not.
void VKSegmented::pick(int tag)
{
    select(tag, true);
    if (onChange)
        onChange(tag);
}

// Without a valid selection this is the last placed frame, so a pill that fades out stays where it
// was instead of jumping.
QRectF VKSegmented::targetFrame() const
{
    if (selected_ < 0 || selected_ >= buttons_.size())
        return pillModel_;
    return QRectF(buttons_[selected_]->geometry());
}

void VKSegmented::select(int index, bool animated)
{
    const int count = int(buttons_.size());
    const int previous = selected_;
    // Read before selected_ changes, since at rest pillFrame follows selected_ and would already
    // give the destination. During a slide these are the animated values, so a second click
    // continues from where the pill is.
    const QRectF fromFrame = pillFrame();
    const double fromOpacity = pillOpacity();
    selected_ = index;
    const bool wasValid = previous >= 0 && previous < count;
    // Only the previous index has to be valid. Coming from `none` there is no place to slide from,
    // so the pill appears at once; going from segment 1 to `none` animates the opacity from 1 to
    // 0.
    const bool moves = animated && wasValid && !VKMotion::isStill();
    // Must come before the animation is built: its end values are read from the model set here,
    // which is also what shows once the animation is gone.
    placePill();
    VKLayer* layer = VKLayer::of(this);
    if (moves) {
        VKAnimation a;
        a.property = pillKey;
        a.values = {frameValues(fromFrame, fromOpacity), frameValues(pillModel_, pillOpacityModel_)};
        a.duration = 0.2;
        a.timing = VKTiming::bezier(0.2, 0.9, 0.25, 1.1); // overshoots slightly
        layer->add(pillKey, std::move(a));
    } else {
        // A slide still running would otherwise keep supplying pillFrame with its old values.
        layer->remove(pillKey);
    }
    paint();
}

void VKSegmented::placePill()
{
    if (selected_ < 0 || selected_ >= buttons_.size()) {
        pillOpacityModel_ = 0;
        update();
        return;
    }
    pillOpacityModel_ = 1;
    pillModel_ = targetFrame();
    update();
}

QRectF VKSegmented::pillFrame() const
{
    if (const VKLayer* layer = VKLayer::existing(this); layer && layer->has(pillKey)) {
        const auto v = layer->presentation(pillKey, frameValues(pillModel_, pillOpacityModel_));
        return QRectF(v[0], v[1], v[2], v[3]);
    }
    // At rest the pill sits exactly under the selected segment, whatever the size.
    return targetFrame();
}

double VKSegmented::pillOpacity() const
{
    if (const VKLayer* layer = VKLayer::existing(this); layer && layer->has(pillKey))
        return std::clamp(layer->presentation(pillKey, frameValues(pillModel_, pillOpacityModel_))[4], 0.0, 1.0);
    return pillOpacityModel_;
}

bool VKSegmented::isPillMoving() const
{
    const VKLayer* layer = VKLayer::existing(this);
    return layer && layer->has(pillKey);
}

void VKSegmented::paint()
{
    VK::Drawing drawing(this);
    track_ = VK::sunken();
    trackLine_ = VK::line();
    pill_ = VK::raised();
    pillShadow_ = VK::shadow();
    for (VKSegmentButton* button : buttons_) {
        const bool chosen = button->tag() == selected_;
        // Exactly two spaces each side, however often this runs.
        const QString trimmed = button->text().trimmed();
        button->setText(QStringLiteral("  ") + trimmed + QStringLiteral("  "));
        button->setLook(chosen ? VKType::label() : VKType::system(12), chosen ? VK::text() : VK::text2(), chosen);
    }
    update();
}

void VKSegmented::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    VKLayer* layer = VKLayer::existing(this);
    if (layer)
        layer->remove(pillKey); // resizing never animates the pill
    placePill();
}

void VKSegmented::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    trackSurface_.paint(p, size(), 8.5, track_, trackLine_);
    p.setRenderHint(QPainter::Antialiasing);
    const double opacity = pillOpacity();
    if (opacity <= 0)
        return;
    const QRectF frame = pillFrame();
    p.setOpacity(opacity);
    QColor shadow = pillShadow_;
    shadow.setAlphaF(shadow.alphaF() * 0.35f);
    QPainterPath drop;
    drop.addRoundedRect(frame.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 1), 7, 7);
    // Filled before the pill, one pixel lower and slightly larger, so it shows around the pill's
    // edge and mostly below it.
    p.fillPath(drop, shadow);
    QPainterPath pill;
    pill.addRoundedRect(frame, 7, 7);
    p.fillPath(pill, pill_);
}
