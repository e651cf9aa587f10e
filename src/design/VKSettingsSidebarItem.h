#pragma once

#include "design/VKPressable.h"

#include <functional>

class QLabel;

// One page's entry in the settings sidebar: a symbol and a title on a rounded
// fill that shows hover and selection. Space and Return press it too.
class VKSettingsSidebarItem : public VKPressable {
    Q_OBJECT
public:
    VKSettingsSidebarItem(const QString& title, const QString& symbol, std::function<void()> pressed,
        QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    void paint() override;
    QColor fillColor() const override { return fill_; }
    QLabel* label() const { return label_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString symbol_;
    QLabel* icon_;
    QLabel* label_;
    bool selected_ = false;
    QColor fill_;
};
