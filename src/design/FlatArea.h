#pragma once

#include "design/VK.h"
#include <QSet>
#include <QWidget>

// A flat fill with hairline edges that can drag its window.
class FlatArea : public QWidget {
    Q_OBJECT
public:
    enum class Edge { top, bottom, leading, trailing };

    explicit FlatArea(const VKColor& fill, const QSet<Edge>& edges = {}, QWidget* parent = nullptr);
    const VKColor& fill() const { return fill_; }
    void setFill(const VKColor& fill);
    QSet<Edge> edges() const { return edges_; }
    void setEdges(const QSet<Edge>& edges);
    bool dragsWindow = false;
    // The hairlines for the current size: top, bottom, leading (always left), trailing.
    QList<QRectF> hairlines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    VKColor fill_;
    QSet<Edge> edges_;
};

inline size_t qHash(FlatArea::Edge edge, size_t seed = 0) { return ::qHash(int(edge), seed); }
