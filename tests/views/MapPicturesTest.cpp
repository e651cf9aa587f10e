// The map's texts and fixed drawing are copied from pictures kept between
// paints: what they show is what drawing them anew shows, wherever they stand,
// turned or not, and a change of their text or look is never hidden by an old picture.
#include "views/FolderMapItems.h"
#include "views/MapText.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

const QColor mapGround(28, 28, 30);

// The scene as the view draws it: `paints` times over, the last one returned.
QImage paintScene(QGraphicsScene& scene, QSize size, int paints = 6)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < paints; ++i) {
        image.fill(mapGround);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        scene.render(&p, QRectF(QPointF(), size), QRectF(QPointF(), size));
    }
    return image;
}

struct Difference {
    int largest = 0; // in a channel, of 255
    int lit = 0;     // pixels not the ground in the expected picture
};

Difference differenceOf(const QImage& expected, const QImage& shown)
{
    Difference d;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = expected.pixel(x, y), b = shown.pixel(x, y);
            d.largest = std::max({d.largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            d.lit += a != mapGround.rgb();
        }
    return d;
}

// A text drawn anew in a picture of `size`: at `at`, turned by `degrees`. It
// fades as one picture, its backdrop not showing through its letters.
QImage textDrawn(const MapText& text, QSize size, QPointF at, double degrees)
{
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(at);
        p.rotate(degrees);
        text.paintText(&p);
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(mapGround);
    QPainter p(&image);
    p.setOpacity(text.opacity());
    p.drawImage(0, 0, layer);
    return image;
}

} // namespace

TEST(MapPictures, ATextCopiedFromItsPictureLooksAsDrawnAnew)
{
    struct Case {
        const char* what;
        QPointF at;
        double degrees;
        bool wraps;
        bool backdrop;
        double opacity;
    };
    const Case cases[] = {
        {"a name on its backdrop", {120.3, 60.7}, 0, false, true, 1},
        {"a long name wrapped", {150.5, 140.25}, 0, true, true, 0.6},
        {"a title turned along its arc", {200.4, 150.2}, 17, false, false, 1},
        {"a title turned the other way", {90.75, 200.5}, -32, false, false, 0.8},
    };
    const QSize size(320, 280);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QGraphicsScene scene;
        auto* text = new MapText(11, QFont::DemiBold, QColor(235, 235, 245));
        scene.addItem(text);
        if (c.wraps)
            text->setPlain(QStringLiteral("Holiday photographs of the summer"));
        else
            text->setStyled(QStringLiteral("PHOTOS AND SCANS"), 1.2);
        text->setSize(c.wraps ? QSizeF(110, 34) : QSizeF(140, 17));
        text->setWraps(c.wraps);
        if (c.backdrop)
            text->setBackdrop(QColor(44, 44, 48), QColor(90, 90, 96), 6);
        text->setOpacity(c.opacity);
        text->setRotation(c.degrees);
        text->setPos(c.at);
        Difference d = differenceOf(textDrawn(*text, size, c.at, c.degrees), paintScene(scene, size));
        EXPECT_GT(d.lit, 60);
        EXPECT_LE(d.largest, 2);
        // Moved by whole pixels: copied to its new place.
        const QPointF moved = c.at + QPointF(31, -12);
        text->setPos(moved);
        d = differenceOf(textDrawn(*text, size, moved, c.degrees), paintScene(scene, size));
        EXPECT_LE(d.largest, 2) << "moved";
        // A turned text moved by a part of a pixel is drawn there, not copied beside it.
        if (c.degrees != 0) {
            const QPointF nudged = moved + QPointF(0.4, 0.3);
            text->setPos(nudged);
            d = differenceOf(textDrawn(*text, size, nudged, c.degrees), paintScene(scene, size));
            EXPECT_LE(d.largest, 2) << "nudged";
            text->setPos(moved);
        }
        // New words, colour and box: the old picture is not shown.
        text->setPlain(QStringLiteral("Invoices"));
        text->setColor(QColor(255, 159, 10));
        text->setSize(QSizeF(90, 20));
        d = differenceOf(textDrawn(*text, size, moved, c.degrees), paintScene(scene, size));
        EXPECT_GT(d.lit, 30);
        EXPECT_LE(d.largest, 2) << "changed";
    }
}

