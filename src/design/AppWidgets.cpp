/*
 * Small widgets the views are built from: wrapping text, a pill button, a segmented switch and
 * several that paint themselves. The painted ones share a scheme: VK::Hub::changed calls update(),
 * and paintEvent() opens a VK::Drawing before resolving colours, so a colour is looked up at paint
 * time. Lines, tick box and progress fill get their geometry from const methods that paintEvent()
 * calls. TabSwitch holds titles, selection and tips itself, because its inner control is thrown
 * away and rebuilt when a title changes.
 */
#include "design/AppWidgets.h"

#include "design/VKType.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>
#include <cmath>

WrappingField::WrappingField(QWidget* parent)
    : QLabel(parent)
{
    setWordWrap(true);
    // Text holding "<" or "&" shows as written instead of being taken for markup.
    setTextFormat(Qt::PlainText);
}

// Measures at sizedFor_, the width resizeEvent() last recorded, or at the current width before any
// has been recorded. Rounding up keeps the last line from being clipped.
QSize WrappingField::sizeHint() const
{
    if (width() <= 0)
        return QLabel::sizeHint();
    // No width of its own; the height of the wrapped text at the current width.
    return QSize(-1, int(std::ceil(qreal(heightForWidth(int(sizedFor_ > 0 ? sizedFor_ : width()))))));
}

// QLabel::setText is not virtual, so a call through a QLabel pointer goes past this method.
void WrappingField::setText(const QString& text)
{
    QLabel::setText(text);
    updateGeometry();
}

void WrappingField::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // updateGeometry() can make the layout resize this widget again. Comparing widths ends that
    // cycle: a resize from 200x40 to 200x60 asks for nothing new. sizedFor_ is set first because
    // sizeHint() reads it.
    if (std::abs(width() - sizedFor_) > 0.5) {
        sizedFor_ = width();
        updateGeometry();
    }
}

Card::Card(qreal radius, QWidget* parent)
    : VKCard(radius, parent)
{
}

Backdrop::Backdrop(QWidget* parent)
    : QWidget(parent)
{
    // update() has several overloads; qOverload<> picks the one without arguments. Naming `this`
    // as receiver ends the connection when the widget is destroyed.
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

void Backdrop::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Has to be a named object: an unnamed temporary would be gone before resolved() runs below.
    VK::Drawing drawing(this);
    p.fillRect(rect(), VK::background().resolved());
}

Pill::Pill(const QString& title, const QString& symbol, bool accent, QWidget* parent)
    : VKButton(title, accent ? Kind::secondary : Kind::quiet, Size::small, symbol, parent)
{
    // Sets the symbol at a size that depends on the title: 16 when it stands alone, 14 beside
    // text.
    setSymbol(VKSymbol::image(symbol, title.isEmpty() ? 16 : 14, QFont::Normal));
    if (title.isEmpty()) {
        setImageOnly(true);
        // The small button keeps its own height; the square width is what counts.
        setFixedWidth(30);
    } else {
        setToolTip(title);
    }
}

bool Pill::event(QEvent* event)
{
    // Qt sends ToolTipChange after storing the new text, so toolTip() below already returns it.
    const bool handled = VKButton::event(event);
    // An icon-only pill is named by its tooltip; a titled one keeps its title.
    if (event->type() == QEvent::ToolTipChange && text().isEmpty())
        setAccessibleName(toolTip());
    return handled;
}

TabSwitch::TabSwitch(const QStringList& titles, const std::optional<QStringList>& symbols, int selected, QWidget* parent)
    : QWidget(parent)
    , titles_(titles)
    , symbols_(symbols)
    , selectedSegment_(selected)
{
    mount();
}

QList<VKSegmentButton*> TabSwitch::segmentButtons() const { return control_ ? control_->buttons() : QList<VKSegmentButton*>(); }

