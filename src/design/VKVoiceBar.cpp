/*
 * Keeps a fixed-length window of sound levels and draws it as bars beside a running time. Each
 * push() drops the oldest level and has layoutBars() rebuild the bar frames, which paintEvent()
 * draws while blending heights from the frames before. The time is a chain of delayed tick() calls
 * tied to run_: start() and finishClock() both raise that number, which ends the older chain. Bars
 * and dot are laid out as if reading from the left, then mirrored for right-to-left.
 */
#include "design/VKVoiceBar.h"

#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKLayer.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "core/Clock.h"
#include "core/L.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// Both the starting level and the lowest one push() stores. At the fixed height of 40 it gives 26
// * 0.04, about 1 point, which layoutBars() raises to 3, so silence still shows as a row of short
// bars.
constexpr double quietest = 0.04;
// The label shows whole seconds, so checking four times a second keeps it at most about a quarter
// second late.
constexpr qint64 clockMs = 250;
constexpr qint64 moveMs = 80;
constexpr qint64 voiceFrameMs = 16;

// The recording dot; a widget of its own so the motion kit can pulse it.
class RecordDot : public QWidget {
public:
    explicit RecordDot(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        VK::Drawing drawing(this);
        p.setPen(Qt::NoPen);
        p.setBrush(VK::record().resolved());
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
};

} // namespace

VKVoiceBar::VKVoiceBar(int count, const std::optional<QString>& done, QWidget* parent)
    : QWidget(parent)
    , count_(std::max(1, count))
    , levels_(size_t(count_), quietest)
    , time_(new VKText(QString(), VKType::number(12, QFont::Medium), VK::text2(), this))
    , dot_(new RecordDot(this))
    , stopButton_(new VKIconButton(QStringLiteral("stop.fill"), L::t(QStringLiteral("Stop recording"), QStringLiteral("أوقف التسجيل")), 28, this))
{
    // Gives showTime() a base before start() has run, so a strip that is not recording yet reads
    // zero.
    started_ = Clock::shared().elapsedMs();
    showTime();
    if (done)
        doneButton_ = new VKButton(*done, VKButton::Kind::primary, VKButton::Size::small, {}, this);
    // The clock ends before the owner is told, so isRecording() is already false inside onStop,
    // and a handler that calls start() again does not have its new run ended afterwards. An unset
    // callback is skipped because calling an empty std::function throws.
    connect(stopButton_, &QAbstractButton::clicked, this, [this] {
        finishClock();
        if (onStop)
            onStop();
    });
    if (doneButton_)
        connect(doneButton_, &QAbstractButton::clicked, this, [this] {
            finishClock();
            if (onDone)
                onDone();
        });

    auto* stack = new QHBoxLayout;
    stack->setSpacing(6);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(stopButton_, 0, Qt::AlignVCenter);
    if (doneButton_)
        stack->addWidget(doneButton_, 0, Qt::AlignVCenter);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 6, 0);
    row->setSpacing(10);
    // The stretch pushes the time and buttons to the far edge and leaves the space the bars are
    // painted in. The dot is not in this layout; layoutBars() places it.
    row->addStretch(1);
    row->addWidget(time_, 0, Qt::AlignVCenter);
    row->addLayout(stack);

    setFixedHeight(40);
    setAccessibleName(L::t(QStringLiteral("Recording"), QStringLiteral("تسجيل")));
    VK::follow(this, [this] { update(); });
}

// The 50 dB below zero map evenly onto the bar: -50 gives 0, -25 gives 0.5, 0 gives 1, and louder
// input stays at 1.
double VKVoiceBar::level(float decibels) { return std::clamp((double(decibels) + 50) / 50, 0.0, 1.0); }

void VKVoiceBar::start()
{
    started_ = Clock::shared().elapsedMs();
    std::fill(levels_.begin(), levels_.end(), quietest);
    recording_ = true;
    // The number is captured by value, so a tick still waiting from an earlier start() finds a
    // mismatch and two chains never run side by side.
    const quint64 run = ++run_;
    showTime();
    Clock::shared().after(clockMs, this, [this, run] { tick(run); });
    VKMotion::pulse(dot_, true);
    // It grows out of the edge its buttons sit on.
    VKMotion::popIn(this, {layoutDirection() == Qt::RightToLeft ? 0.0 : 1.0, 0.5}, 0);
    layoutBars(false);
}

void VKVoiceBar::push(double level)
{
    // One out and one in keeps the size at count_, which layoutBars() relies on when it indexes
    // levels_. The constructor's minimum of one makes begin() valid here.
    levels_.erase(levels_.begin());
    levels_.push_back(std::clamp(level, quietest, 1.0));
    layoutBars(true);
}

void VKVoiceBar::finishClock()
{
    ++run_;
    recording_ = false;
    VKMotion::pulse(dot_, false);
}

QString VKVoiceBar::timeText() const { return time_->text(); }

