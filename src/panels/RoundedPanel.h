#pragma once

#include "design/RoundedSurface.h"
#include "design/VK.h"

#include <QWidget>
#include <optional>

// The rounded surface the panels' rows and cards are drawn on: a fill, a
// one-point border and an opacity for the whole row, all following the
// appearance.
class RoundedPanel : public QWidget {
    Q_OBJECT
public:
    explicit RoundedPanel(qreal radius, QWidget* parent = nullptr);

    void setFill(const std::optional<VKColor>& fill);
    void setBorder(const std::optional<VKColor>& border);
    // 1 draws the row as it is; below 1 fades it and everything in it.
    void setOpacity(qreal opacity);
    qreal opacity() const { return opacity_; }
    // As resolved for the row's appearance now (transparent when none).
    QColor fillColor() const;
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    RoundedSurface surface_;
    qreal radius_;
    std::optional<VKColor> fill_;
    std::optional<VKColor> border_;
    qreal opacity_ = 1;
};
