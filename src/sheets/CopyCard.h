#pragma once

#include "core/DariVado.h"

#include <QWidget>
#include <functional>

class QLabel;

// One copy of a group of duplicates: its picture, name, and whether it is the
// copy to keep. A click (or an accessibility press) makes it the one to keep.
class CopyCard : public QWidget {
    Q_OBJECT
public:
    CopyCard(const DariVado& item, bool isKept, std::function<void()> action, QWidget* parent = nullptr);

    static constexpr int minimumWidth = 156;

    bool isKept() const { return kept_; }
    // The card's picture, replacing the icon it starts with.
    void setPicture(const QImage& picture);
    bool hasPicture() const { return hasPicture_; }
    QString status() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool kept_;
    bool hasPicture_ = false;
    std::function<void()> action_;
    QLabel* picture_;
    QLabel* name_ = nullptr;
    QLabel* status_;
};
