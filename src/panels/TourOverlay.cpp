/*
 * Runs a guided tour over a window: a shade with a hole around the step's target, and a card with
 * its words and buttons. Construction builds the card; start must follow, as it attaches the
 * overlay to a window and shows step 0. Every step change goes through show, which prepares the
 * step, waits by polling if it is not ready, fills the card and calls spotlight to move the hole
 * and place the card. Leaving the range of steps ends in finish, which fades out, detaches the
 * overlay and calls onFinish. Delayed polls carry a generation number, so outdated ones do
 * nothing.
 */
#include "panels/TourOverlay.h"

#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "design/VKButton.h"
#include "design/VKCard.h"
#include "design/ReturnKey.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>
#include <QShortcut>
#include <algorithm>
#include <cmath>

// While this returns true, finishing a tour does not record it as seen.
std::function<bool()> TourOverlay::scriptRuns = [] { return false; };

namespace {

constexpr double moveSeconds = 0.45;

// The progress dots: the current step long, earlier ones soft, later ones plain.
class Dots : public QWidget {
public:
    explicit Dots(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(5);
    }
    void set(int count, int current)
    {
        count_ = count;
        current_ = current;
        // A plain dot is 5 wide with a gap of 5, and the current one is 16: four steps need 3 * 10
        // + 16 = 46.
        setFixedWidth(count > 0 ? (count - 1) * 10 + 16 : 0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        VK::Drawing drawing(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        qreal x = 0;
        for (int i = 0; i < count_; ++i) {
            const qreal w = i == current_ ? 16 : 5;
            p.setBrush(QColor(i == current_ ? VK::accent() : (i < current_ ? VK::accentSoft() : VK::line2())));
            // x counts from the reading side. In a right to left layout 46 wide, a current first
            // dot lands at 46 - 0 - 16 = 30, against the right edge.
            const qreal left = rtl ? width() - x - w : x;
            p.drawRoundedRect(QRectF(left, 0, w, 5), 2.5, 2.5);
            x += w + 5;
        }
    }

private:
    int count_ = 0;
    int current_ = 0;
};

// Quick at first, then slowing: half the time gives about 0.89 of the way. The clamp holds the
// result at 1 once the time is over.
double tourSettle(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    return 1 - std::pow(1 - x, 3.2);
}

} // namespace

// The texts start empty and the overlay has no parent yet; show fills the card for each step and
// start supplies the window.
TourOverlay::TourOverlay(std::vector<Step> steps)
    : steps_(std::move(steps))
{
    setObjectName(QStringLiteral("tourOverlay"));
    card_ = new VKCard(18, this);
    card_->setTone(VKCard::Tone::raised);
    card_->setFixedWidth(360);
    VKMotion::floatView(card_, 3);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(22, 20, 22, 18);
    column->setSpacing(8);
    dots_ = new Dots(card_);
    heading_ = new VKText(QString(), VKType::system(17, QFont::DemiBold), VK::text(), card_);
    words_ = new VKText(QString(), VKType::body(), VK::text2(), card_);
    words_->setWordWrap(true);
    column->addWidget(dots_);
    column->addWidget(heading_);
    column->addWidget(words_);
    column->addSpacing(6);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    end_ = new VKButton(L::t(QStringLiteral("End tour"), QStringLiteral("أنهِ الجولة")), VKButton::Kind::quiet);
    end_->setToolTip(L::t(QStringLiteral("Skip the tour"), QStringLiteral("تخطَّ الجولة")));
    end_->setAccessibleName(end_->toolTip());
    back_ = new VKButton(L::t(QStringLiteral("Back"), QStringLiteral("رجوع")), VKButton::Kind::secondary);
    back_->setFixedWidth(84);
    back_->setToolTip(L::t(QStringLiteral("The step before"), QStringLiteral("الخطوة السابقة")));
    back_->setAccessibleName(back_->toolTip());
    next_ = new VKButton(L::t(QStringLiteral("Next"), QStringLiteral("التالي")), VKButton::Kind::primary);
    next_->setMinimumWidth(110);
    next_->setToolTip(L::t(QStringLiteral("The next step"), QStringLiteral("الخطوة التالية")));
    next_->setAccessibleName(next_->toolTip());
    ReturnKey::mark(next_);
    buttons->addWidget(end_);
    buttons->addStretch(1);
    buttons->addWidget(back_);
    buttons->addWidget(next_);
    column->addLayout(buttons);
    connect(end_, &QAbstractButton::clicked, this, &TourOverlay::finish);
    connect(back_, &QAbstractButton::clicked, this, &TourOverlay::backPressed);
    connect(next_, &QAbstractButton::clicked, this, &TourOverlay::nextPressed);
    // Return and the keypad's Enter are separate keys, so each gets a shortcut that works wherever
    // the focus is in the window. The enabled test stops them from skipping a step that is still
    // being prepared.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (next_->isEnabled())
                nextPressed();
        });
    }
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

