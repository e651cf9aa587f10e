#include "panels/StorageUI.h"

#include "core/Clock.h"
#include "design/VKMotion.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QTextOption>
#include <cmath>

namespace {

// A one-line label that ends in "…" when it lacks the room, lined up on the
// reading side.
class OneLine : public VKText {
public:
    OneLine(const QString& text, const QFont& font, const VKColor& color)
        : VKText(text, font, color)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(false);
        setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setToolTip(QString());
    }
    QSize minimumSizeHint() const override { return {std::min(sizeHint().width(), 24), sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(resolvedColor());
        const QRect area = contentsRect();
        // Control characters of a name (an override of direction among them) are shown, never obeyed.
        QString shown = text();
        for (QChar& c : shown)
            if (c.category() == QChar::Other_Format || c.category() == QChar::Other_Control)
                c = QChar(0xFFFD);
        const QString fitted = painter.fontMetrics().elidedText(shown, Qt::ElideRight, area.width());
        QTextOption option(QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask);
        option.setTextDirection(fitted.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        QRectF box(area);
        painter.drawText(box, fitted, option);
    }
};

} // namespace

namespace StorageUI {

VKText* label(const QString& text, const QFont& font, const VKColor& color, int lines)
{
    if (lines <= 1)
        return new OneLine(text, font, color);
    VKText* made = VKLabel(text, font, color, lines);
    made->setTextFormat(Qt::PlainText);
    // Its height follows its width; the width is whatever the card gives it.
    // Without the flag a layout asks only its size hint, and a card beside a
    // button comes out a line short.
    QSizePolicy policy = made->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    policy.setHeightForWidth(true);
    made->setSizePolicy(policy);
    return made;
}

QWidget* overline(const QString& text)
{
    VK::Drawing drawing(false);
    const VKType::Styled styled = VKType::overlineText(text, VK::text3().resolved());
    auto* made = new VKText(styled.text, styled.font, VK::text3());
    made->setTextFormat(Qt::PlainText);
    made->setAccessibleName(text);
    return made;
}

QLabel* icon(const QIcon& image, const QString& tip)
{
    auto* view = new QLabel;
    view->setFixedSize(28, 28);
    view->setPixmap(image.pixmap(28, 28));
    view->setToolTip(tip);
    view->setAccessibleName(tip);
    return view;
}

} // namespace StorageUI

LoadingDots::LoadingDots(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(28, 8);
    VK::follow(this, [this] { update(); });
}

double LoadingDots::opacity(int dot) const
{
    if (started_ < 0)
        return 1;
    // 1 to 0.25 over 0.6 s and back, each dot 0.2 s after the one before.
    const double t = double(Clock::shared().elapsedMs() - started_) / 1000.0 - 0.2 * dot;
    if (t <= 0)
        return 1;
    const double phase = std::fmod(t, 1.2) / 0.6;
    const double fall = phase <= 1 ? phase : 2 - phase;
    return 1 - 0.75 * fall;
}

void LoadingDots::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (started_ >= 0 || VKMotion::isStill())
        return;
    started_ = Clock::shared().elapsedMs();
    tick();
}

void LoadingDots::tick()
{
    if (!isVisible()) {
        started_ = -1; // shown again, it starts again
        return;
    }
    update();
    Clock::shared().after(33, this, [this] { tick(); });
}

void LoadingDots::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    VK::Drawing drawing(this);
    for (int i = 0; i < 3; ++i) {
        QColor dot = VK::accent().resolved();
        dot.setAlphaF(float(opacity(i)));
        painter.setBrush(dot);
        painter.setPen(Qt::NoPen);
        const qreal x = layoutDirection() == Qt::RightToLeft ? width() - 8 - 10 * i : 10 * i;
        painter.drawEllipse(QRectF(x, 0, 8, 8));
    }
}
