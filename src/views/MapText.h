#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QImage>
#include <QTransform>
#include <optional>

// A text on the folder map: a hub's name or count, or a family title. It keeps
// its size on screen at any zoom (it ignores the view's scale) and is centred
// on its position. A styled text (letter spacing) is kept apart from a plain
// one, so readers of the map can tell which they see.
class MapText : public QGraphicsItem {
public:
    MapText(double size, QFont::Weight weight, QColor color);

    // Plain text, shown as it is.
    std::optional<QString> plain() const { return plain_; }
    void setPlain(const QString& text);
    // Styled text with a letter spacing.
    std::optional<QString> styled() const { return styled_; }
    void setStyled(const QString& text, double kern);
    // The characters shown, plain or styled.
    std::optional<QString> text() const { return plain_ ? plain_ : styled_; }

    void setFont(const QFont& font);
    const QFont& font() const { return font_; }
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    // The box the text is centred in, in screen points.
    void setSize(QSizeF size);
    QSizeF size() const { return size_; }
    void setWraps(bool wraps);
    bool wraps() const { return wraps_; }
    // A filled, outlined box behind the text (the hub names).
    void setBackdrop(QColor fill, QColor border, double radius);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Draws the text as paint() does, but never from its kept picture.
    void paintText(QPainter* painter) const;

private:
    void measure();
    // The text or its look changed: the kept picture is made again when next drawn.
    void forget();

    std::optional<QString> plain_;
    std::optional<QString> styled_;
    QFont font_;
    QColor color_;
    QSizeF size_;
    bool wraps_ = false;
    std::optional<QColor> fill_;
    QColor border_;
    double radius_ = 0;
    double textWidth_ = 0; // an unwrapped text may run past its box
    double textHeight_ = 0;
    // The text as last drawn, in device pixels. Laying out text is the
    // dearest drawing on the map, and a text changes far less often than the
    // frames that show it: a text only moved is copied to its new place. One
    // turned along its arc is made again when it moves by a part of a pixel,
    // which a copy could not follow.
    struct Picture {
        QImage pixels;
        QTransform turn; // the device transform without its move
        QPointF phase;   // the move's part of a pixel it was drawn at
        QPoint from;     // its top left, from the whole pixels of the move
    };
    Picture picture_;
};