TourOverlay::~TourOverlay()
{
    if (over_)
        over_->removeEventFilter(this);
}

QWidget* TourOverlay::card() const { return card_; }
QString TourOverlay::heading() const { return heading_->text(); }
QString TourOverlay::words() const { return words_->text(); }

void TourOverlay::start(QWidget* over)
{
    if (!over)
        return;
    over_ = over;
    setParent(over);
    setGeometry(over->rect());
    over->installEventFilter(this);
    // Named in full because show(int) hides the inherited show(). It is needed here since
    // setParent leaves a widget hidden.
    QWidget::show();
    raise();
    // The shade fades by itself: an effect over the overlay would nest with the card's own.
    fadeFrom_ = 0;
    fadeTo_ = 1;
    fadeStart_ = Clock::shared().elapsedMs();
    fadeSeconds_ = VKMotion::isStill() ? 0 : VKMotion::slow;
    fadeFrames();
    show(0);
    const QPointer<TourOverlay> self(this);
    // The first placement may come before the window's layouts have settled, so the target is
    // measured again once control is back in the event loop, this time without movement.
    Clock::shared().after(0, this, [self] {
        if (!self || self->finished_ || self->index_ < 0 || self->index_ >= int(self->steps_.size()))
            return;
        const Step& step = self->steps_[size_t(self->index_)];
        self->spotlight(step.target ? step.target() : nullptr, false);
    });
}

void TourOverlay::close() { finish(); }

// On the last step this asks for an index past the end, which show treats as finishing: with 3
// steps, index 2 leads to show(3).
void TourOverlay::nextPressed() { show(index_ + 1); }

// Stops at 0, because a negative index would end the tour.
void TourOverlay::backPressed() { show(std::max(index_ - 1, 0)); }

void TourOverlay::show(int i)
{
    waiting_ = false;
    // Any poll still pending belongs to an earlier call and is now outdated. Pressing Back during
    // a wait thus raises, say, 5 to 6, and the poll holding 5 does nothing.
    ++waitGeneration_;
    if (i < 0 || i >= int(steps_.size())) {
        finish();
        return;
    }
    // Set before the readiness test, because poll compares its step with index_ and Back counts
    // from it even while waiting.
    index_ = i;
    const Step& step = steps_[size_t(i)];
    if (step.before)
        step.before();
    if (step.ready && !step.ready()) {
        // The card keeps the last step's words until this one can be shown.
        waiting_ = true;
        next_->setTitle(L::t(QStringLiteral("Getting it ready…"), QStringLiteral("جارٍ التجهيز…")));
        next_->setEnabled(false);
        const int generation = waitGeneration_;
        Clock::shared().after(400, this, [this, i, generation] {
            if (generation == waitGeneration_)
                poll(i);
        });
        return;
    }
    // A wait may have disabled the button, so it is enabled again here.
    next_->setEnabled(true);
    static_cast<Dots*>(dots_)->set(int(steps_.size()), i);
    heading_->setText(step.title);
    words_->setText(step.words);
    back_->setVisible(i > 0);
    const bool last = i == int(steps_.size()) - 1;
    next_->setTitle(step.button ? *step.button
                                : (last ? L::t(QStringLiteral("Done"), QStringLiteral("تم")) : L::t(QStringLiteral("Next"), QStringLiteral("التالي"))));
    // The texts, the button title and the Back button must be set by now: the card's height
    // follows from them, and spotlight places the card by that height.
    card_->adjustSize();
    spotlight(step.target ? step.target() : nullptr, true);
    card_->show();
    VKMotion::popIn(card_);
}

