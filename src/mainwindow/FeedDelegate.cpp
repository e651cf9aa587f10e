/*
 * Sizes and paints word-wrapped rows with an optional symbol beside the text. Both paths fill a
 * copy of the option through initStyleOption, then take the text's place from textRect and its
 * wrapping from textFlags, so a change to either helper reaches the measure and the paint
 * together. Measured sizes go into a bounded cache that the const sizeHint fills.
 */
#include "mainwindow/FeedDelegate.h"

#include <QApplication>
#include <QListView>
#include <QPainter>

namespace {

constexpr qsizetype keptSizes = 1024;
// A pixel above and below each line, as the style leaves around its own rows.
constexpr int rowPadding = 1;

const QStyle* styleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

// The width a list row is painted at: the viewport's, less the spacing on each side.
int paintedWidth(const QStyleOptionViewItem& option)
{
    // Without a list view or a viewport, or when the spacing leaves no width, the option's own
    // width is used. A 316 pixel viewport with spacing 2 gives 312.
    const auto* view = qobject_cast<const QListView*>(option.widget);
    if (!view || !view->viewport())
        return option.rect.width();
    const int width = view->viewport()->width() - 2 * view->spacing();
    return width > 0 ? width : option.rect.width();
}

} // namespace

int FeedDelegate::textFlags(const QStyleOptionViewItem& option)
{
    return int(Qt::TextWordWrap) | int(QStyle::visualAlignment(option.direction, option.displayAlignment));
}

QRect FeedDelegate::textRect(const QStyleOptionViewItem& option)
{
    const int margin = styleOf(option)->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    QRect rect = option.rect.adjusted(margin, 0, -margin, 0);
    if (option.features & QStyleOptionViewItem::HasDecoration) {
        // With a margin of 3 and a 16 pixel symbol, 22 more pixels go: in a 300 pixel row starting
        // at 0, left-to-right text starts at 25 and has 272 pixels.
        const int symbol = option.decorationSize.width() + 2 * margin;
        if (option.direction == Qt::RightToLeft)
            rect.setRight(rect.right() - symbol);
        else
            rect.setLeft(rect.left() + symbol);
    }
    return rect;
}

QSize FeedDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem measured = option;
    initStyleOption(&measured, index);
    measured.rect = QRect(0, 0, paintedWidth(option), 0);
    const QChar gap(0x1f);
    // The separator keeps neighbouring parts apart: widths 31 and 216 would otherwise read the
    // same as 312 and 16.
    const QString key = measured.text + gap + QString::number(measured.rect.width()) + gap + QString::number(measured.decorationSize.width())
        + gap + measured.font.key() + gap + QString::number(int(measured.direction));
    const auto known = sizes_.constFind(key);
    if (known != sizes_.constEnd())
        return *known;
    // The cache is emptied whole, not trimmed: when it already holds 1025 sizes, the next new one
    // clears them and the rows are measured afresh.
    if (sizes_.size() > keptSizes)
        sizes_.clear();
    const QRect room = textRect(measured);
    // The room is over a million pixels tall, so only the width limits the text and no line is
    // lost from the height.
    const QRect text = QFontMetrics(measured.font).boundingRect(QRect(room.topLeft(), QSize(room.width(), 1 << 20)), textFlags(measured), measured.text);
    const int symbolHeight = measured.features & QStyleOptionViewItem::HasDecoration ? measured.decorationSize.height() : 0;
    const QSize size(measured.rect.width() - room.width() + text.width(), qMax(text.height(), symbolHeight) + 2 * rowPadding);
    sizes_.insert(key, size);
    return size;
}

void FeedDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    const QString text = row.text;
    // The style draws the row's background and symbol; the text is drawn here
    // so it wraps exactly as it was measured.
    row.text.clear();
    row.features &= ~QStyleOptionViewItem::HasDisplay;
    styleOf(row)->drawControl(QStyle::CE_ItemViewItem, &row, painter, row.widget);
    const bool selected = row.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = row.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->save();
    painter->setFont(row.font);
    painter->setLayoutDirection(row.direction);
    painter->setPen(row.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(textRect(row), textFlags(row), text);
    painter->restore();
}
