/*
 * Draws a folder's tile and animates it from timestamps instead of stored frames. A survey sets
 * colour and mess, then starts the ring, the rolling count and a ping; ringEnd and pingProgress
 * work out the current state from the shared clock whenever something paints. One frame loop, run
 * by frames, serves both ring and halo and stops at the later of their end times. The parent
 * paints the halo and keeps its rings off the text, so changes here also repaint part of the
 * parent.
 */
#include "panels/RadarBlip.h"

#include "cloud/ProviderLogo.h"
#include "core/Clock.h"
#include "core/L.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "planning/FolderSurvey.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

constexpr double ringSeconds = 0.8;

qint64 nowMs() { return Clock::shared().elapsedMs(); }

// The ring's easing: quick at first, settling gently.
double settle(double x)
{
    x = std::clamp(x, 0.0, 1.0);
    // A close match of the cubic curve (0.2, 0.9), (0.3, 1.0).
    return 1 - std::pow(1 - x, 3.2);
}

} // namespace

RadarBlip::RadarBlip(const MainFolder& folder, QWidget* parent)
    : QAbstractButton(parent)
    , folder_(folder)
    , color_(VK::accent())
    , countText_(L::t(QStringLiteral("Waiting to scan"), QStringLiteral("بانتظار الفحص")))
    , countColor_(VK::text3())
{
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    const QString tidy = L::t(QStringLiteral("Tidy "), QStringLiteral("رتّب ")) + folder.name;
    setToolTip(tidy);
    setAccessibleName(tidy);
    // onPick is looked up at the time of the click, so the owner may set it after construction.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPick)
            onPick();
    });
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

void RadarBlip::show(const FolderSurvey& survey)
{
    // Set before paintMess and ping: paintMess keeps the ring empty and ping does nothing while no
    // survey has been seen.
    found_ = true;
    const int n = survey.files;
    double mess = 0;
    if (n == 0) {
        color_ = VK::ok();
    } else {
        // The ring is full at 120 files, and the warning colour starts above 72. For example, 45
        // files give 0.375 in the accent colour, and 90 give 0.75 in the warning colour.
        const double m = n / 120.0;
        color_ = m > 0.6 ? VK::warn() : VK::accent();
        mess = std::min(m, 1.0);
    }
    paintMess(mess);
    roll(n);
    ping();
}

void RadarBlip::scanning() { setCount(L::t(QStringLiteral("Scanning…"), QStringLiteral("جارٍ الفحص…")), VK::accentText()); }

void RadarBlip::unavailable() { setCount(L::t(QStringLiteral("Not allowed yet"), QStringLiteral("غير مسموح بعد")), VK::text3()); }

void RadarBlip::ping()
{
    if (!found_ || VKMotion::isStill())
        return;
    // A ping during a running halo starts it again from the beginning.
    pingStart_ = nowMs();
    frames(*pingStart_ + qint64(haloSeconds * 1000));
    if (parentWidget())
        parentWidget()->update(geometry().adjusted(-30, -30, 30, 30));
}

void RadarBlip::paintMess(double mess)
{
    // Reads where the ring stands now, so it must run before ringTo_ and ringStart_ change. A new
    // survey in mid-run then carries on from the drawn position instead of jumping.
    ringFrom_ = ringEnd();
    mess_ = mess;
    // Once surveyed, even a tidy folder keeps a short arc: 0.06 of the circle, about 22 degrees.
    ringTo_ = found_ ? std::max(std::min(mess, 1.0), 0.06) : 0.0;
    ringStart_ = nowMs();
    if (VKMotion::isStill())
        ringFrom_ = ringTo_;
    else
        frames(ringStart_ + qint64(ringSeconds * 1000));
    update();
}

double RadarBlip::ringEnd() const
{
    const double x = (nowMs() - ringStart_) / (ringSeconds * 1000);
    return ringFrom_ + (ringTo_ - ringFrom_) * settle(x);
}

std::optional<double> RadarBlip::pingProgress() const
{
    // No value means the halo never started or has run its 1.1 seconds; the start time itself is
    // kept.
    if (!pingStart_)
        return std::nullopt;
    const double x = (nowMs() - *pingStart_) / (haloSeconds * 1000);
    if (x < 0 || x >= 1)
        return std::nullopt;
    return x;
}

// The count rolls up from zero in 25 steps over 0.72 s; the steps belong to
// the tile, so a tile that goes away takes its pending steps with it.
void RadarBlip::roll(int files)
{
    if (files == 0) {
        setCount(L::t(QStringLiteral("Already tidy"), QStringLiteral("مرتّب بالفعل")), VK::okText());
        return;
    }
    // The accent is recognised by its light variant and swapped for the accent meant for text; the
    // warning colour is used as it is.
    const VKColor ink = color_.light == VK::accent().light ? VK::accentText() : color_;
    for (int k = 0; k <= 24; ++k) {
        Clock::shared().after(qint64(k * 30), this, [this, k, files, ink] {
            // Rounding gives whole files at each step, and the last step lands exactly on the
            // total. With 2 files the line shows 0 up to step 5, 1 from step 6 and 2 from step 18.
            const qint64 v = std::llround(double(files) * k / 24.0);
            setCount(L::t(v == 1 ? QStringLiteral("1 loose file") : QStringLiteral("%1 loose files").arg(v),
                         L::count(v, {}, {}, QStringLiteral("ملف متفرق واحد"), QStringLiteral("ملفان متفرقان"),
                             QStringLiteral("ملفات متفرقة"), QStringLiteral("ملفًا متفرقًا"))),
                ink);
        });
    }
}