// Asks again every 400 ms until the step is ready, without limit; moving to another step or
// finishing ends it.
void TourOverlay::poll(int i)
{
    if (finished_ || i != index_)
        return;
    const Step& step = steps_[size_t(i)];
    if (step.ready && !step.ready()) {
        const int generation = waitGeneration_;
        Clock::shared().after(400, this, [this, i, generation] {
            if (generation == waitGeneration_)
                poll(i);
        });
        return;
    }
    // Ready now: the preparation must not run a second time.
    steps_[size_t(i)].before = {};
    show(i);
}

void TourOverlay::spotlight(QWidget* target, bool animated)
{
    QRectF hole;
    // Mapping through the window works only for widgets inside it, so a target in another window
    // gets no hole, just as a missing or hidden one does.
    const bool sameWindow = target && target->window() == window();
    if (sameWindow && target->isVisibleTo(window()) && target != this) {
        const QRectF inOverlay(target->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0)), QSizeF(target->size()));
        // The hole leaves 10 px around the target and stays 6 px inside the overlay: a 50 by 30
        // target at (100, 80) gives a 70 by 50 hole at (90, 70).
        hole = inOverlay.adjusted(-10, -10, 10, 10).intersected(QRectF(rect()).adjusted(6, 6, -6, -6));
    }
    // Must be read before hole_ and holeStart_ change: if a move is under way, the new one then
    // starts from where the hole is seen now instead of jumping.
    holeFrom_ = holeNow();
    hole_ = hole;
    holeStart_ = Clock::shared().elapsedMs();
    // With no hole at one end there is nothing to slide between, so the new state applies at once.
    if (animated && !VKMotion::isStill() && !holeFrom_.isEmpty() && !hole_.isEmpty())
        holeFrames();
    else
        holeFrom_ = hole_;
    placedFor_ = size();
    placeCard();
    update();
}

// Each edge moves by itself, so the hole changes size as it travels. Halfway through the 0.45 s, a
// left edge going from 100 to 300 is at about 278.
QRectF TourOverlay::holeNow() const
{
    const double x = tourSettle((Clock::shared().elapsedMs() - holeStart_) / (moveSeconds * 1000));
    if (x >= 1 || holeFrom_.isEmpty() || hole_.isEmpty())
        return hole_;
    auto mix = [x](qreal a, qreal b) { return a + (b - a) * x; };
    return QRectF(QPointF(mix(holeFrom_.left(), hole_.left()), mix(holeFrom_.top(), hole_.top())),
        QPointF(mix(holeFrom_.right(), hole_.right()), mix(holeFrom_.bottom(), hole_.bottom())));
}

void TourOverlay::holeFrames()
{
    // Keeps a single chain of frames: a new target during a move only resets holeStart_, and the
    // running chain carries on to the new end.
    if (holeMoving_)
        return;
    holeMoving_ = true;
    Clock::shared().after(16, this, [this] {
        holeMoving_ = false;
        update();
        if (Clock::shared().elapsedMs() - holeStart_ < qint64(moveSeconds * 1000))
            holeFrames();
    });
}

