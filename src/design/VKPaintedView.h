#pragma once

#include <QWidget>
#include <functional>

class QPainter;

// A view painted by a caller's function, which runs with the view's appearance
// current, so token colours follow light and dark without the caller's help.
class VKPaintedView : public QWidget {
    Q_OBJECT
public:
    using Paint = std::function<void(QPainter&, const QRect&)>;
    explicit VKPaintedView(Paint paint, QWidget* parent = nullptr);
    void setPaint(Paint paint);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Paint paint_;
};