TEST(MapPictures, APathKeptAsAPictureLooksAsDrawnAnew)
{
    struct Case {
        const char* what;
        QPainterPath path;
        QPen pen;
        QPointF at;
        double degrees;
    };
    QPainterPath ring;
    ring.addEllipse(QPointF(), 70, 70);
    // Far bigger than the picture drawn: only its part on the device is kept.
    QPainterPath grid;
    for (double r : {60.0, 120.0, 240.0, 480.0})
        grid.addEllipse(QPointF(), r, r);
    for (int j = 0; j < 12; ++j) {
        grid.moveTo(QPointF());
        grid.lineTo(900 * QPointF(std::cos(j * M_PI / 6), std::sin(j * M_PI / 6)));
    }
    QPainterPath arc(QPointF(20, 250));
    arc.quadTo(QPointF(150, 120), QPointF(290, 240));
    QPen dashed(QColor(10, 132, 255, 140), 2);
    dashed.setDashPattern({36, 14, 6, 14});
    QPen fine(QColor(10, 132, 255, 90), 1);
    fine.setDashPattern({2, 6});
    const Case cases[] = {
        {"a dashed ring, turned", ring, dashed, {160.5, 140.25}, 47.3},
        {"a dashed ring, as it stands", ring, dashed, {150, 130}, 0},
        {"a grid beyond the picture's edges", grid, fine, {170.3, 150.6}, 0},
        {"an arc", arc, QPen(QColor(255, 55, 95, 140), 3, Qt::SolidLine, Qt::RoundCap), {0, 0}, 0},
    };
    const QSize size(320, 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QGraphicsScene keptScene, drawnScene;
        auto* kept = new FolderMapItems::KeptPathItem(c.path);
        auto* drawn = new QGraphicsPathItem(c.path);
        keptScene.addItem(kept);
        drawnScene.addItem(drawn);
        const auto both = [&](const std::function<void(QGraphicsPathItem*)>& change) {
            change(kept);
            change(drawn);
        };
        both([&](QGraphicsPathItem* item) {
            item->setPen(c.pen);
            item->setPos(c.at);
            item->setRotation(c.degrees);
        });
        Difference d = differenceOf(paintScene(drawnScene, size, 1), paintScene(keptScene, size));
        EXPECT_GT(d.lit, 100);
        EXPECT_LE(d.largest, 2);
        both([&](QGraphicsPathItem* item) { item->moveBy(-23, 17); });
        d = differenceOf(paintScene(drawnScene, size, 1), paintScene(keptScene, size));
        EXPECT_LE(d.largest, 2) << "moved";
        // Turning from paint to paint, then a new colour: each paint shows the item as it is then.
        for (double turn : {5.0, 11.5, 11.5, 11.5}) {
            both([&](QGraphicsPathItem* item) { item->setRotation(c.degrees + turn); });
            d = differenceOf(paintScene(drawnScene, size, 1), paintScene(keptScene, size, 1));
            EXPECT_LE(d.largest, 2) << "turned " << turn;
        }
        QPen recoloured = c.pen;
        recoloured.setColor(QColor(255, 214, 10, 200));
        both([&](QGraphicsPathItem* item) { item->setPen(recoloured); });
        d = differenceOf(paintScene(drawnScene, size, 1), paintScene(keptScene, size));
        EXPECT_LE(d.largest, 2) << "recoloured";
    }
}

// A map standing inside its window away from the window's corner (the side
// panel before it) copies its kept pictures where its items are, not shifted
// again by where the map stands.
TEST(MapPictures, AKeptPictureStaysOnItsItemInAViewAwayFromTheWindowsCorner)
{
    const auto shown = [](QGraphicsPathItem* item) {
        QPainterPath ring;
        ring.addEllipse(QPointF(100, 100), 50, 50);
        item->setPath(ring);
        item->setPen(QPen(Qt::white, 3));
        QGraphicsScene scene(0, 0, 200, 200);
        scene.addItem(item);
        QWidget window;
        window.resize(480, 220);
        QGraphicsView view(&scene, &window);
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setBackgroundBrush(mapGround);
        view.setGeometry(260, 10, 200, 200);
        QImage image;
        for (int paints = 0; paints < 6; ++paints)
            image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return image.copy(260, 10, 200, 200);
    };
    const QImage expected = shown(new QGraphicsPathItem);
    const QImage kept = shown(new FolderMapItems::KeptPathItem);
    const Difference d = differenceOf(expected, kept);
    EXPECT_GT(d.lit, 300);
    EXPECT_LE(d.largest, 8);
}
