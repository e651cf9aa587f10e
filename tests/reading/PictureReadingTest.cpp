/*
 * Checks how a picture's metadata, file name and text decide its kind, date, camera and position.
 * The first tests feed plain values to single Analyzer rules; the later ones save real files in a
 * temporary folder and send them through Analyzer::analyse, where the same rules meet. Analyzer
 * remembers for the whole process that accurate text recognition has failed, so the tests that
 * read pictures reset its flags first. The last test brings about that failure on purpose and
 * clears it again at the end.
 */
#include "platform/PictureMetadata.h"
#include "reading/Analyzer.h"

#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using Kind = DariVado::Kind;

// Knows only what a folder listing could tell: the kind comes from the path and both dates are
// empty. A kind or date that differs after analysis was therefore found by the analysis.
DariVado record(const QString& path)
{
    return DariVado(path, DariVado::kindOf(path), QFileInfo(path).size(), std::nullopt, std::nullopt);
}

// A name or a metadata mark is enough by itself, even when a camera make is present. Otherwise the
// picture must be a PNG without a make, and the number of text lines decides: 6 without a date, 3
// with one. The cases sit on both sides of each limit, so 5 and 2 lines fail, and a JPEG fails
// even with 40.
TEST(PictureReading, ScreenshotRule)
{
    const std::optional<QString> noMake;
    const std::optional<QString> apple = QStringLiteral("Apple");
    const struct {
        const char* name;
        bool metadata;
        std::optional<QString> make;
        bool dated;
        bool png;
        int lines;
        bool screenshot;
    } cases[] {
        {"a.png", false, noMake, false, true, 6, true},
        {"a.png", false, noMake, false, true, 5, false},
        {"a.png", false, noMake, true, true, 3, true},
        {"a.png", false, noMake, true, true, 2, false},
        {"a.jpg", false, noMake, false, false, 40, false},
        {"a.png", false, apple, false, true, 40, false},
        {"My BildSchirmFoto.jpg", false, apple, true, false, 0, true},
        {"Capture d\u2019\u00e9cran 1.jpg", false, noMake, false, false, 0, true},
        {"a.jpg", true, apple, true, false, 0, true},
    };
    // The name and line count go into the message because the loop runs many cases through one
    // expectation.
    for (const auto& c : cases)
        EXPECT_EQ(Analyzer::isScreenshot(QString::fromUtf8(c.name), c.metadata, c.make, c.dated, c.png, c.lines), c.screenshot)
            << c.name << " lines " << c.lines;
}