// Puts the card in the middle when there is no hole, beside the hole when a side has more than 400
// px free, and otherwise below or above it. The 400 covers the 360 px card and its 24 px gap, with
// 16 to spare.
void TourOverlay::placeCard()
{
    const qreal W = width(), H = height();
    const QSize size(card_->width(), card_->sizeHint().height());
    QPointF origin;
    if (hole_.isEmpty()) {
        origin = QPointF((W - size.width()) / 2, (H - size.height()) / 2);
    } else if (W - hole_.right() > 400 || hole_.left() > 400) {
        const qreal y = std::min(H - 140, std::max<qreal>(140, hole_.center().y()));
        // The wider side wins, and the right one on a tie. In a window 1000 wide with a hole from
        // 100 to 300, the card starts at 324.
        const qreal x = W - hole_.right() >= hole_.left() ? hole_.right() + 24 : hole_.left() - 24 - size.width();
        origin = QPointF(x, y - size.height() / 2.0);
    } else {
        const qreal cx = std::min(W - 200, std::max<qreal>(200, hole_.center().x()));
        // Below needs more than 220 px free. Otherwise the card ends 20 px above the hole: in a
        // window 700 high, a hole from 400 to 600 and a card 180 high give a top of 200.
        const qreal top = H - hole_.bottom() > 220 ? hole_.bottom() + 20 : std::max<qreal>(240, hole_.top() - 20) - size.height();
        origin = QPointF(cx - size.width() / 2.0, top);
    }
    // Always inside the window, clear of its top bar.
    origin.setX(std::clamp<qreal>(origin.x(), 12, std::max<qreal>(12, W - 12 - size.width())));
    // The upper bound is raised to the lower one when the window is too small for the card, since
    // std::clamp needs its bounds in order; the card then keeps to the top left limit.
    origin.setY(std::clamp<qreal>(origin.y(), 46 + 12, std::max<qreal>(58, H - 12 - size.height())));
    QRectF placed(origin, QSizeF(size));
    if (!hole_.isEmpty())
        placed = clearOfFigures(placed, QRectF(12, 46 + 12, W - 24, H - 12 - 58));
    card_->setGeometry(placed.toRect());
}

// Moves the card off the areas named by keepClear, which come in screen coordinates. Without that
// hook, or when it names none, the card stays where it was placed.
QRectF TourOverlay::clearOfFigures(const QRectF& card, const QRectF& room) const
{
    QList<QRectF> figures;
    for (const QRect& place : keepClear ? keepClear() : QList<QRect>())
        figures << QRectF(mapFromGlobal(place.topLeft()), QSizeF(place.size()));
    if (figures.isEmpty())
        return card;
    // The card only moves up or down: it stays beside its spotlight.
    const auto fits = [&](const QRectF& place) { return room.contains(place) && !place.intersects(hole_); };
    // Adds up how much of the place lies over the figures, each widened by the gap; 0 means the
    // place is clear with that much room.
    const auto covered = [&](const QRectF& place, qreal gap) {
        qreal area = 0;
        for (const QRectF& each : figures) {
            const QRectF over = each.adjusted(-gap, -gap, gap, gap).intersected(place);
            area += over.width() * over.height();
        }
        return area;
    };
    // Each edge of a figure, some room away, is a place the card could stand against.
    QList<qreal> shifts {0};
    for (const qreal gap : {12.0, 6.0, 0.0})
        for (const QRectF& each : figures)
            shifts << each.top() - gap - card.bottom() << each.bottom() + gap - card.top();
    std::stable_sort(shifts.begin(), shifts.end(), [](qreal a, qreal b) { return std::abs(a) < std::abs(b); });
    // Clear with some room when there is room for it, else touching, else
    // covering as little as it can.
    for (const qreal gap : {12.0, 6.0, 0.0})
        for (const qreal shift : shifts)
            if (fits(card.translated(0, shift)) && covered(card.translated(0, shift), gap) == 0)
                return card.translated(0, shift);
    // Starts from the card's present place and changes only for a strictly smaller overlap, so
    // equal places favour the shorter move.
    QRectF best = card;
    for (const qreal shift : shifts)
        if (fits(card.translated(0, shift)) && covered(card.translated(0, shift), 0) < covered(best, 0))
            best = card.translated(0, shift);
    return best;
}

