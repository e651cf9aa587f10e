#pragma once

#include "design/VK.h"
#include "design/VKType.h"

#include <QLabel>
#include <QMarginsF>
#include <optional>
#include <utility>
#include <vector>

class QTextLayout;

// A plain-text label whose colour is a token, so it follows the appearance.
class VKText : public QLabel {
    Q_OBJECT
public:
    explicit VKText(const QString& text = {}, const QFont& font = VKType::body(), const VKColor& color = VK::text(),
        QWidget* parent = nullptr);
    const VKColor& color() const { return color_; }
    void setColor(const VKColor& color);
    // At most `lines` lines (0: unlimited); the rest is clipped without an ellipsis.
    void setMaximumLines(int lines);
    int maximumLines() const { return lines_; }
    // One line with "…" where the width runs out, at its end or (for a file
    // name, whose extension matters) its middle; ElideNone: off. Turns word wrap off.
    void setElideMode(Qt::TextElideMode mode);
    Qt::TextElideMode elideMode() const { return elide_; }
    // The text as painted now: elided to the width when the label is elided.
    QString shownText() const;
    // The width the text wraps at when nothing narrower is given (none: no preference).
    std::optional<qreal> preferredWidth() const { return preferredWidth_; }
    void setPreferredWidth(std::optional<qreal> width);
    QColor resolvedColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // A wrapping label's height follows its width even when a caller's size
    // policy (often Ignored across, so the text gives way first) dropped the
    // flag QLabel set: otherwise layouts give it the height of its own
    // guess at a width and its lines are cut or spaced apart.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the label's measurements depend on; layouts ask for them many times
    // a frame, and each answer shapes the whole text again.
    struct Measured {
        QString text;
        QFont font;
        bool wordWrap = false;
        int margin = 0;
        int indent = 0;
        int frameWidth = 0;
        Qt::Alignment alignment;
        QMargins contents;
        int minimumWidth = 0;
        int maximumWidth = 0;
        Qt::TextFormat format = Qt::PlainText;
        qint64 pixmap = 0;
        int lines = 0;
        std::optional<qreal> preferredWidth;
        std::optional<QSize> sizeHint;
        std::optional<QSize> minimumSizeHint;
        std::vector<std::pair<int, int>> heights; // width → height, the latest few
        std::optional<QMarginsF> scriptRoom;
        bool same(const VKText& label) const;
    };
    Measured& measured() const;
    bool paintsItself() const;
    Qt::LayoutDirection paragraphDirection() const;
    // Room Arabic letters take beyond the label's own face, above and below
    // each line (none for a text without them).
    QMarginsF scriptRoom() const;
    // Lays the shown text out at `width` as it is painted; returns its height.
    qreal layOut(QTextLayout& layout, qreal width) const;
    int laidOutHeightForWidth(int width) const;
    // The width of the text's longest line, unwrapped.
    qreal naturalWidth() const;
    void repaintColor();
    VKColor color_;
    int lines_ = 0;
    Qt::TextElideMode elide_ = Qt::ElideNone;
    std::optional<qreal> preferredWidth_;
    mutable std::optional<Measured> measured_;
};

// Lines a label's text up on the side the interface reads from, whatever the
// text's own direction: in an Arabic window an English name or reason starts
// at the right edge like every other line of its row, and keeps its own
// order there. Qt would line it up by its first letter.
void alignToReadingSide(QLabel* label, Qt::Alignment vertical = Qt::AlignVCenter);

// The height of one line of `font` with room for Arabic letters, which stand
// taller than many faces' own line.
qreal lineHeightWithArabic(const QFont& font);

// A wrapping, non-selectable label.
VKText* VKLabel(const QString& text, const QFont& font = VKType::body(), const VKColor& color = VK::text(),
    int lines = 0, std::optional<qreal> width = std::nullopt);
