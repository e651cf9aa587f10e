#pragma once

#include <QHash>
#include <QSize>
#include <QStyledItemDelegate>

// Draws the narration's lines, each wrapped to the width of its row. A list
// view asks for an item's size with several different widths (its layout
// bounds, the widest line so far, the viewport), and the style re-wraps a
// line's text at its tightest width when it paints it, so a line measured two
// lines tall could be painted three lines tall, over the row below. Here the
// text is measured and drawn by one rule, in one rectangle, at the width the
// row is painted at. Wrapping is the costly part of laying the feed out, so
// each size is kept per text, width, font and direction.
class FeedDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // How a line's text is wrapped and placed, in its measure and its paint alike.
    static int textFlags(const QStyleOptionViewItem& option);
    // Where a row's text is drawn: beside its symbol, inside the style's margins.
    static QRect textRect(const QStyleOptionViewItem& option);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    mutable QHash<QString, QSize> sizes_;
};
