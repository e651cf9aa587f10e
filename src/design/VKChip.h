#pragma once

#include "design/VK.h"
#include "design/VKType.h"

#include "design/VKPressable.h"

// A small rounded toggle with an optional leading symbol. A click only emits
// clicked(); the owner decides whether the chip is on.
class VKChip : public VKPressable {
    Q_OBJECT
public:
    explicit VKChip(const QString& title, const QString& symbol = {}, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on);
    bool hasSymbol() const { return symbol_.has_value(); }

    void paint() override;
    QColor fillColor() const override { return fill_; }
    QColor inkColor() const { return ink_; }
    int naturalContentWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    bool on_ = false;
    std::optional<VKSymbol::Image> symbol_;
    QColor fill_;
    QColor ink_;
};
