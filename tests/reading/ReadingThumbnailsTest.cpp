/*
 * Checks how the reading code turns picture files into bounded, upright thumbnails, how it hashes
 * their look, and how it tells big readings in advance. Each test draws its pictures in memory,
 * saves them into the fixture's temporary folder and hands the path to Analyzer, so real encoders
 * and decoders take part. Damaged files are made by rewriting or cutting the bytes of good ones.
 * Files must be closed or flushed before Analyzer reads them by path.
 */
#include "platform/HeifPicture.h"
#include "platform/PictureMetadata.h"
#include "reading/Analyzer.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {


// GoogleTest builds a new fixture for each test, so file names may repeat between tests. The
// folder goes, with its contents, when the fixture is destroyed.
class ReadingThumbnailsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(ReadingThumbnailsTest, HashBitsFollowBrightnessAlongEachRow)
{
    QImage flat(90, 80, QImage::Format_RGB32);
    flat.fill(QColor(120, 60, 200));
    EXPECT_EQ(Analyzer::differenceHash(flat), std::nullopt) << "a flat colour carries no look";

    // Brightness falls by 2 per column, from 255 at x = 0 to 77 at x = 89. It stays above zero, so
    // no channel wraps round and breaks the slope.
    QImage falling(90, 80, QImage::Format_RGB32);
    for (int x = 0; x < 90; ++x)
        for (int y = 0; y < 80; ++y)
            falling.setPixel(x, y, qRgb(255 - x * 2, 255 - x * 2, 255 - x * 2));
    // A bit is set where the picture gets darker towards the right, so a slope across the whole
    // width sets all 64.
    EXPECT_EQ(Analyzer::differenceHash(falling), ~quint64(0));

    // Only the top row bright-to-dark: the top eight bits are set, the rest clear.
    QImage topRow(90, 80, QImage::Format_RGB32);
    // Black rows have no slope and leave their bits clear. Ten pixel rows out of 80 are one eighth
    // of the height, which is one of the hash's eight rows.
    topRow.fill(Qt::black);
    for (int x = 0; x < 90; ++x)
        for (int y = 0; y < 10; ++y)
            topRow.setPixel(x, y, qRgb(255 - x * 2, 255 - x * 2, 255 - x * 2));
    // The top row of the picture lands in the highest byte of the hash.
    EXPECT_EQ(Analyzer::differenceHash(topRow), quint64(0xFF) << 56);

    EXPECT_EQ(Analyzer::differenceHash(QImage()), std::nullopt);
}

TEST_F(ReadingThumbnailsTest, ThumbnailsAreBoundedAndUpright)
{
    QImage wide(3000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    ASSERT_TRUE(wide.save(path(QStringLiteral("wide.jpg")), "JPEG"));
    const auto thumb = Analyzer::thumbnail(path(QStringLiteral("wide.jpg")), 1400);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width(), 1400);
    // 1000 * 1400 / 3000 is 466.7, so the tolerance of 1 allows rounding either way.
    EXPECT_NEAR(thumb->height(), 467, 1);
    EXPECT_EQ(Analyzer::thumbnail(path(QStringLiteral("wide.jpg")), 5000)->size(), QSize(3000, 1000)) << "never enlarged";

    // Stored on its side with "rotate 90 clockwise" in its EXIF: left half white.
    QImage sideways(200, 100, QImage::Format_RGB32);
    sideways.fill(Qt::black);
    // The painter is a temporary that ends with this statement, so the drawing is finished before
    // the picture is saved.
    QPainter(&sideways).fillRect(0, 0, 100, 100, Qt::white);
    ASSERT_TRUE(sideways.save(path(QStringLiteral("turned.jpg")), "JPEG", 95));
    PictureMetadata::Properties orientation;
    orientation.tiff = QVariantMap {{QStringLiteral("Orientation"), 6}};
    // The tag is written into the file that save() has just made, so the order of the two matters.
    ASSERT_TRUE(PictureMetadata::write(path(QStringLiteral("turned.jpg")), orientation));
    const auto upright = Analyzer::thumbnail(path(QStringLiteral("turned.jpg")), 1400);
    ASSERT_TRUE(upright);
    // A quarter turn swaps the sides, and the stored left edge becomes the top. White then fills
    // rows 0 to 99, and the samples at rows 20 and 180 stay far from the seam, where JPEG blurs.
    EXPECT_EQ(upright->size(), QSize(100, 200));
    EXPECT_GT(qGray(upright->pixel(50, 20)), 200) << "the white half is on top once turned";
    EXPECT_LT(qGray(upright->pixel(50, 180)), 50);
}