void RadarBlip::setCount(const QString& text, const VKColor& color)
{
    countText_ = text;
    countColor_ = color;
    update();
    // The radar's rings give way to the text: a longer count needs more room.
    if (parentWidget())
        parentWidget()->update(geometry());
}

QRectF RadarBlip::textBox() const
{
    const double name = QFontMetricsF(VKType::bodyStrong()).horizontalAdvance(folder_.name);
    const double count = QFontMetricsF(VKType::number(11.5, QFont::Medium)).horizontalAdvance(countText_);
    // Six points of air on each side of the wider line, but never wider than the tile, since
    // paintEvent elides a long name to that width.
    const double wide = std::min(std::max(name, count) + 12, double(width()));
    // The height covers the two lines paintEvent writes, 18 and 16 points from the same top;
    // change them together.
    return {(width() - wide) / 2, tileCentre + 34.0, wide, 34};
}

QRectF RadarBlip::drawnBox() const
{
    const double reach = ringRadius + 2;
    return QRectF(width() / 2.0 - reach, tileCentre - reach, 2 * reach, 2 * reach).united(textBox());
}

// Repaints on the shared clock until `until`, one frame every 1/30 s.
void RadarBlip::frames(qint64 until)
{
    // A later end extends the running loop and an earlier one leaves it alone: during a halo that
    // ends at 1100 ms, a ring ending at 800 ms changes nothing.
    framesUntil_ = std::max(framesUntil_, until);
    if (framing_)
        return;
    framing_ = true;
    std::function<void()> tick;
    tick = [this] {
        update();
        if (parentWidget())
            parentWidget()->update(geometry().adjusted(-30, -30, 30, 30));
        if (nowMs() >= framesUntil_) {
            framing_ = false;
            return;
        }
        Clock::shared().after(33, this, [this] {
            // Cleared so that the call below gets past its own guard and draws the next frame.
            framing_ = false;
            frames(framesUntil_);
        });
    };
    tick();
}

void RadarBlip::paintEvent(QPaintEvent*)
{
    VK::Drawing drawing(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, tileCentre);

    // Track, then the mess ring from the top, clockwise.
    const QRectF circle(centre.x() - ringRadius, centre.y() - ringRadius, 2 * ringRadius, 2 * ringRadius);
    p.setPen(QPen(QColor(VK::line()), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawEllipse(circle);
    const double end = ringEnd();
    if (end > 0) {
        p.setPen(QPen(QColor(color_), 3, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, anticlockwise, so a negative span runs
        // clockwise from the top. A half-full ring spans -2880.
        p.drawArc(circle, 90 * 16, -int(std::round(end * 360 * 16)));
    }

    // The tile and its mark.
    const QRectF tile(centre.x() - 21, centre.y() - 21, 42, 42);
    p.setPen(QPen(QColor(VK::line2()), 1));
    p.setBrush(QColor(VK::raised()));
    p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    QString symbol = folder_.symbol;
    symbol.remove(QStringLiteral(".fill"));
    // A logo takes the place of the symbol; if there is neither, the tile stays blank.
    if (folder_.logo) {
        ProviderLogos::draw(p, *folder_.logo, QRectF(centre.x() - 12, centre.y() - 12, 24, 24));
    } else if (const auto image = VKSymbol::image(symbol, 20)) {
        const QPixmap mark = image->pixmap(QColor(VK::text2()), devicePixelRatioF());
        p.drawPixmap(QRectF(centre.x() - 11, centre.y() - 11, 22, 22), mark, mark.rect());
    }

    // Name and count, centred; the name is the person's own text.
    p.setPen(QColor(hovered_ ? VK::accentText() : VK::text()));
    p.setFont(VKType::bodyStrong());
    const QRectF nameBox(0, tileCentre + 34, width(), 18);
    p.drawText(nameBox, Qt::AlignCenter, p.fontMetrics().elidedText(folder_.name, Qt::ElideMiddle, width()));
    p.setPen(QColor(countColor_));
    p.setFont(VKType::number(11.5, QFont::Medium));
    // The loose-file count is English in both languages and reads left to right.
    p.setLayoutDirection(VKType::isRightToLeft(countText_) ? Qt::RightToLeft : Qt::LeftToRight);
    p.drawText(QRectF(0, tileCentre + 52, width(), 16), Qt::AlignCenter, countText_);
}

void RadarBlip::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    VKMotion::lift(this, true);
    update();
    QAbstractButton::enterEvent(event);
}

void RadarBlip::leaveEvent(QEvent* event)
{
    hovered_ = false;
    VKMotion::lift(this, false);
    update();
    QAbstractButton::leaveEvent(event);
}
