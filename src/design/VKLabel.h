#pragma once

#include "design/VK.h"
#include "design/VKType.h"

#include <QLabel>
#include <optional>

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
    // The width the text wraps at when nothing narrower is given (none: no preference).
    std::optional<qreal> preferredWidth() const { return preferredWidth_; }
    void setPreferredWidth(std::optional<qreal> width);
    QColor resolvedColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool drawsRightToLeftWrapped() const;
    void repaintColor();
    VKColor color_;
    int lines_ = 0;
    std::optional<qreal> preferredWidth_;
};

// A wrapping, non-selectable label.
VKText* VKLabel(const QString& text, const QFont& font = VKType::body(), const VKColor& color = VK::text(),
    int lines = 0, std::optional<qreal> width = std::nullopt);
