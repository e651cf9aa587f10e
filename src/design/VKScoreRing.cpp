/*
 * Paints a score gauge from a cached pixmap of the track and arc, with the number drawn over it at
 * each paint. setScore stores the value and schedules a repaint; paintEvent then calls ring(),
 * which redraws the pixmap only when the size, pixel ratio, arc length or a resolved colour
 * differs from the last drawing. The score is stored as given: just the arc is limited to 0 to
 * 100, while the band colour and the number use the raw value.
 */
#include "design/VKScoreRing.h"

#include "design/VKType.h"
#include "core/L.h"

#include <QAccessible>
#include <QPainter>
#include <algorithm>
#include <cmath>

std::function<QString(int)> VKScoreRing::spoken = [](int score) {
    return L::t(QStringLiteral("Score %1 out of 100"), QStringLiteral("النتيجة %1 من 100")).arg(score);
};

std::function<QString()> VKScoreRing::noScore = [] {
    return L::t(QStringLiteral("No score yet"), QStringLiteral("لا نتيجة بعد"));
};

VKScoreRing::VKScoreRing(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(noScore());
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

void VKScoreRing::setScore(std::optional<int> score)
{
    // Set before the equality check, so a replaced `spoken` or `noScore` reaches the accessible
    // name even when the score is unchanged.
    setAccessibleName(score ? spoken(*score) : noScore());
    // The panels hand over the score on every refresh; the ring is redrawn only for a new one.
    if (score == score_)
        return;
    score_ = score;
    update();
}

const VKColor& VKScoreRing::color(int score)
{
    if (score <= 39)
        return VK::danger();
    if (score <= 69)
        return VK::warn();
    return VK::ok();
}

// 3.6 degrees for each point: 50 gives 180, and 120 is clamped to 100 and gives the full 360.
double VKScoreRing::arcDegrees() const { return score_ ? 3.6 * std::clamp(*score_, 0, 100) : 0; }

QString VKScoreRing::numberText() const
{
    if (!score_)
        return {};
    // Arabic shows Arabic-Indic digits; English the locale's grouping.
    return L::isArabic() ? L::digits(QString::number(*score_)) : QLocale().toString(*score_);
}

const QPixmap& VKScoreRing::ring()
{
    VK::Drawing drawing(this);
    const qreal ratio = devicePixelRatioF();
    // A score of 50 gives 180 * 16 = 2880. Being a rounded integer, it can be compared exactly
    // with the cached value.
    const int degrees16 = score_ && arcDegrees() > 0 ? int(std::lround(arcDegrees() * 16)) : 0;
    const QRgb track = VK::line2().resolved().rgba();
    const QRgb arc = score_ ? color(*score_).resolved().rgba() : 0;
    if (!drawn_.ring.isNull() && drawn_.size == size() && drawn_.ratio == ratio && drawn_.degrees16 == degrees16
        && drawn_.track == track && drawn_.arc == arc)
        return drawn_.ring;
    // Allocated in device pixels and then tagged with the ratio, so the drawing below stays in
    // widget coordinates: at ratio 2, a 96 by 96 widget gets 192 by 192 pixels.
    QPixmap ring(size() * ratio);
    ring.setDevicePixelRatio(ratio);
    ring.fill(Qt::transparent);
    QPainter p(&ring);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const double lw = 0.08 * side;
    const QPointF c = QRectF(rect()).center();
    // The pen straddles the outline, so the radius gives up half the line width. For a side of 96,
    // lw is 7.68 and r is 44.16, and the stroke ends right at the widget's edge.
    const double r = (side - lw) / 2;
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    p.setPen(QPen(QColor::fromRgba(track), lw));
    p.drawEllipse(box);
    if (degrees16 > 0) {
        p.setPen(QPen(QColor::fromRgba(arc), lw, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles anticlockwise in sixteenths of a degree.
        p.drawArc(box, 90 * 16, -degrees16);
    }
    p.end();
    drawn_ = {ring, size(), ratio, degrees16, track, arc};
    return drawn_.ring;
}

void VKScoreRing::paintEvent(QPaintEvent*)
{
    // An empty widget would give a null pixmap, which a painter cannot draw on.
    if (width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, ring());
    if (!score_)
        return;
    VK::Drawing drawing(this);
    const double side = std::min(width(), height());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(VK::text().resolved());
    p.setFont(VKType::number(0.3 * side, QFont::DemiBold));
    p.drawText(QRectF(rect()), Qt::AlignCenter, numberText());
}
