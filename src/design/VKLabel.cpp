#include "design/VKLabel.h"

#include <QFontMetricsF>
#include <QTextLayout>

VKText::VKText(const QString& text, const QFont& font, const VKColor& color, QWidget* parent)
    : QLabel(parent)
    , color_(color)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    // Inside a button (a row is one) or a scroll area a label would inherit the
    // ButtonText or Text role; the token always paints as WindowText.
    setForegroundRole(QPalette::WindowText);
    VK::follow(this, [this] { repaintColor(); });
    repaintColor();
}

void VKText::setColor(const VKColor& color)
{
    color_ = color;
    repaintColor();
}

QColor VKText::resolvedColor() const
{
    VK::Drawing drawing(this);
    return color_.resolved();
}

void VKText::repaintColor()
{
    QPalette p = palette();
    // Callers that pick another foreground role still get the token's colour.
    const QColor color = resolvedColor();
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, color);
    setPalette(p);
}

void VKText::setMaximumLines(int lines)
{
    lines_ = lines;
    updateGeometry();
}

void VKText::setPreferredWidth(std::optional<qreal> width)
{
    preferredWidth_ = width;
    updateGeometry();
}

int VKText::heightForWidth(int width) const
{
    int height = QLabel::heightForWidth(width);
    if (lines_ > 0 && wordWrap()) {
        const int cap = int(std::ceil(QFontMetricsF(font()).lineSpacing() * lines_)) + contentsMargins().top()
            + contentsMargins().bottom();
        height = std::min(height, cap);
    }
    return height;
}

QSize VKText::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    if (wordWrap() && preferredWidth_) {
        const QFontMetricsF fm(font());
        const int natural = int(std::ceil(fm.horizontalAdvance(text()))) + 1;
        hint.setWidth(std::min(natural, int(*preferredWidth_)));
        hint.setHeight(heightForWidth(hint.width()));
    } else if (lines_ > 0) {
        hint.setHeight(std::min(hint.height(), heightForWidth(hint.width())));
    }
    return hint;
}

QSize VKText::minimumSizeHint() const
{
    QSize hint = QLabel::minimumSizeHint();
    if (lines_ > 0)
        hint.setHeight(std::min(hint.height(), heightForWidth(std::max(hint.width(), 1))));
    return hint;
}

VKText* VKLabel(const QString& text, const QFont& font, const VKColor& color, int lines, std::optional<qreal> width)
{
    auto* label = new VKText(text, font, color);
    label->setWordWrap(true);
    label->setMaximumLines(lines);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setPreferredWidth(width);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (lines > 0)
        label->setMaximumHeight(int(std::ceil(QFontMetricsF(font).lineSpacing() * lines)));
    return label;
}