TEST(PictureReading, MetadataFillsDateCameraAndSignedPosition)
{
    const QDateTime earlier = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    // Starts each time from a fresh record that already has a date and a make. That lets the
    // checks tell a field that was left alone (still the old value) from one that was emptied.
    auto read = [&](const PictureMetadata::Properties& properties) {
        DariVado file(QStringLiteral("/x/a.jpg"), Kind::image, 1, std::nullopt, std::nullopt);
        file.editFindings().photoDate = earlier;
        file.editFindings().cameraMake = QStringLiteral("Old");
        Analyzer::readMetadata(properties, file);
        return file;
    };
    // These properties are changed step by step below, and each read sees all the changes made so
    // far. Moving a step changes what the later checks test.
    PictureMetadata::Properties p;
    p.exif = QVariantMap {{QStringLiteral("DateTimeOriginal"), QStringLiteral("2025:06:12 10:30:00")}};
    p.tiff = QVariantMap {{QStringLiteral("Make"), QStringLiteral("Apple")}, {QStringLiteral("DateTime"), QStringLiteral("2001:01:01 00:00:00")}};
    p.gps = QVariantMap {{QStringLiteral("Latitude"), 33.5}, {QStringLiteral("LatitudeRef"), QStringLiteral("S")},
                         {QStringLiteral("Longitude"), 70.25}, {QStringLiteral("LongitudeRef"), QStringLiteral("W")}};
    DariVado file = read(p);
    // Both dates are present and differ, so this also shows that the capture date goes before the
    // TIFF date.
    EXPECT_EQ(file.findings().photoDate, Analyzer::exifDate(QStringLiteral("2025:06:12 10:30:00")));
    EXPECT_EQ(file.findings().cameraMake, QStringLiteral("Apple"));
    // The stored numbers have no sign; S and W make them negative, so 33.5 S becomes -33.5 and
    // 70.25 W becomes -70.25.
    EXPECT_EQ(file.findings().latitude, -33.5);
    EXPECT_EQ(file.findings().longitude, -70.25);

    // Lower-case references are not hemispheres.
    p.gps->insert(QStringLiteral("LatitudeRef"), QStringLiteral("s"));
    p.gps->insert(QStringLiteral("LongitudeRef"), QStringLiteral("w"));
    EXPECT_EQ(read(p).findings().latitude, 33.5);
    EXPECT_EQ(read(p).findings().longitude, 70.25);

    // An unusable capture date empties the date even when the TIFF date is good.
    p.exif->insert(QStringLiteral("DateTimeOriginal"), QStringLiteral("June 12"));
    EXPECT_EQ(read(p).findings().photoDate, std::nullopt);
    // No capture date at all: the TIFF date.
    p.exif->remove(QStringLiteral("DateTimeOriginal"));
    EXPECT_EQ(read(p).findings().photoDate, Analyzer::exifDate(QStringLiteral("2001:01:01 00:00:00")));
    // A date that is no text leaves the old one; an empty make clears the camera.
    p.tiff->insert(QStringLiteral("DateTime"), 5.0);
    p.tiff->insert(QStringLiteral("Make"), QString());
    EXPECT_EQ(read(p).findings().photoDate, earlier);
    EXPECT_EQ(read(p).findings().cameraMake, std::nullopt);
    // Only one coordinate: the position stays as it was.
    p.gps->remove(QStringLiteral("Longitude"));
    // The fresh record had no position, so an empty latitude here shows that the one coordinate
    // still present, 33.5, was not taken over alone.
    EXPECT_EQ(read(p).findings().latitude, std::nullopt);

    // Month 13 gives no date at all; it is not carried over into the next year.
    EXPECT_EQ(Analyzer::exifDate(QStringLiteral("2025:13:40 10:30:00")), std::nullopt);
    EXPECT_EQ(Analyzer::exifDate(QStringLiteral("2025:06:12 10:30:00"))->timeSpec(), Qt::UTC);
}

// Real pictures with camera data written by exiv2; their thumbnails hold no text.
TEST(PictureReading, KindsFromRealFiles)
{
    Analyzer::resetVisionFlags();
    QTemporaryDir dir;
    // Saves a picture under the given name, adds the metadata and returns the analysed record. The
    // name matters twice: its ending picks the file format, and its words can make the picture a
    // screenshot.
    auto picture = [&](const QString& name, const PictureMetadata::Properties& properties) {
        QImage image(160, 120, QImage::Format_RGB32);
        // A soft colour gradient: red runs from 90 to 169 and blue from 60 to 119, with no edges
        // that could be read as letters.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                image.setPixel(x, y, qRgb(90 + x / 2, 140, 60 + y / 2));
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        // The writer is left out when there is nothing to write, so the plain pictures stay
        // exactly as Qt saved them.
        if (properties.exif || properties.tiff || properties.gps) {
            EXPECT_TRUE(PictureMetadata::write(path, properties));
        }
        return Analyzer::analyse(record(path));
    };
    PictureMetadata::Properties none;
    PictureMetadata::Properties comment;
    comment.exif = QVariantMap {{QStringLiteral("UserComment"), QStringLiteral("Made with a ScreenShot tool")}};
    PictureMetadata::Properties gpsOnly;
    gpsOnly.gps = QVariantMap {{QStringLiteral("Latitude"), 10.0}, {QStringLiteral("LatitudeRef"), QStringLiteral("N")},
                               {QStringLiteral("Longitude"), 20.0}, {QStringLiteral("LongitudeRef"), QStringLiteral("E")}};
    PictureMetadata::Properties dated;
    dated.exif = QVariantMap {{QStringLiteral("DateTimeOriginal"), QStringLiteral("2024:05:06 07:08:09")}};

    // The word is found inside a longer comment and in mixed case. With no text in the picture to
    // sort it by, the screenshot lands in the group for others.
    const DariVado byComment = picture(QStringLiteral("comment.jpg"), comment);
    EXPECT_EQ(byComment.kind, Kind::screenshot);
    EXPECT_EQ(byComment.findings().screenshotGroup, DariVado::ScreenshotGroup::other);
    EXPECT_EQ(picture(QStringLiteral("place.jpg"), gpsOnly).kind, Kind::photo);
    EXPECT_EQ(picture(QStringLiteral("plain.jpg"), none).kind, Kind::image);
    // The same capture date makes the JPEG a photo but leaves the PNG an image, so the date alone
    // does not decide.
    EXPECT_EQ(picture(QStringLiteral("dated.jpg"), dated).kind, Kind::photo);
    EXPECT_EQ(picture(QStringLiteral("dated.png"), dated).kind, Kind::image);
    const DariVado named = picture(QStringLiteral("Screenshot 2025-01-01.jpg"), none);
    EXPECT_EQ(named.kind, Kind::screenshot);
    EXPECT_TRUE(named.findings().labels.isEmpty());

    const DariVado plain = picture(QStringLiteral("again.jpg"), none);
    EXPECT_TRUE(plain.analysed);
    EXPECT_TRUE(plain.findings().dHash.has_value());
    EXPECT_TRUE(plain.findings().text.isEmpty());

    // Not a picture at all: no metadata, no thumbnail, the listed kind stays.
    const QString junk = dir.filePath(QStringLiteral("junk.jpg"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, '\x7f'));
    file.close();
    const DariVado unread = Analyzer::analyse(record(junk));
    EXPECT_TRUE(unread.analysed);
    EXPECT_EQ(unread.kind, Kind::image);
    EXPECT_EQ(unread.findings().dHash, std::nullopt);
}