// Re-arms itself only while its run is current; an outdated chain ends at its next call without
// touching the label.
void VKVoiceBar::tick(quint64 run)
{
    if (run != run_)
        return;
    showTime();
    Clock::shared().after(clockMs, this, [this, run] { tick(run); });
}

void VKVoiceBar::showTime()
{
    // Whole seconds, rounded down: 125400 ms gives 125 and so 2:05. Minutes are not turned into
    // hours, so an hour reads 60:00.
    const qint64 seconds = std::max<qint64>(0, (Clock::shared().elapsedMs() - started_) / 1000);
    // Each number on its own: the digit layer leaves digits beside a colon Western.
    time_->setText(L::digits(QString::number(seconds / 60)) + QLatin1Char(':')
        + L::digits(QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'))));
}

QRectF VKVoiceBar::mirrored(const QRectF& frame) const
{
    if (layoutDirection() != Qt::RightToLeft)
        return frame;
    return QRectF(width() - frame.right(), frame.y(), frame.width(), frame.height());
}

void VKVoiceBar::layoutBars(bool animated)
{
    // Measured from the reading side: the bars run from the dot up to the time.
    const QRect label = time_->geometry();
    // QRect::right() is the last pixel inside the label, hence the extra 1; both branches give the
    // distance from the reading edge to the label's near side.
    const double timeStart = layoutDirection() == Qt::RightToLeft ? width() - label.right() - 1 : label.x();
    const double right = timeStart - 12;
    std::vector<QRectF> before;
    for (const Bar& bar : bars_)
        before.push_back(bar.frame);
    bars_.clear();
    // The bars begin at 26, clear of the dot that ends at 20. Without room beyond that, bars_
    // stays empty and the dot is hidden.
    if (right <= 26) {
        dot_->hide();
        update();
        return;
    }
    const double middle = height() / 2.0;
    dot_->setGeometry(mirrored(QRectF(12, middle - 4, 8, 8)).toRect());
    dot_->show();
    // With right at 206 and 36 bars, each step is 5 points, half of it bar and half gap.
    const double step = (right - 26) / count_;
    const double barWidth = std::max(2.0, step / 2);
    for (int i = 0; i < count_; ++i) {
        const double h = std::max(3.0, (height() - 14) * levels_[size_t(i)]);
        Bar bar;
        bar.frame = mirrored(QRectF(26 + i * step, middle - h / 2, barWidth, h));
        // Fades from 0.35 for the oldest bar to 1 for the newest. The max() avoids dividing by
        // zero when there is a single bar.
        bar.opacity = 0.35 + 0.65 * double(i) / std::max(1, count_ - 1);
        bars_.push_back(bar);
    }
    barsFrom_.clear();
    // Old and new bars are paired by index, so a blend needs equal counts; after a layout too
    // narrow for bars there is nothing to start from.
    if (animated && !VKMotion::isStill() && before.size() == bars_.size()) {
        barsFrom_ = std::move(before);
        movedAt_ = Clock::shared().elapsedMs();
        Clock::shared().after(voiceFrameMs, this, [this] { update(); });
    }
    update();
}

void VKVoiceBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout places the time label first; the bars follow it.
    if (QLayout* row = layout())
        row->activate();
    layoutBars(false);
}

void VKVoiceBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A change of direction need not change the size, so resizeEvent() cannot be relied on to move
    // the bars.
    if (event->type() == QEvent::LayoutDirectionChange) {
        if (QLayout* row = layout())
            row->activate();
        layoutBars(false);
    }
}

void VKVoiceBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    VK::Drawing drawing(this);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(outline, VK::sunken().resolved());
    p.setPen(QPen(VK::line().resolved(), 1));
    p.drawPath(outline);

    double t = 1;
    if (!barsFrom_.empty()) {
        // Halfway through, at 40 ms, t is 0.5. Each paint before the end asks for the next one,
        // and the last clears barsFrom_, which stops the repaints.
        t = std::clamp(double(Clock::shared().elapsedMs() - movedAt_) / moveMs, 0.0, 1.0);
        if (t < 1)
            Clock::shared().after(voiceFrameMs, this, [this] { update(); });
        else
            barsFrom_.clear();
    }
    p.setPen(Qt::NoPen);
    const QColor ink = VK::text().resolved();
    for (size_t i = 0; i < bars_.size(); ++i) {
        QRectF frame = bars_[i].frame;
        if (t < 1 && i < barsFrom_.size()) {
            const QRectF& from = barsFrom_[i];
            // Only the height blends, about the bar's centre: from 3 to 23 at t 0.5 gives 13. The
            // bars stay in place and the scrolling comes from heights passing along them.
            const double h = from.height() + (frame.height() - from.height()) * t;
            frame = QRectF(frame.x(), frame.center().y() - h / 2, frame.width(), h);
        }
        QColor c = ink;
        c.setAlphaF(float(ink.alphaF() * bars_[i].opacity));
        p.setBrush(c);
        p.drawRoundedRect(frame, 1.5, 1.5);
    }
}
