#pragma once

#include "design/VK.h"
#include "design/VKPressable.h"

#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class VKText;

// The selectable list row of sidebars and option lists: a leading symbol or
// image, a title with an optional detail line and an optional trailing figure.
// A click calls onClick, then emits clicked(); the owner selects rows.
// Presses do not shrink the row; a click gives it a small bump instead.
class VKRow : public VKPressable {
    Q_OBJECT
public:
    VKRow(const std::optional<QString>& symbol, const QString& title, const std::optional<QString>& detail,
        const std::optional<QString>& trailing, const std::optional<QPixmap>& image, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    std::function<void()> onClick;
    int tag = 0;

    void paint() override;
    QColor fillColor() const override { return fill_; }
    QColor titleColor() const;
    int pictureSide() const { return side_; }
    VKText* titleLabel() const { return titleLabel_; }
    VKText* detailLabel() const { return detailLabel_; }
    VKText* trailingLabel() const { return trailingLabel_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
    int side_ = 18;
    std::optional<QString> symbol_;
    std::optional<QPixmap> image_;
    QLabel* symbolView_;
    VKText* titleLabel_;
    VKText* detailLabel_;
    VKText* trailingLabel_;
    QColor fill_;
};

// The small header with the program's icon beside a name.
class VKAppHeader : public QWidget {
    Q_OBJECT
public:
    explicit VKAppHeader(const QString& name, const std::optional<QIcon>& icon = std::nullopt, qreal size = 20,
        QWidget* parent = nullptr);
    QLabel* iconView() const { return iconView_; }

private:
    QLabel* iconView_;
};