TEST(PictureReading, ScreenshotDatesFromToolNames)
{
    // Tools write the local wall-clock time into the name, while the expected dates are in UTC.
    // Converting through the system time zone keeps the test independent of where it runs.
    const auto local = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::systemTimeZone()).toUTC();
    };
    // Covers the separators in use, names in three languages, and a date without a time, which
    // counts as midnight. Digits that form no real date give none.
    const std::pair<const char*, std::optional<QDateTime>> cases[] = {
        {"Screenshot from 2025-10-02 14-03-11.png", local(2025, 10, 2, 14, 3, 11)},
        {"Screenshot From 2025-10-02 14-03-11.png", local(2025, 10, 2, 14, 3, 11)},
        {"Screenshot_20251002_140311.png", local(2025, 10, 2, 14, 3, 11)},
        {"Screenshot_2025-10-02_14-03-11.png", local(2025, 10, 2, 14, 3, 11)},
        {"Capture d\u2019\u00e9cran du 2025-10-02 14-03-11.png", local(2025, 10, 2, 14, 3, 11)},
        {"Bildschirmfoto vom 2025-10-02 14-03-11.png", local(2025, 10, 2, 14, 3, 11)},
        {"flameshot 2025-10-02.png", local(2025, 10, 2, 0, 0, 0)},
        {"Screenshot_20251302_140311.png", std::nullopt}, // no thirteenth month
        {"Screenshot 12345678901.png", std::nullopt},
        {"Screenshot.png", std::nullopt},
    };
    for (const auto& [name, date] : cases)
        EXPECT_EQ(Analyzer::nameDate(QString::fromUtf8(name)), date) << name;
}