// Reached from the End button, from close and from show when the index leaves the steps; finished_
// lets the first call alone take effect.
void TourOverlay::finish()
{
    if (finished_)
        return;
    finished_ = true;
    waiting_ = false;
    ++waitGeneration_;
    if (!scriptRuns())
        Defaults::standard().set(seenKey, true);
    card_->hide();
    // Read before the other fade values change, so closing during the opening fade continues from
    // the present shade.
    fadeFrom_ = shadeOpacity();
    fadeTo_ = 0;
    fadeStart_ = Clock::shared().elapsedMs();
    fadeSeconds_ = VKMotion::isStill() ? 0 : 0.25;
    fadeFrames();
    const QPointer<TourOverlay> self(this);
    Clock::shared().after(qint64(fadeSeconds_ * 1000), this, [self] {
        if (!self)
            return;
        self->hide();
        // The overlay leaves the window before the callback runs, so onFinish finds the window
        // without it. Deletion waits for the event loop, and the callback runs last, from its own
        // copy.
        self->setParent(nullptr);
        const std::function<void()> done = self->onFinish;
        self->deleteLater();
        if (done)
            done();
    });
}

double TourOverlay::shadeOpacity() const
{
    // A length of 0 means no motion: the end value applies at once, and the division below is
    // never by 0.
    if (fadeSeconds_ <= 0)
        return fadeTo_;
    const double x = std::clamp((Clock::shared().elapsedMs() - fadeStart_) / (fadeSeconds_ * 1000), 0.0, 1.0);
    return fadeFrom_ + (fadeTo_ - fadeFrom_) * x;
}

void TourOverlay::fadeFrames()
{
    // The repaint comes before the time test, so the last call still paints the finished state.
    update();
    if (Clock::shared().elapsedMs() - fadeStart_ >= qint64(fadeSeconds_ * 1000))
        return;
    Clock::shared().after(16, this, [this] { fadeFrames(); });
}

void TourOverlay::paintEvent(QPaintEvent*)
{
    VK::Drawing drawing(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF hole = holeNow();
    p.setOpacity(shadeOpacity());
    // The shade covers the window and repaints with each frame of a fade or a
    // moving hole: only the square around the hole needs the rounded cut, the
    // rest is plain rectangles (the same pixels as one path, far fewer to set).
    // The parts meet on whole device pixels: at a fractional screen scale a
    // point's edge falls inside a pixel, and two fills sharing it would leave
    // a lighter line there.
    const QColor shadow(VK::shadow());
    const QTransform toDevice = p.deviceTransform();
    const QTransform toPoints = toDevice.inverted();
    const QRect device = toDevice.mapRect(QRectF(rect())).toAlignedRect();
    const QRect around = hole.isEmpty() ? QRect() : toDevice.mapRect(hole).toAlignedRect().intersected(device);
    for (const QRect& part : QRegion(device).subtracted(around))
        p.fillRect(toPoints.mapRect(QRectF(part)), shadow);
    if (!around.isEmpty()) {
        QPainterPath shade;
        // The odd-even rule leaves the inside of the rounded rectangle unpainted, because it lies
        // within both shapes; only the corners around it take the shade.
        shade.setFillRule(Qt::OddEvenFill);
        shade.addRect(toPoints.mapRect(QRectF(around)));
        shade.addRoundedRect(hole, 18, 18);
        p.fillPath(shade, shadow);
    }
    if (!hole.isEmpty()) {
        p.setPen(QPen(QColor(VK::accent()), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(hole, 18, 18);
    }
}

void TourOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Spotlight has already placed the card for this size, so there is nothing to redo.
    if (event->size() == placedFor_)
        return;
    placedFor_ = event->size();
    const QPointer<TourOverlay> self(this);
    // The window's layout may move the target after this event, so it is measured on the next pass
    // of the event loop.
    Clock::shared().after(0, this, [self] {
        if (!self || self->finished_ || self->index_ >= int(self->steps_.size()))
            return;
        const Step& step = self->steps_[size_t(self->index_)];
        self->spotlight(step.target ? step.target() : nullptr, false);
    });
}

// Clicks and scrolls outside the card never reach the window beneath.
void TourOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }
void TourOverlay::wheelEvent(QWheelEvent* event) { event->accept(); }

// The overlay is in no layout of the window, so it copies the window's size by hand; that resize
// in turn places the hole and card anew. The event itself is passed on.
bool TourOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == over_ && event->type() == QEvent::Resize)
        setGeometry(over_->rect());
    return QWidget::eventFilter(watched, event);
}
