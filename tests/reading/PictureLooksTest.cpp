/*
 * Draws small scenes in memory and checks what Looks makes of them. One test pins down the
 * descriptor itself: unit length, the same floats after a trip through the stored form, and no
 * look for a null image. The other pins down the scale of the distances, with copies of one view
 * close together and other places beyond 0.35.
 */
#include "reading/PictureLooks.h"

#include <QBuffer>
#include <QPainter>
#include <gtest/gtest.h>
#include <cmath>

namespace {

QImage scene(QColor sky, QColor ground, QColor thing, int thingX)
{
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 320, 140, sky);
    painter.fillRect(0, 140, 320, 100, ground);
    painter.setBrush(thing);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(thingX, 60, 90, 90);
    return image;
}

// Goes through a JPEG held in memory, so the size stays the same and only the lossy coding changes
// the pixels.
QImage recompressed(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return QImage::fromData(bytes, "JPEG");
}

float distance(const QImage& a, const QImage& b) { return Looks::distance(Looks::descriptor(a), Looks::descriptor(b)); }

} // namespace

TEST(PictureLooks, LooksAreUnitLengthFloatsThatSurviveStorage)
{
    const QImage beach = scene(QColor(120, 180, 240), QColor(230, 210, 150), QColor(250, 120, 40), 40);
    const std::vector<float> values = Looks::descriptor(beach);
    ASSERT_FALSE(values.empty());
    double sum = 0;
    for (float v : values)
        sum += double(v) * v;
    EXPECT_NEAR(std::sqrt(sum), 1.0, 1e-5);
    EXPECT_EQ(Looks::vector(*Looks::look(beach)), values);

    // A flat picture still has a look of length 1.
    QImage flat(50, 50, QImage::Format_RGB32);
    flat.fill(Qt::gray);
    EXPECT_EQ(Looks::vector(*Looks::look(flat)).size(), values.size());

    EXPECT_FALSE(Looks::look(QImage()).has_value());
    // An empty vector or one of another length counts as 2 apart, the most that two unit vectors
    // can be, so looks that cannot be compared do not pass for alike.
    EXPECT_FLOAT_EQ(Looks::distance({}, values), 2.0f);
    EXPECT_FLOAT_EQ(Looks::distance({1.0f}, values), 2.0f);
}

TEST(PictureLooks, LookAlikePicturesAreNearAndOthersFar)
{
    const QImage beach = scene(QColor(120, 180, 240), QColor(230, 210, 150), QColor(250, 120, 40), 40);
    // The same view again: recompressed, smaller, a little brighter, the ball moved a little.
    EXPECT_LT(distance(beach, recompressed(beach, 60)), 0.08f);
    EXPECT_LT(distance(beach, beach.scaled(160, 120)), 0.08f);
    EXPECT_LT(distance(beach, scene(QColor(130, 190, 250), QColor(235, 215, 160), QColor(250, 120, 40), 60)), 0.35f);
    // Another place altogether.
    EXPECT_GT(distance(beach, scene(QColor(30, 30, 40), QColor(40, 90, 40), QColor(200, 200, 200), 200)), 0.35f);
    EXPECT_GT(distance(beach, scene(QColor(250, 250, 250), QColor(20, 20, 20), QColor(0, 0, 200), 150)), 0.35f);
}