// Real PNGs as Linux tools save them: a mark in the "Software" text chunk, or
// only the tool's file name; the copies' file times are today.
TEST(PictureReading, LinuxScreenshotsByMarkAndByName)
{
    Analyzer::resetVisionFlags();
    QTemporaryDir dir;
    const QImage scene = QImage(QStringLiteral("/usr/share/doc/libdlib19.1/examples/faces/dogs.jpg")).scaledToWidth(320);
    ASSERT_FALSE(scene.isNull());
    // The text has to be set on the image before saving, because Qt writes it into the PNG
    // together with the pixels. An empty string leaves the chunk out, so only the name can speak
    // for the file.
    auto save = [&](const QString& name, const QString& software) {
        QImage image = scene;
        if (!software.isEmpty())
            image.setText(QStringLiteral("Software"), software);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    };
    // The same file is overwritten on each round, so only the mark differs. A version number after
    // the tool's name, as in the Shutter entry, must not hide it.
    for (const char* tool : {"gnome-screenshot", "Spectacle", "flameshot", "Shutter 0.99.2", "xfce4-screenshooter"}) {
        const QString path = save(QStringLiteral("capture.png"), QString::fromLatin1(tool));
        EXPECT_TRUE(Analyzer::spotlightSaysScreenshot(path)) << tool;
        EXPECT_EQ(Analyzer::analyse(record(path)).kind, Kind::screenshot) << tool;
    }
    // Editors and cameras write the chunk too.
    for (const char* other : {"GIMP 2.10.34", "Adobe ImageReady", "ShutterSpeedPro"}) {
        const QString path = save(QStringLiteral("picture.png"), QString::fromLatin1(other));
        EXPECT_FALSE(Analyzer::spotlightSaysScreenshot(path)) << other;
        EXPECT_EQ(Analyzer::analyse(record(path)).kind, Kind::image) << other;
    }
    EXPECT_FALSE(Analyzer::spotlightSaysScreenshot(dir.filePath(QStringLiteral("missing.png"))));

    for (const char* name : {"Screenshot from 2025-10-02 14-03-11.png", "Screenshot_20251002_140311.png",
             "Bildschirmfoto vom 2025-10-02 14-03-11.png"}) {
        const QString path = save(QString::fromUtf8(name), {});
        const QDateTime copied = QFileInfo(path).lastModified().toUTC();
        // The copy's own time goes in for both dates, so bestDate has to prefer the date from the
        // name over the file times.
        const DariVado read = Analyzer::analyse(DariVado(path, Kind::image, QFileInfo(path).size(), copied, copied));
        EXPECT_EQ(read.kind, Kind::screenshot) << name;
        EXPECT_EQ(read.findings().photoDate, Analyzer::nameDate(QString::fromUtf8(name))) << name;
        ASSERT_TRUE(read.bestDate()) << name;
        EXPECT_EQ(read.bestDate()->date().year(), 2025) << name;
    }
}

// An accurate engine that cannot start, so the run falls back to the fast level.
class FailingText : public TextRecognitionRequest {
public:
    // Returning false alone says that the request gave no result; engineFailed adds that the
    // engine itself was the cause. The test below expects accurateTextFailed to be set after such
    // a run.
    bool perform(const QImage&) override
    {
        engineFailed = true;
        return false;
    }
    // A blank copy must fail in the same way, or a second try with it would hide the failure.
    std::shared_ptr<VisionRequest> makeBlank() const override { return std::make_shared<FailingText>(); }
};

TEST(PictureReading, AfterAFallbackWordsAreReadFromTheLargerPicture)
{
    Analyzer::resetVisionFlags();
    // Letters 40 pixels high in the large picture shrink by eight to about 5 in the small one.
    // Finding the word therefore depends on the larger picture being used.
    QImage larger(1600, 400, QImage::Format_RGB32);
    larger.fill(Qt::white);
    {
        QPainter p(&larger);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(40);
        p.setFont(font);
        p.drawText(60, 200, QStringLiteral("Harbour lights at dusk"));
    }
    const QImage small = larger.scaled(200, 50, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    int asked = 0;
    auto make = [&]() -> std::optional<QImage> {
        ++asked;
        return larger;
    };
    // Only the count matters here: no failure is on record yet, so the callback must not run. What
    // was read from the small picture is ignored.
    Analyzer::readWords(small, false, make);
    EXPECT_EQ(asked, 0) << "the larger picture is made only after a fallback";

    // Puts the failure on record for the process, which changes what the same readWords call does
    // next.
    Analyzer::runVision(std::make_shared<FailingText>(), small);
    ASSERT_TRUE(Analyzer::accurateTextFailed());
    const QString words = Analyzer::readWords(small, false, make).join(QLatin1Char(' '));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(words.contains(QStringLiteral("Harbour"))) << qPrintable(words);
    // The flags outlive this test, so the made-up failure is cleared for whatever runs after it.
    Analyzer::resetVisionFlags();
}

} // namespace
