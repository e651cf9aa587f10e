#include "common/FaceFixtures.h"

#include <QPainter>
#include <QRadialGradient>

namespace {

QColor scaled(const QColor& colour, double light)
{
    return QColor(std::min(255, int(colour.red() * light)), std::min(255, int(colour.green() * light)),
                  std::min(255, int(colour.blue() * light)));
}

} // namespace

FaceFixtures::Identity FaceFixtures::identity(int which)
{
    switch (which % 4) {
    case 0:
        return Identity {};
    case 1:
        return Identity {0.30, 0.14, 0.47, 0.11, 0.02, 0.045, 2, 0, false};
    case 2:
        return Identity {0.28, 0.10, 0.40, 0.06, -0.01, 0.02, 1, 0, false};
    default:
        return Identity {0.29, 0.12, 0.41, 0.08, 0.0, 0.02, 2, 1, false};
    }
}

void FaceFixtures::draw(QImage& picture, const Identity& who, QPointF centre, double side, double light)
{
    static const QColor skins[][2] = {{{235, 200, 175}, {190, 150, 120}},
                                      {{225, 185, 150}, {180, 140, 105}},
                                      {{200, 160, 120}, {150, 110, 80}},
                                      {{160, 115, 80}, {110, 75, 50}}};
    static const QColor hairs[] = {{40, 30, 20}, {200, 170, 110}};
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(centre.x() - side / 2, centre.y() - side / 2);
    p.scale(side, side);
    p.setPen(Qt::NoPen);
    QRadialGradient skin(QPointF(0.5, 0.45), 0.4);
    skin.setColorAt(0, scaled(skins[who.skin][0], light));
    skin.setColorAt(1, scaled(skins[who.skin][1], light));
    p.setBrush(skin);
    p.drawEllipse(QPointF(0.5, 0.5), who.faceWidth, 0.4);
    if (who.hair < 2) {
        p.setBrush(scaled(hairs[who.hair], light));
        p.drawChord(QRectF(0.5 - who.faceWidth - 0.01, 0.08, 2 * who.faceWidth + 0.02, 0.4), 0, 180 * 16);
    }
    const double left = 0.5 - who.eyeSpacing, right = 0.5 + who.eyeSpacing;
    p.setBrush(scaled(QColor(50, 40, 30), light));
    for (double x : {left, right}) {
        QPolygonF brow;
        const double inner = x < 0.5 ? x + 0.07 : x - 0.07, outer = x < 0.5 ? x - 0.07 : x + 0.07;
        const double top = who.eyeHeight - 0.07;
        brow << QPointF(outer, top) << QPointF(inner, top + who.browTilt) << QPointF(inner, top + who.browTilt + 0.03)
             << QPointF(outer, top + 0.03);
        p.drawPolygon(brow);
    }
    for (double x : {left, right}) {
        p.setBrush(scaled(QColor(250, 250, 250), light));
        p.drawEllipse(QPointF(x, who.eyeHeight), 0.06, 0.03);
        p.setBrush(scaled(QColor(30, 20, 10), light));
        p.drawEllipse(QPointF(x, who.eyeHeight), 0.025, 0.025);
    }
    if (who.glasses) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(scaled(QColor(20, 20, 20), light), 0.012));
        p.drawEllipse(QPointF(left, who.eyeHeight), 0.08, 0.055);
        p.drawEllipse(QPointF(right, who.eyeHeight), 0.08, 0.055);
        p.drawLine(QPointF(left + 0.08, who.eyeHeight), QPointF(right - 0.08, who.eyeHeight));
        p.setPen(Qt::NoPen);
    }
    p.setBrush(scaled(skins[who.skin][1].darker(115), light));
    p.drawEllipse(QPointF(0.5, 0.56), 0.04, who.noseLength);
    p.setBrush(scaled(QColor(120, 40, 40), light));
    p.drawEllipse(QPointF(0.5, 0.67), who.mouthWidth, 0.025);
}

QImage FaceFixtures::picture(const Identity& who, QSize size, QPointF centre, double side, double light)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(90, 90, 90));
    draw(image, who, centre, side, light);
    return image;
}
