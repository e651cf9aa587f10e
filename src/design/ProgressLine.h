#pragma once

#include <QWidget>

// A thin rounded progress bar; values outside 0 to 1 are kept and clamped when drawn.
class ProgressLine : public QWidget {
    Q_OBJECT
public:
    explicit ProgressLine(QWidget* parent = nullptr);
    double value() const { return value_; }
    void setValue(double value);
    QRectF fillRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_ = 0;
};
