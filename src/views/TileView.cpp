/*
 * Paints one file as a tile with a picture, tick, name and caption, and reports hover, toggle and
 * check requests through callbacks. A click does not change the tile's own include state: the
 * owner decides and answers with setIncluded and update. Drawing uses fixed, unscaled coordinates,
 * which paintEvent scales to the frame the grid gives. The animations are named tweens that write
 * one member each, such as alpha_, hoverScale_, popScale_ or pictureFade_, and ask for a repaint;
 * drawTile combines those members. Until a picture arrives, the file type's icon stands in, and a
 * moving band shows that the file is still being read.
 */
#include "views/TileView.h"

#include "core/L.h"
#include "design/TickView.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "views/FileIcon.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRandomGenerator>
#include <QTextLayout>
#include <cmath>

namespace {

// These rectangles are in the tile's own unscaled units. Only the tick's is mirrored for
// right-to-left; the name and caption keep their areas and change the edge they lie against.
const QRectF tileRect(0, 0, TileView::size.width(), TileView::size.height());
const QRectF boxRect(8, 8, 132, 112);
const QRectF nameRect(10, 120, 128, 29);
const QRectF captionRect(10, 152, 128, 14);
constexpr double captionGap = 2; // between a two-line name and the caption below it
const QRectF tickRect(14, 12, 20, 20);
// TileGrid::appear fades to this same number for files left out; change both together.
constexpr double leftOutAlpha = 0.42;
constexpr double dimmedAlpha = 0.3;
constexpr double hoverScale = 1.035;

bool rightToLeft(const QWidget* widget) { return widget->layoutDirection() == Qt::RightToLeft; }

// The tile is one check box for assistive technology: its name and caption
// are the label, the include state its value, and a press toggles it.
class TileAccessible : public QAccessibleWidget {
public:
    explicit TileAccessible(TileView* tile)
        : QAccessibleWidget(tile, QAccessible::CheckBox)
    {
    }
    // The cast holds because tileAccessible creates this object only for the class named TileView.
    TileView* tile() const { return static_cast<TileView*>(widget()); }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = tile()->isIncluded();
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return QString::number(tile()->accessibleValue());
        return QAccessibleWidget::text(kind);
    }
    // Both names are offered because assistive tools may ask a check box for either; they do the
    // same thing.
    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() || name == toggleAction())
            tile()->accessiblePress();
    }
    // Empty because the tile takes no keyboard focus.
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Qt offers each object by its class name, and a null answer lets it try other factories. The name
// is compared as text, so renaming the class without changing it here would silently lose the
// check box role.
QAccessibleInterface* tileAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("TileView") && object && object->isWidgetType())
        return new TileAccessible(static_cast<TileView*>(object));
    return nullptr;
}

void installAccessibility()
{
    // A static initialiser runs once per process, so the factory is installed with the first tile
    // and not again for each one.
    static const bool installed = [] {
        QAccessible::installFactory(tileAccessible);
        return true;
    }();
    (void)installed;
}

// The first lines of `text` wrapped within `width`, as text.
QStringList wrapped(const QString& text, const QFont& font, qreal width, QTextOption::WrapMode mode, int lines)
{
    // Lines are cut from the original text and keep the space at a break, so callers trim them.
    // Reaching `lines` only means there may be more text.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(mode);
    layout.setTextOption(option);
    QStringList made;
    layout.beginLayout();
    while (made.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        made.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return made;
}

// One line of a name, read in the direction its own letters give (a Latin name
// stays "report.pdf" in the Arabic interface), against the leading or trailing edge.
void drawNameLine(QPainter& p, const QString& text, const QFont& font, const QRectF& area, bool alignRight)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Four times the area's width, so that a long line is laid out whole. Right-to-left text then
    // sits at the far right of this wide line.
    if (line.isValid())
        line.setLineWidth(std::max(area.width(), 1.0) * 4);
    layout.endLayout();
    if (!line.isValid())
        return;
    const double x = alignRight ? area.right() - line.naturalTextWidth() : area.left();
    // Subtracting the text's own left offset puts its first ink at x. For Arabic text 100 wide in
    // a line of 512 the offset is 412; with the area's right edge at 138, x is 38 and the line is
    // drawn from -374.
    line.draw(&p, QPointF(x - line.naturalTextRect().left(), area.top()));
}

} // namespace

