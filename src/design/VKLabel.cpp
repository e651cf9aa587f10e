#include "design/VKLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <cmath>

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

void VKText::setElideMode(Qt::TextElideMode mode)
{
    elide_ = mode;
    if (mode != Qt::ElideNone)
        setWordWrap(false);
    update();
}

QString VKText::shownText() const
{
    if (elide_ == Qt::ElideNone || wordWrap())
        return text();
    const QRectF area = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    return QFontMetricsF(font()).elidedText(text(), elide_, area.width());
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

bool VKText::Measured::same(const VKText& label) const
{
    return text == label.text() && wordWrap == label.wordWrap() && margin == label.margin() && indent == label.indent()
        && frameWidth == label.frameWidth() && alignment == label.alignment() && contents == label.contentsMargins()
        && minimumWidth == label.minimumWidth() && maximumWidth == label.maximumWidth() && format == label.textFormat()
        && pixmap == label.pixmap().cacheKey() && lines == label.lines_ && preferredWidth == label.preferredWidth_ && font == label.font();
}

VKText::Measured& VKText::measured() const
{
    if (!measured_ || !measured_->same(*this))
        measured_ = Measured {text(), font(), wordWrap(), margin(), indent(), frameWidth(), alignment(), contentsMargins(),
            minimumWidth(), maximumWidth(), textFormat(), pixmap().cacheKey(), lines_, preferredWidth_, std::nullopt, std::nullopt, {}};
    return *measured_;
}

int VKText::heightForWidth(int width) const
{
    Measured& cache = measured();
    for (const auto& [known, height] : cache.heights)
        if (known == width)
            return height;
    int height = QLabel::heightForWidth(width);
    if (lines_ > 0 && wordWrap()) {
        const int cap = int(std::ceil(QFontMetricsF(font()).lineSpacing() * lines_)) + contentsMargins().top()
            + contentsMargins().bottom();
        height = std::min(height, cap);
    }
    // A layout tries a handful of widths while it settles; older ones are rarely asked again.
    if (cache.heights.size() >= 6)
        cache.heights.erase(cache.heights.begin());
    cache.heights.emplace_back(width, height);
    return height;
}

QSize VKText::sizeHint() const
{
    if (const auto& known = measured().sizeHint)
        return *known;
    QSize hint = QLabel::sizeHint();
    if (wordWrap() && preferredWidth_) {
        const QFontMetricsF fm(font());
        const int natural = int(std::ceil(fm.horizontalAdvance(text()))) + 1;
        hint.setWidth(std::min(natural, int(*preferredWidth_)));
        hint.setHeight(heightForWidth(hint.width()));
    } else if (lines_ > 0) {
        hint.setHeight(std::min(hint.height(), heightForWidth(hint.width())));
    }
    measured().sizeHint = hint;
    return hint;
}

QSize VKText::minimumSizeHint() const
{
    if (const auto& known = measured().minimumSizeHint)
        return *known;
    QSize hint = QLabel::minimumSizeHint();
    if (lines_ > 0)
        hint.setHeight(std::min(hint.height(), heightForWidth(std::max(hint.width(), 1))));
    measured().minimumSizeHint = hint;
    return hint;
}

// In the Arabic interface a sentence that begins with a Latin name
// ("Varnok Dossa 2.2 جاهز", an English reason before its Arabic advice) is
// still an Arabic sentence, read from the right; only a text without an
// Arabic letter (a file name) keeps the direction of its first letter.
Qt::LayoutDirection VKText::paragraphDirection() const
{
    if (text().isRightToLeft() || (layoutDirection() == Qt::RightToLeft && VKType::isRightToLeft(text())))
        return Qt::RightToLeft;
    return Qt::LeftToRight;
}

// A plain-text QLabel lines its text up by the text's own direction, so an
// English name in an Arabic window sits on the left, away from its icon.
// Such a label is drawn here: each paragraph keeps its own direction (so
// ".hidden-notes" keeps its dot in front) and lines up on the side the
// layout reads from. QPainter::drawText also sets a wrapped right-to-left
// paragraph so that a line ending in a space runs past the label's leading
// edge by that space, cutting off its last letters; QTextLayout keeps it inside.
bool VKText::paintsItself() const
{
    if (text().isEmpty() || textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()))
        || indent() > 0 || !pixmap().isNull() || (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)))
        return false;
    if (elide_ != Qt::ElideNone && !wordWrap())
        return true;
    const Qt::LayoutDirection own = paragraphDirection();
    const bool sided = !(alignment() & (Qt::AlignAbsolute | Qt::AlignHCenter | Qt::AlignJustify));
    // QLabel itself would lay the text out by its first letter.
    const bool ownIsNotFirstLetters = (own == Qt::RightToLeft) != text().isRightToLeft();
    return (own != layoutDirection() && sided) || (own == Qt::RightToLeft && wordWrap()) || ownIsNotFirstLetters;
}

void VKText::paintEvent(QPaintEvent* event)
{
    if (!paintsItself()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRectF area = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    QTextOption option(align & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute));
    option.setWrapMode(wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    option.setTextDirection(paragraphDirection());
    QString shown = shownText();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font());
    layout.setTextOption(option);
    // Lines spaced as QLabel measures them, so the height it asked for fits.
    const qreal leading = QFontMetricsF(font()).leading();
    qreal height = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    qreal top = area.top();
    if (align & Qt::AlignVCenter)
        top += (area.height() - height) / 2;
    else if (align & Qt::AlignBottom)
        top += area.height() - height;
    QPainter painter(this);
    painter.setClipRect(contentsRect());
    painter.setPen(palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, foregroundRole()));
    layout.draw(&painter, QPointF(area.left(), std::max(top, area.top())));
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
