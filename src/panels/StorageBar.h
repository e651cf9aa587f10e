#pragma once

#include "storage/StoragePlace.h"

#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

// One place's bar: each readable part takes room in proportion to its bytes,
// at least `gap` wide and `gap` after the one before; what is left shows the
// empty track. Hovering a part tells its size exactly, clicking a part with a
// folder shows that folder. The bar fills from the reading edge in 0.7 s the
// first time it is shown, unless motion is reduced.
class StorageBar : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal gap = 3;

    struct Part {
        QRectF rect;
        int segment = 0; // index into the place's segments
    };
    struct Layout {
        std::vector<Part> parts;
        std::optional<QRectF> free; // the rest of the bar, when the place has a free amount
    };
    // Where the parts go on a bar of `width` × `height`, left to right.
    static Layout layOut(const StoragePlace& place, qreal width, qreal height);
    // The words of the bar's free stretch.
    static QString freeTip(qint64 free);
    // What the bar says to a screen reader.
    static QString accessibleText(const StoragePlace& place);

    explicit StorageBar(StoragePlace place, QWidget* parent = nullptr);

    const StoragePlace& place() const { return place_; }
    // Shows a part's folder; a bar without it has nothing to click.
    std::function<void(const QString& path)> onReveal;

    // The laid-out parts as drawn, in the bar's own coordinates (mirrored
    // when the layout runs right to left).
    Layout drawn() const;
    // The tooltip at `point`; none between parts and past the last one when
    // there is no free amount.
    std::optional<QString> tipAt(QPointF point) const;
    // The path a click at `point` would show.
    std::optional<QString> pathAt(QPointF point) const;
    qreal revealed() const { return reveal_; }

    QSize sizeHint() const override { return {200, 16}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    const Part* partAt(QPointF point, const Layout& layout) const;
    void tick(qint64 started);

    StoragePlace place_;
    qreal reveal_ = 1;
    bool revealDecided_ = false;
};
