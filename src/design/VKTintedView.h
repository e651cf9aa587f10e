#pragma once

#include "design/VK.h"

#include <QWidget>
#include <optional>

// A rounded, coloured view with an optional hairline (status dots, symbol tiles).
class VKTintedView : public QWidget {
    Q_OBJECT
public:
    VKTintedView(const VKColor& color, qreal radius, const std::optional<VKColor>& border = std::nullopt,
        QWidget* parent = nullptr);

    const VKColor& color() const { return color_; }
    void setColor(const VKColor& color);
    void paint();
    QColor fillColor() const { return fill_; }
    std::optional<QColor> borderColor() const { return borderResolved_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VKColor color_;
    std::optional<VKColor> border_;
    qreal radius_;
    QColor fill_;
    std::optional<QColor> borderResolved_;
};

// Three small dots in VK::line2, an ornament between two icons.
class VKDots : public QWidget {
    Q_OBJECT
public:
    explicit VKDots(QWidget* parent = nullptr);
    // The circles drawn for the current size.
    QList<QRectF> circles() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
