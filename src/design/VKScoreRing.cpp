#include "design/VKScoreRing.h"

#include "design/VKType.h"
#include "core/L.h"

#include <QAccessible>
#include <QPainter>
#include <algorithm>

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
    score_ = score;
    setAccessibleName(score ? spoken(*score) : noScore());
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

double VKScoreRing::arcDegrees() const { return score_ ? 3.6 * std::clamp(*score_, 0, 100) : 0; }

QString VKScoreRing::numberText() const
{
    if (!score_)
        return {};
    // Arabic shows Arabic-Indic digits; English the locale's grouping.
    return L::isArabic() ? L::digits(QString::number(*score_)) : QLocale().toString(*score_);
}

void VKScoreRing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    VK::Drawing drawing(this);
    const double side = std::min(width(), height());
    const double lw = 0.08 * side;
    const QPointF c = QRectF(rect()).center();
    const double r = (side - lw) / 2;
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);

    p.setPen(QPen(VK::line2().resolved(), lw));
    p.drawEllipse(box);
    if (!score_)
        return;
    if (arcDegrees() > 0) {
        p.setPen(QPen(color(*score_).resolved(), lw, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles anticlockwise in sixteenths of a degree.
        p.drawArc(box, 90 * 16, -int(std::lround(arcDegrees() * 16)));
    }
    p.setPen(VK::text().resolved());
    p.setFont(VKType::number(0.3 * side, QFont::DemiBold));
    p.drawText(QRectF(rect()), Qt::AlignCenter, numberText());
}