TileView::TileView(const DariVado& item, QWidget* parent)
    : QWidget(parent)
    , itemID_(item.id)
    , kind_(item.kind)
    , accent_(VK::accent())
    , tweens_(this)
    , alive_(std::make_shared<bool>(true))
{
    installAccessibility();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(false);
    setFocusPolicy(Qt::NoFocus);
    setFrame(QRectF(QPointF(0, 0), size));
    // The icon is drawn at once, so the tile has something to show before any picture is loaded.
    drawPlaceholder(item.url);
    update(item, std::nullopt, std::nullopt);
    setAccessibleDescription(QString());
    // Colours are resolved while painting, so a change of look needs only a repaint. The overload
    // must be picked by hand because update has several.
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

TileView::~TileView() { *alive_ = false; }

void TileView::drawPlaceholder(const QString& path)
{
    const QImage icon = FileIcon::forPath(path, 128);
    // Leaves placeholder_ null, and drawTile then draws the kind's symbol.
    if (icon.isNull())
        return;
    // Tiles of one file type share the drawing (images share their pixels).
    static QHash<qint64, QImage> drawn;
    // Images that share pixels have the same cache key, so an icon handed out again finds its
    // finished drawing.
    if (const auto known = drawn.constFind(icon.cacheKey()); known != drawn.cend()) {
        placeholder_ = *known;
        return;
    }
    // A bitmap of the box's aspect at twice its size, the icon at 62 % of its height.
    const int w = int(boxRect.width() * 2), h = int(boxRect.height() * 2);
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The box is 132 by 112, so the bitmap is 264 by 224 and the icon 138.88 square, starting at
    // (62.56, 42.56).
    const double side = 0.62 * h;
    p.drawImage(QRectF((w - side) / 2, (h - side) / 2, side, side), icon);
    placeholder_ = canvas;
    drawn.insert(icon.cacheKey(), canvas);
}

// Keeps the exact frame for the painter's scale and gives the widget whole pixels rounded
// outwards. The widget is larger than the frame by the margin on each side, so the tile can grow
// on hover without being cut off. The scale comes from the width alone, so the frame must keep the
// tile's proportions.
void TileView::setFrame(const QRectF& frame)
{
    frame_ = frame;
    const double s = frame.width() / size.width();
    setGeometry(frame.adjusted(-margin * s, -margin * s, margin * s, margin * s).toAlignedRect());
}

// Sets the name, caption, tooltip and accessible name from the file and the plan. A new name is
// shown marked and without its extension, with the full new and old names in the tooltip. With a
// folder, the caption gives its last level only: "Work / Invoices" becomes "→ Invoices".
void TileView::update(const DariVado& item, const std::optional<Bucket>& bucket, const std::optional<QString>& newName)
{
    if (newName) {
        nameText_ = QStringLiteral("✦ ") + FileName::stem(*newName);
        nameFont_ = fitted(nameText_, QFont::DemiBold, nameRect.width());
        nameIsNew_ = true;
        setToolTip(*newName + QLatin1Char('\n') + L::t(QStringLiteral("Was: ") + item.name(), QStringLiteral("كان: ") + L::name(item.name())));
    } else {
        nameText_ = item.name();
        nameFont_ = fitted(nameText_, QFont::Medium, nameRect.width());
        nameIsNew_ = false;
        setToolTip(item.name());
    }
    if (!bucket) {
        accent_ = VK::accent();
        captionText_ = item.analysed ? item.shownCaption() : L::t(QStringLiteral("Reading…"), QStringLiteral("أقرأ…"));
        captionIsFolder_ = false;
    } else {
        accent_ = VKColor(VK::bucketColor(*bucket));
        const QStringList levels = bucket->name.split(QStringLiteral(" / "));
        captionText_ = L::t(QStringLiteral("→ "), QStringLiteral("← ")) + levels.last();
        captionIsFolder_ = true;
    }
    setAccessibleName(item.name() + QStringLiteral(", ") + captionText_);
    // Called on each update; startShimmer leaves a sweep that is already running alone, so
    // repeated updates do not restart it.
    if (item.analysed)
        stopShimmer();
    else
        startShimmer();
    QWidget::update();
}

QFont TileView::fitted(const QString& text, QFont::Weight weight, qreal width)
{
    // Measuring is the costly part of making a tile; a name is measured once.
    static QHash<QString, QFont> known;
    // The text goes last, so a bar within a file name cannot make two keys alike.
    const QString key = QString::number(int(weight)) + QLatin1Char('|') + QString::number(width) + QLatin1Char('|') + text;
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    // Emptied as a whole at the limit; the fonts are simply measured again.
    if (known.size() > 20000)
        known.clear();
    const QFont font = fit(text, weight, width);
    known.insert(key, font);
    return font;
}

// Splits a name into at most two lines, keeping its end readable. A name that fits is returned as
// it is; otherwise word wrapping is tried first, and a cut with an ellipsis in the second line
// comes last.
QStringList TileView::nameLines(const QString& text, const QFont& font, qreal width)
{
    const QFontMetricsF metrics(font);
    if (text.isEmpty() || metrics.horizontalAdvance(text) <= width)
        return {text};
    // The end that must stay on the last line: the extension with its dot and a
    // few letters before it, so no line reads "report." over "pdf".
    const QString extension = FileName::extension(text);
    // An ending longer than 8 letters is not treated as an extension. For "report.pdf", kept is 4
    // and tail is 7, so "ort.pdf" stays together.
    const qsizetype kept = extension.isEmpty() || extension.size() > 8 ? 0 : extension.size() + 1;
    const qsizetype tail = std::min<qsizetype>(text.size(), kept + 3);
    // Three lines are asked for although two are wanted: a third one shows that the name does not
    // fit in two.
    const QStringList byWords = wrapped(text, font, width, QTextOption::WrapAtWordBoundaryOrAnywhere, 3);
    if (byWords.size() == 2 && byWords[1].size() >= tail)
        return {byWords[0].trimmed(), byWords[1].trimmed()};
    qsizetype first = byWords.isEmpty() ? 0 : byWords[0].size();
    // Moves the break back until the tail fits on the second line. If 24 letters ending in ".pdf"
    // wrap as 20 and 4, the first line is cut to min(20, 24 - 7) = 17 and 7 move down.
    first = std::min(first, text.size() - tail);
    // Happens when the tail is the whole name. The first line then takes as many letters as the
    // width holds.
    if (first <= 0)
        first = wrapped(text, font, width, QTextOption::WrapAnywhere, 1).value(0).size();
    const QString rest = text.mid(first).trimmed();
    return {text.left(first).trimmed(), metrics.elidedText(rest, Qt::ElideMiddle, width)};
}

// Tries 11.5 down to 8.5 points in half steps and returns the first size at which the name wraps
// into two lines. The width is taken 4 points short and the height gets 1 point of slack to absorb
// rounding. A name that fits at none of them gets 8 points, and nameLines shortens it.
QFont TileView::fit(const QString& text, QFont::Weight weight, qreal width)
{
    for (double points = 11.5; points > 8; points -= 0.5) {
        const QFont font = VKType::system(points, weight);
        const QFontMetricsF metrics(font);
        const QRectF measured = metrics.boundingRect(QRectF(0, 0, width - 4, 1000), Qt::TextWrapAnywhere, text);
        const double line = std::ceil(metrics.ascent() + metrics.descent() + metrics.leading());
        if (measured.height() <= 2 * line + 1)
            return font;
    }
    return VKType::system(8, weight);
}

void TileView::startShimmer()
{
    shimmering_ = true;
    if (VKMotion::isStill()) {
        // A still band down the middle of the picture until the file is read.
        if (!tweens_.isRunning(QStringLiteral("shimmer")))
            shimmerAt_ = 0;
        return;
    }
    if (tweens_.isRunning(QStringLiteral("shimmer")))
        return;
    // drawTile skips the band at -1, so nothing shows during the random delay, which keeps tiles
    // made together from sweeping in step.
    shimmerAt_ = -1;
    const double delay = QRandomGenerator::global()->bounded(0.6);
    const std::weak_ptr<bool> alive = alive_;
    // The sweep starts itself again when it ends. It holds only a weak pointer to itself, since a
    // strong one would keep it alive forever; shimmerSweep_ is the owner, and releasing it ends
    // the loop.
    auto sweep = std::make_shared<std::function<void(double)>>();
    *sweep = [this, alive, sweep = std::weak_ptr(sweep)](double t) {
        if (alive.expired())
            return;
        // Counted in box widths: -1 is just left of the box, 0 covers it and 1 is just past its
        // right edge.
        shimmerAt_ = -1 + 2 * t;
        QWidget::update();
        if (t >= 1)
            if (auto again = sweep.lock())
                tweens_.run(QStringLiteral("shimmer"), 1.3, *again);
    };
    shimmerSweep_ = sweep;
    tweens_.run(QStringLiteral("shimmer"), 1.3, *sweep, delay);
}

void TileView::stopShimmer()
{
    shimmering_ = false;
    tweens_.stop(QStringLiteral("shimmer"));
    // Without the owner, a sweep's last step finds nothing to restart.
    shimmerSweep_.reset();
    // Below the -1 that drawTile tests for, so no band is drawn.
    shimmerAt_ = -2;
}

void TileView::loadThumbnail(Thumbnails& thumbnails, const QString& path)
{
    // The picture may arrive after the tile has scrolled away and been deleted; the pointer is
    // then null and the picture is dropped.
    const QPointer<TileView> self(this);
    thumbnails.load(path, kind_, boxRect.size(), [self](const QImage& picture, Thumbnails::Look look) {
        if (self)
            self->setPicture(picture, look);
    });
}

void TileView::setPicture(const QImage& picture, Thumbnails::Look look)
{
    look_ = look;
    const double aspect = boxRect.width() / boxRect.height();
    // A card is kept whole. Other pictures are cropped to the box's aspect, 132 / 112, so that
    // drawing them over the whole box does not distort them.
    picture_ = look == Thumbnails::Look::card ? picture : Thumbnails::crop(picture, aspect, look == Thumbnails::Look::pageTop);
    if (!VKMotion::isStill()) {
        pictureFade_ = 0;
        tweens_.run(QStringLiteral("fade"), 0.3, [this](double t) {
            pictureFade_ = t;
            QWidget::update();
        });
    } else {
        pictureFade_ = 1;
    }
    QWidget::update();
}

void TileView::setAlpha(double alpha)
{
    alpha_ = alpha;
    QWidget::update();
}

void TileView::fadeTo(double target, double seconds)
{
    // Starts from the opacity of the moment, so a fade that interrupts another does not jump. From
    // 1 to 0.42, the halfway value is 0.71.
    const double from = alpha_;
    if (VKMotion::isStill())
        seconds = 0;
    tweens_.run(QStringLiteral("alpha"), seconds, [this, from, target](double t) { setAlpha(from + (target - from) * t); });
}

void TileView::setIncluded(bool on, bool animated)
{
    // Set before the event below goes out, so that a screen reader asking for the state gets the
    // new one.
    isIncluded_ = on;
    fadeTo(on ? 1.0 : leftOutAlpha, animated ? 0.2 : 0);
    QAccessible::State changed;
    // Marks which state changed, not its new value, so it is true for unticking as well.
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

// Takes three states: true gives the accent border, false dims the tile, and empty returns it to
// normal. An empty optional equals neither true nor false, so it falls through to the plain border
// and the opacity of the include state.
void TileView::spotlight(std::optional<bool> state)
{
    border_ = state == true ? Border::spotlight : Border::line;
    const double target = state == false ? dimmedAlpha : (isIncluded_ ? 1.0 : leftOutAlpha);
    fadeTo(target, 0.18);
    QWidget::update();
}

void TileView::pop()
{
    if (VKMotion::isStill())
        return;
    flash_ = accent_.resolved(VK::isDark(this));
    tweens_.run(QStringLiteral("flash"), 1.1, [this](double t) {
        flashLeft_ = 1 - t;
        if (t >= 1)
            flash_.reset();
        QWidget::update();
    });
    // Key frames 1, 1.05, 0.99, 1 evenly spaced over 0.4 s.
    tweens_.run(QStringLiteral("pop"), 0.4, [this](double t) {
        static constexpr double values[] = {1, 1.05, 0.99, 1};
        const double at = t * 3;
        // The last step has t = 1 and at = 3; the limit of 2 keeps i + 1 inside the table and
        // still ends exactly on 1. Halfway, at is 1.5 and the scale is 1.05 - 0.06 * 0.5 = 1.02.
        const int i = std::min(2, int(at));
        popScale_ = values[i] + (values[i + 1] - values[i]) * (at - i);
        QWidget::update();
    });
}

void TileView::scaleTo(double target)
{
    // Continues from the current scale, so leaving or pressing during a hover animation turns
    // smoothly. The cubic ease covers seven eighths of the way by half time.
    const double from = hoverScale_;
    tweens_.run(QStringLiteral("scale"), VKMotion::isStill() ? 0 : 0.22, [this, from, target](double t) {
        const double eased = 1 - std::pow(1 - t, 3);
        hoverScale_ = from + (target - from) * eased;
        QWidget::update();
    });
}

QColor TileView::nameColor() const
{
    return nameIsNew_ ? VK::accentText().resolved(VK::isDark(this)) : VK::text().resolved(VK::isDark(this));
}

QColor TileView::captionColor() const
{
    return captionIsFolder_ ? VK::accentText().resolved(VK::isDark(this)) : VK::text3().resolved(VK::isDark(this));
}

QColor TileView::borderColor() const
{
    const bool dark = VK::isDark(this);
    switch (border_) {
    case Border::spotlight: {
        QColor color = accent_.resolved(dark);
        color.setAlphaF(0.9);
        return color;
    }
    case Border::line2:
        return VK::line2().resolved(dark);
    case Border::line:
        break;
    }
    return VK::line().resolved(dark);
}

void TileView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    VK::Drawing drawing(this);
    const double s = frame_.width() / size.width();
    // Skips the margin that setFrame added, then scales, so that drawTile can work in unscaled
    // units.
    p.translate(margin * s, margin * s);
    p.scale(s, s);
    p.setOpacity(alpha_);
    drawTile(p);
}

// Draws for both the screen and snapshot, so it relies on the caller for position, size and
// opacity and changes no member.
void TileView::drawTile(QPainter& p) const
{
    const bool dark = VK::isDark(this);
    const bool rtl = rightToLeft(this);
    auto mirrored = [&](QRectF r) {
        if (rtl)
            r.moveLeft(size.width() - r.right());
        return r;
    };
    const double scale = hoverScale_ * popScale_;
    if (scale != 1) {
        // Scales about the centre, so the tile grows evenly on all sides.
        p.translate(tileRect.center());
        p.scale(scale, scale);
        p.translate(-tileRect.center());
    }
    QPainterPath outline;
    // Inset by half a point so that the one-point border lies wholly inside the tile.
    outline.addRoundedRect(tileRect.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(outline, VK::raised().resolved(dark));
    QColor border = borderColor();
    if (flash_) {
        QColor mixed = *flash_;
        // The flash keeps its colour while its opacity moves towards the border's: from 1 to 0.5,
        // half the time gives 0.75. For the last 2 % the plain border is drawn.
        mixed.setAlphaF(flash_->alphaF() * flashLeft_ + border.alphaF() * (1 - flashLeft_));
        border = flashLeft_ > 0.02 ? mixed : border;
    }
    p.setPen(QPen(border, 1));
    p.drawPath(outline);

    // The picture in its rounded box.
    QPainterPath box;
    box.addRoundedRect(boxRect, 8, 8);
    // Confines the rounded clip to the picture; the tick and the texts below are drawn after it is
    // restored.
    p.save();
    p.setClipPath(box);
    p.fillRect(boxRect, look_ == Thumbnails::Look::pageTop && !picture_.isNull() ? QColor(Qt::white) : VK::sunken().resolved(dark));
    // The placeholder stays underneath until the picture has fully faded in, so the box is never
    // empty in between.
    if (picture_.isNull() || pictureFade_ < 1) {
        if (!placeholder_.isNull())
            p.drawImage(boxRect, placeholder_);
        else // the desktop has no icon for the type: the kind's symbol, never a blank box
            VKSymbol::drawKind(p, boxRect, kind_, VK::text3().resolved(dark), 0.5);
    }
    if (!picture_.isNull()) {
        const double before = p.opacity();
        // setOpacity replaces the value instead of multiplying it, so the tile's own opacity is
        // worked in here and put back afterwards.
        p.setOpacity(before * pictureFade_);
        if (look_ == Thumbnails::Look::card) {
            // Laid out for the box already: shown whole.
            QSizeF fit = picture_.size().scaled(boxRect.size().toSize(), Qt::KeepAspectRatio);
            // A picture of 400 by 200 becomes 132 by 66 and leaves 23 free above and below.
            p.drawImage(QRectF(boxRect.center() - QPointF(fit.width() / 2, fit.height() / 2), fit), picture_);
        } else {
            p.drawImage(boxRect, picture_);
        }
        p.setOpacity(before);
    }
    if (shimmering_ && shimmerAt_ > -1) {
        const QRectF band(boxRect.left() + shimmerAt_ * boxRect.width(), boxRect.top(), boxRect.width(), boxRect.height());
        QLinearGradient gradient(band.left(), 0, band.right(), 0);
        QColor clear = VK::hover().resolved(dark);
        clear.setAlpha(0);
        gradient.setColorAt(0, clear);
        gradient.setColorAt(0.5, VK::hover().resolved(dark));
        gradient.setColorAt(1, clear);
        p.fillRect(band, gradient);
    }
    p.restore();

    TickView::paint(p, mirrored(tickRect), isIncluded_, accent_.resolved(dark));

    // The name over at most two lines, the caption on one.
    const QStringList lines = nameLines(nameText_, nameFont_, nameRect.width());
    p.setPen(nameColor());
    // Two lines of the desktop's font can be taller than the label: the block
    // then rises towards the picture rather than running into the caption.
    const double lineHeight = QFontMetricsF(nameFont_).height();
    const double height = lineHeight * double(lines.size());
    // The name starts at 120 if its block ends by 150, two points above the caption. A block 31
    // high starts at 119, and one 36 high stops at 118, since it may enter the picture box by only
    // 2 points.
    double top = std::max(boxRect.bottom() - 2, std::min(nameRect.top(), captionRect.top() - captionGap - height));
    for (const QString& line : lines) {
        drawNameLine(p, line, nameFont_, QRectF(nameRect.left(), top, nameRect.width(), lineHeight), rtl);
        top += lineHeight;
    }
    const QFont captionFont = VKType::system(10.5, QFont::Medium);
    p.setFont(captionFont);
    p.setPen(captionColor());
    const QString caption = QFontMetricsF(captionFont).elidedText(captionText_, Qt::ElideRight, captionRect.width());
    // AlignAbsolute keeps Qt from swapping left and right by itself in a right-to-left layout,
    // where the side has already been chosen here.
    p.drawText(captionRect, Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine, caption);
}

// Draws the tile at twice its unscaled size, without the margin, the frame's scale or the tile's
// opacity, so a tile still fading in gives a solid image. A hover or pop scale in progress does
// show.
QImage TileView::snapshot() const
{
    QImage image((size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    VK::Drawing drawing(this);
    drawTile(p);
    return image;
}

void TileView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    scaleTo(hoverScale);
    border_ = Border::line2;
    QWidget::update();
    if (onHover)
        onHover(itemID_);
}

void TileView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    scaleTo(1);
    border_ = Border::line;
    QWidget::update();
    if (onHover)
        onHover(std::nullopt);
}

void TileView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // Asks for the file's check; never toggles and shows no menu.
        if (onCheck)
            onCheck(itemID_);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Remembered so that a release toggles only after a left press on this same tile.
    pressed_ = true;
    scaleTo(0.97);
}

void TileView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    scaleTo(hoverScale);
    // Only reports the click; the tick changes when the owner calls setIncluded.
    if (onToggle)
        onToggle(itemID_);
}

// Takes the same way as a mouse click, so the owner need not tell them apart.
void TileView::accessiblePress()
{
    if (onToggle)
        onToggle(itemID_);
}