TEST_F(ReadingThumbnailsTest, HeicPicturesAreReadThroughTheirOwnDecoder)
{
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(150, 0, 150, 200, Qt::black);
    if (!HeifPicture::write(picture, path(QStringLiteral("photo.heic"))))
        GTEST_SKIP() << "no HEVC encoder for the fixture";
    // Halving 300x200 gives 150x100 and moves the seam from column 150 to 75, well between the
    // samples at 20 and 130.
    const auto thumb = Analyzer::thumbnail(path(QStringLiteral("photo.heic")), 150);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width(), 150);
    EXPECT_NEAR(thumb->height(), 100, 1);
    EXPECT_GT(qGray(thumb->pixel(20, 50)), 200);
    EXPECT_LT(qGray(thumb->pixel(130, 50)), 50);

    QFile whole(path(QStringLiteral("photo.heic")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile cut(path(QStringLiteral("cut.heic")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The start of the file stays as it was and only the tail is missing, so the decoder gets past
    // the beginning before the data runs out.
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();
    Analyzer::thumbnail(path(QStringLiteral("cut.heic")), 150); // any answer, no crash
}

TEST_F(ReadingThumbnailsTest, HostilePicturesGiveWhatCanBeReadAndNeverHang)
{
    // 60,000 pixels wide: read bounded to 1400.
    QImage strip(60000, 2, QImage::Format_Grayscale8);
    for (int x = 0; x < strip.width(); ++x) {
        // The product peaks at 59,999 * 255, about 15.3 million, which fits an int. The level
        // climbs from 0 to 254.
        const int level = x * 255 / strip.width();
        for (int y = 0; y < 2; ++y)
            strip.setPixel(x, y, qRgb(level, level, level));
    }
    ASSERT_TRUE(strip.save(path(QStringLiteral("strip.png")), "PNG"));
    const auto thumb = Analyzer::thumbnail(path(QStringLiteral("strip.png")), 1400);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width(), 1400);
    // Scaled in proportion, the height would be 2 * 1400 / 60000, about 0.05, so it has to be held
    // at one row or the thumbnail would be empty.
    EXPECT_GE(thumb->height(), 1);
    // This asks only whether there is a hash. A hash whose value is 0 would pass too, unlike the
    // missing one a flat picture gives.
    EXPECT_TRUE(Analyzer::differenceHash(*thumb));

    // Far too many pixels to decode: refused rather than allocated.
    QImage square(2, 2, QImage::Format_Grayscale8);
    square.fill(0);
    ASSERT_TRUE(square.save(path(QStringLiteral("small.png")), "PNG"));
    QByteArray png;
    {
        QFile file(path(QStringLiteral("small.png")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        png = file.readAll();
    }
    // Width and height of the header set to 60,000 (the checksum no longer matches; decoders must cope).
    const char big[] = {0, 0, char(0xEA), 0x60};
    // A PNG starts with an 8-byte signature, then the header chunk's 4-byte length and 4-byte
    // type, so the width sits at byte 16 and the height at 20. Both are big-endian, and 0xEA60 is
    // 60,000. The length of 4 must be passed, as the first byte is zero and would end a C string.
    png.replace(16, 4, QByteArray(big, 4));
    png.replace(20, 4, QByteArray(big, 4));
    QFile huge(path(QStringLiteral("huge.png")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write(png);
    huge.close();
    Analyzer::thumbnail(path(QStringLiteral("huge.png")), 1400); // any answer, no crash

    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    ASSERT_TRUE(photo.save(path(QStringLiteral("whole.jpg")), "JPEG"));
    QFile whole(path(QStringLiteral("whole.jpg")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile cut(path(QStringLiteral("truncated.jpg")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() / 3));
    cut.close();
    // The result is left unchecked, because a decoder may give the part it could read or nothing
    // at all.
    Analyzer::thumbnail(path(QStringLiteral("truncated.jpg")), 1400);

    QFile junk(path(QStringLiteral("junk.jpg")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(5000, 'x'));
    junk.close();
    // Unreadable bytes, a missing file and a folder all end the same way, with no thumbnail rather
    // than an error.
    EXPECT_EQ(Analyzer::thumbnail(path(QStringLiteral("junk.jpg")), 1400), std::nullopt);
    EXPECT_EQ(Analyzer::thumbnail(path(QStringLiteral("missing.jpg")), 1400), std::nullopt);
    EXPECT_EQ(Analyzer::thumbnail(dir.path(), 1400), std::nullopt);
}

} // namespace

// Which readings may hold a hundred megabytes, told from the picture file's head alone.
TEST_F(ReadingThumbnailsTest, BigReadingsAreToldFromThePictureSize)
{
    struct Case {
        const char* name;
        QSize pixels; // none: the file holds these bytes instead
        DariVado::Kind kind;
        bool big;
    };
    // The sizes sit on both sides of the limit: 47 pixels on the long side is not big, 48 is. The
    // last three share the same unreadable bytes, so there the kind decides: photo and video count
    // as big, text does not.
    const Case cases[] = {
        {"icon.png", {32, 32}, DariVado::Kind::image, false},
        {"edge.png", {47, 20}, DariVado::Kind::image, false},
        {"face.jpg", {48, 30}, DariVado::Kind::photo, true},
        {"tall.png", {300, 1600}, DariVado::Kind::screenshot, true},
        {"broken.jpg", {}, DariVado::Kind::photo, true},
        {"notes.txt", {}, DariVado::Kind::text, false},
        {"clip.mp4", {}, DariVado::Kind::video, true},
    };
    for (const Case& each : cases) {
        const QString file = path(QLatin1String(each.name));
        // A default QSize is -1 by -1 and so not valid, which sends the cases without pixels to
        // the other branch.
        if (each.pixels.isValid()) {
            QImage picture(each.pixels, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            ASSERT_TRUE(picture.save(file)) << each.name;
        } else {
            // The file object closes at the end of this block, so the bytes are on disk before the
            // size is taken below.
            QFile bytes(file);
            ASSERT_TRUE(bytes.open(QIODevice::WriteOnly) && bytes.write("not a picture") > 0);
        }
        const DariVado record(file, each.kind, QFileInfo(file).size(), std::nullopt, std::nullopt);
        EXPECT_EQ(Analyzer::readsBig(record), each.big) << each.name;
    }
    // No picture is written under this name, so the answer cannot come from pixels on disk.
    DariVado inTheCloud(path(QStringLiteral("far.jpg")), DariVado::Kind::photo, 10, std::nullopt, std::nullopt);
    inTheCloud.isCloudOnly = true;
    EXPECT_TRUE(Analyzer::readsBig(inTheCloud)) << "a cloud picture is read from a large preview and never opened";
}
