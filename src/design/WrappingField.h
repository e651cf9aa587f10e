#pragma once

#include <QLabel>

// A wrapping text whose height follows its text at the current width; it
// re-measures only when the width moves by more than half a point.
class WrappingField : public QLabel {
    Q_OBJECT
public:
    explicit WrappingField(QWidget* parent = nullptr);
    qreal sizedFor() const { return sizedFor_; }
    QSize sizeHint() const override;
    void setText(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal sizedFor_ = 0;
};