// Builds the control from the stored titles, symbols and selection, for the constructor and again
// for setLabel().
void TabSwitch::mount()
{
    control_ = new VKSegmented(titles_, symbols_, selectedSegment_, this);
    // The selection is stored before triggered() goes out, so a slot that reads selectedSegment()
    // gets the new index.
    control_->onChange = [this](int index) {
        setSelectedSegment(index);
        Q_EMIT triggered();
    };
    // A widget holds one layout at a time, so a rebuild reuses the first; the deleted control has
    // already dropped out of it.
    if (!layout()) {
        auto* fill = new QHBoxLayout(this);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    layout()->addWidget(control_);
    setFixedHeight(control_->height());
    applyTips();
}

void TabSwitch::setSelectedSegment(int index)
{
    selectedSegment_ = index;
    if (control_->selected() != index)
        control_->select(index, true);
}

// An unknown segment or an unchanged title is ignored, which avoids a needless rebuild. Otherwise
// the control is replaced, and pointers taken earlier from control() or segmentButtons() are no
// longer valid.
void TabSwitch::setLabel(const QString& text, int segment)
{
    if (segment < 0 || segment >= titles_.size() || titles_[segment] == text)
        return;
    titles_[segment] = text;
    delete control_;
    mount();
}

// The tip is kept in tips_ so that mount() can put it on new buttons. This overload hides
// QWidget::setToolTip(text) for callers holding a TabSwitch.
void TabSwitch::setToolTip(const QString& text, int segment)
{
    tips_[segment] = text;
    applyTips();
}

void TabSwitch::setEnabled(bool enabled, int segment)
{
    if (enabled)
        disabled_.remove(segment);
    else
        disabled_.insert(segment);
    for (VKSegmentButton* button : segmentButtons())
        button->setEnabled(!disabled_.contains(button->tag()));
}

void TabSwitch::applyTips()
{
    for (VKSegmentButton* button : segmentButtons()) {
        const int i = button->tag();
        QString tip;
        // contains() rather than a test for empty text: a tip set to an empty string also switches
        // off the fallback to the title.
        if (tips_.contains(i))
            tip = tips_.value(i);
        else if (i < titles_.size() && !titles_[i].isEmpty())
            tip = titles_[i];
        button->setToolTip(tip);
        // Icon-only segments are named by their tip.
        if (i < titles_.size() && titles_[i].isEmpty() && !tip.isEmpty())
            button->setAccessibleName(tip);
    }
}

FlatArea::FlatArea(const VKColor& fill, const QSet<Edge>& edges, QWidget* parent)
    : QWidget(parent)
    , fill_(fill)
    , edges_(edges)
{
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

void FlatArea::setFill(const VKColor& fill)
{
    fill_ = fill;
    update();
}

void FlatArea::setEdges(const QSet<Edge>& edges)
{
    edges_ = edges;
    update();
}

// Each line lies just inside the widget, where it is not clipped: at 200x50 the bottom one is at y
// 49 and the trailing one at x 199.
QList<QRectF> FlatArea::hairlines() const
{
    const qreal w = width(), h = height();
    QList<QRectF> out;
    if (edges_.contains(Edge::top))
        out << QRectF(0, 0, w, 1);
    if (edges_.contains(Edge::bottom))
        out << QRectF(0, h - 1, w, 1);
    if (edges_.contains(Edge::leading))
        out << QRectF(0, 0, 1, h);
    if (edges_.contains(Edge::trailing))
        out << QRectF(w - 1, 0, 1, h);
    return out;
}

void FlatArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    VK::Drawing drawing(this);
    p.fillRect(rect(), fill_.resolved());
    for (const QRectF& line : hairlines())
        p.fillRect(line, VK::line().resolved());
}

void FlatArea::mousePressEvent(QMouseEvent* event)
{
    // windowHandle() is null until the window has a native handle. startSystemMove() leaves the
    // drag to the window system, so no move events are handled here.
    if (dragsWindow && window() && window()->windowHandle() && event->button() == Qt::LeftButton) {
        window()->windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

TickView::TickView(QWidget* parent)
    : QWidget(parent)
    , color_(VK::accent())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

void TickView::setOn(bool on)
{
    on_ = on;
    update();
}

void TickView::setColor(const VKColor& color)
{
    color_ = color;
    update();
}

// A centred square of at most 18 points: 60x40 gives 18 at (21, 11), and 10x30 gives 10 at (0,
// 10).
QRectF TickView::box() const
{
    const qreal s = std::min<qreal>({qreal(width()), qreal(height()), 18});
    return QRectF((width() - s) / 2.0, (height() - s) / 2.0, s, s);
}

void TickView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    VK::Drawing drawing(this);
    const QRectF square = box();
    const qreal s = square.width();
    QPainterPath outline;
    // The inset leaves room for the 1.5-point pen, which reaches 0.75 beyond the path.
    outline.addRoundedRect(square.adjusted(1, 1, -1, -1), 5, 5);
    if (!on_) {
        p.setPen(QPen(VK::line2().resolved(), 1.5));
        p.drawPath(outline);
        return;
    }
    p.fillPath(outline, color_.resolved());
    // The tick, placed in the square with y growing downwards.
    QPainterPath tick;
    // Takes fractions of the box, with y counted up from its bottom edge. In an 18-point box at
    // the origin, (0.44, 0.36) lands at (7.92, 11.52), the tick's lowest point.
    auto at = [&](qreal x, qreal y) { return QPointF(square.left() + x * s, square.bottom() - y * s); };
    tick.moveTo(at(0.28, 0.52));
    tick.lineTo(at(0.44, 0.36));
    tick.lineTo(at(0.72, 0.66));
    p.setPen(QPen(VK::onAccent().resolved(), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
}

ProgressLine::ProgressLine(QWidget* parent)
    : QWidget(parent)
{
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

void ProgressLine::setValue(double value)
{
    value_ = value;
    update();
}

QRectF ProgressLine::fillRect() const
{
    const qreal w = width(), h = height();
    // Written as !(value_ >= 0) so that NaN, which fails every comparison, also counts as 0. In a
    // 100x4 bar, 0.5 fills 50, 0.02 is raised from 2 to 4, and 1.7 fills 100.
    const double v = !(value_ >= 0) ? 0 : value_ >= 1 ? 1 : value_;
    // Even an empty bar shows a dot as wide as the bar is tall.
    return QRectF(0, 0, std::max(h, w * v), h);
}

void ProgressLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    VK::Drawing drawing(this);
    const qreal r = height() / 2.0;
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), r, r);
    p.fillPath(track, VK::line().resolved());
    QPainterPath fill;
    fill.addRoundedRect(fillRect(), r, r);
    p.fillPath(fill, VK::accent().resolved());
}
