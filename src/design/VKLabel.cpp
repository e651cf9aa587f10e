#include "design/VKLabel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <cmath>
#include <limits>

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
            minimumWidth(), maximumWidth(), textFormat(), pixmap().cacheKey(), lines_, preferredWidth_, std::nullopt, std::nullopt, {}, std::nullopt};
    return *measured_;
}

bool VKText::hasHeightForWidth() const { return wordWrap() || QLabel::hasHeightForWidth(); }

int VKText::heightForWidth(int width) const
{
    // A layout may ask at a width the label never takes (a column wider than
    // the label's own limit): its lines are those of the width it will have.
    width = std::min(width, maximumWidth());
    Measured& cache = measured();
    for (const auto& [known, height] : cache.heights)
        if (known == width)
            return height;
    int height = QLabel::heightForWidth(width);
    // A label that lays its own text out measures it the same way: Qt's
    // measure of an Arabic line can differ from how it is drawn.
    if (wordWrap() && paintsItself()) {
        height = laidOutHeightForWidth(width);
    } else if (lines_ > 0 && wordWrap()) {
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
        const int natural = int(std::ceil(naturalWidth())) + 1;
        hint.setWidth(std::min(natural, int(*preferredWidth_)));
        hint.setHeight(heightForWidth(hint.width()));
    } else if (lines_ > 0) {
        hint.setHeight(std::min(hint.height(), heightForWidth(hint.width())));
    }
    if (!scriptRoom().isNull() && paintsItself())
        hint.setHeight(std::max(hint.height(), laidOutHeightForWidth(hint.width())));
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
    if (!scriptRoom().isNull() && paintsItself() && !wordWrap())
        hint.setHeight(std::max(hint.height(), laidOutHeightForWidth(hint.width())));
    measured().minimumSizeHint = hint;
    return hint;
}

// In the Arabic interface a sentence that begins with a Latin name
// ("Varnok Dossa 2.2 جاهز", an English reason before its Arabic advice) is
// still an Arabic sentence, read from the right; only a text without an
// Arabic letter (a file name) keeps the direction of its first letter.
Qt::LayoutDirection VKText::paragraphDirection() const
{
    return VKType::paragraphDirection(text(), layoutDirection());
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
    // Arabic letters rise above the label's own face and would be cut at its top.
    if (!scriptRoom().isNull())
        return true;
    const Qt::LayoutDirection own = paragraphDirection();
    const bool sided = !(alignment() & (Qt::AlignAbsolute | Qt::AlignHCenter | Qt::AlignJustify));
    // QLabel itself would lay the text out by its first letter.
    const bool ownIsNotFirstLetters = (own == Qt::RightToLeft) != text().isRightToLeft();
    return (own != layoutDirection() && sided) || (own == Qt::RightToLeft && wordWrap()) || ownIsNotFirstLetters;
}

QMarginsF VKText::scriptRoom() const
{
    std::optional<QMarginsF>& known = measured().scriptRoom;
    if (known)
        return *known;
    known = QMarginsF();
    if (!VKType::isRightToLeft(text()))
        return *known;
    // The letters as they are drawn (from whichever face has them) against
    // the line the label lays them on.
    QTextLayout probe(text(), font());
    probe.beginLayout();
    QTextLine line = probe.createLine();
    if (!line.isValid()) {
        probe.endLayout();
        return *known;
    }
    line.setLineWidth(std::numeric_limits<qreal>::max() / 4);
    probe.endLayout();
    qreal above = 0, below = 0;
    for (const QGlyphRun& run : probe.glyphRuns()) {
        const QRawFont face = run.rawFont();
        for (const quint32 glyph : run.glyphIndexes()) {
            const QRectF ink = face.boundingRect(glyph);
            above = std::max(above, -ink.top());
            below = std::max(below, ink.bottom());
        }
    }
    known = QMarginsF(0, std::max(0.0, std::ceil(above - line.ascent())), 0, std::max(0.0, std::ceil(below - line.descent())));
    return *known;
}

qreal VKText::layOut(QTextLayout& layout, qreal width) const
{
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    QTextOption option(align & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute));
    option.setWrapMode(wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    option.setTextDirection(paragraphDirection());
    layout.setTextOption(option);
    const QMarginsF room = scriptRoom();
    // Lines spaced as QLabel measures them, so the height it asked for fits,
    // with the room taller letters need.
    const qreal leading = QFontMetricsF(font()).leading();
    qreal height = -leading;
    int count = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height + room.top()));
        height += line.height() + room.top() + room.bottom();
        if (wordWrap() && lines_ > 0 && ++count == lines_)
            break; // the rest is not shown
    }
    layout.endLayout();
    return std::max(height, 0.0);
}

qreal VKText::naturalWidth() const
{
    if (!paintsItself())
        return QFontMetricsF(font()).horizontalAdvance(text());
    QString shown = text();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font());
    layout.beginLayout();
    qreal widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::numeric_limits<qreal>::max() / 4);
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return widest;
}

int VKText::laidOutHeightForWidth(int width) const
{
    const QMargins contents = contentsMargins();
    const int inner = width - contents.left() - contents.right() - 2 * margin();
    QString shown = shownText();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font());
    const qreal height = layOut(layout, wordWrap() ? std::max(inner, 1) : std::numeric_limits<qreal>::max() / 4);
    return int(std::ceil(height)) + contents.top() + contents.bottom() + 2 * margin();
}

void VKText::paintEvent(QPaintEvent* event)
{
    if (!paintsItself()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRectF area = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    QString shown = shownText();
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font());
    const qreal height = layOut(layout, area.width());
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
    if (lines > 0) {
        // Room for as many lines of Arabic.
        label->setMaximumHeight(int(std::ceil(lineHeightWithArabic(font) * lines)) + 2);
    }
    return label;
}

qreal lineHeightWithArabic(const QFont& font)
{
    const QRawFont arabic = QRawFont::fromFont(font, QFontDatabase::Arabic);
    const QFontMetricsF own(font);
    return arabic.isValid() ? std::max(own.lineSpacing(), arabic.ascent() + arabic.descent() + own.leading()) : own.lineSpacing();
}

void alignToReadingSide(QLabel* label, Qt::Alignment vertical)
{
    const bool rtl = QApplication::layoutDirection() == Qt::RightToLeft;
    label->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | vertical);
}
