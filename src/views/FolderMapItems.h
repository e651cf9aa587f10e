#pragma once

// The scene items of the folder map and its records of hubs and dots, shared
// by the files that make up FolderMap.

#include "core/Bucket.h"
#include "views/FolderMap.h"
#include "views/MapText.h"

#include <QGraphicsItem>
#include <QGraphicsPathItem>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace FolderMapItems {

inline QColor alpha(QColor color, double a)
{
    color.setAlphaF(float(color.alphaF() * a));
    return color;
}

// A file dot: a rounded square with the file's picture, or plain.
class DotItem : public QGraphicsItem {
public:
    DotItem() { setCacheMode(NoCache); }
    double side = 22;
    QColor fill;
    QColor border;
    QImage picture;
    void resize(double s)
    {
        prepareGeometryChange();
        side = s;
    }
    QRectF boundingRect() const override { return {-side / 2, -side / 2, side, side}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF box = boundingRect().adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = 0.18 * side;
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(border, 1));
        if (picture.isNull()) {
            painter->setBrush(fill);
            painter->drawRoundedRect(box, radius, radius);
            return;
        }
        QPainterPath clip;
        clip.addRoundedRect(box, radius, radius);
        painter->save();
        painter->setClipPath(clip);
        painter->drawImage(box, picture);
        painter->restore();
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box, radius, radius);
    }
};

// A planned folder's disc with its symbol, glowing softly in its colour.
class HubDisc : public QGraphicsItem {
public:
    double radius = 20;
    double glowRadius = 14; // wider while the folder is in the spotlight
    QColor color;
    QPixmap symbol;
    void resize(double r)
    {
        prepareGeometryChange();
        radius = r;
    }
    void setGlow(double g)
    {
        if (g == glowRadius)
            return;
        prepareGeometryChange();
        glowRadius = g;
        update();
    }
    QRectF boundingRect() const override
    {
        const double r = radius + glowRadius;
        return {-r, -r, 2 * r, 2 * r};
    }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        painter->setRenderHint(QPainter::Antialiasing);
        QRadialGradient glow(QPointF(), radius + glowRadius);
        glow.setColorAt(radius / (radius + glowRadius) * 0.9, alpha(color, 0.45));
        glow.setColorAt(1, alpha(color, 0));
        painter->setPen(Qt::NoPen);
        painter->setBrush(glow);
        painter->drawEllipse(boundingRect());
        painter->setPen(QPen(color, 1.5));
        painter->setBrush(alpha(color, 0.22));
        painter->drawEllipse(QPointF(), radius - 0.75, radius - 0.75);
        if (!symbol.isNull()) {
            const QRectF inner(-radius / 2, -radius / 2, radius, radius);
            painter->drawPixmap(inner, symbol, symbol.rect());
        }
    }
};

// The lines from every hub to its dots, all in one item: thousands of short
// hairlines drawn as line lists cost far less than one stroked path per hub.
class LinksItem : public QGraphicsItem {
public:
    struct Group {
        QColor color;
        std::vector<QLineF> lines;
    };
    void setGroups(std::vector<Group> groups)
    {
        groups_ = std::move(groups);
        update();
    }
    const std::vector<Group>& groups() const { return groups_; }
    QRectF boundingRect() const override { return {-1e5, -1e5, 2e5, 2e5}; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        // Faint hairlines read the same without antialiasing, which costs more than the rest of the frame.
        painter->setRenderHint(QPainter::Antialiasing, false);
        for (const Group& group : groups_) {
            if (group.lines.empty())
                continue;
            QPen pen(group.color, 0);
            pen.setCosmetic(true);
            painter->setPen(pen);
            painter->drawLines(group.lines.data(), int(group.lines.size()));
        }
    }

private:
    std::vector<Group> groups_;
};

} // namespace FolderMapItems

struct FolderMap::Node {
    FolderMapItems::DotItem* item = nullptr;
};

struct FolderMap::Hub {
    explicit Hub(Bucket bucket)
        : bucket(std::move(bucket))
    {
    }
    Bucket bucket;
    FolderMapItems::HubDisc* disc = nullptr;
    MapText* label = nullptr;
    MapText* count = nullptr;
    QPointF position;
    double radius = 20;
    int shown = 0;
    double angle = 0;
};

