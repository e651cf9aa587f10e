/*
 * Follows a single record through Analyzer, first for the web address a download came from, then
 * for files that exist only in the cloud. Cloud records carry a path that is not on the disk, so
 * their content can come only from a preview function that notes each request and returns a drawn
 * picture or nothing. The kind of the record decides whether a preview is asked for and how much
 * is taken from it.
 */
#include "core/AppConfig.h"
#include "platform/ExtendedAttributes.h"
#include "reading/Analyzer.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Kind = DariVado::Kind;

DariVado record(const QString& path, Kind kind)
{
    return DariVado(path, kind, 10, std::nullopt, std::nullopt);
}

// Draws one phrase per line in type large enough to be recognised, with baselines 70 pixels apart:
// six lines end at 450 of 900. There are six phrases, so a higher count would read past the array.
QImage lines(int count)
{
    QImage image(1400, 900, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(30);
    p.setFont(font);
    p.setPen(Qt::black);
    const char* const words[] {"Quarterly budget review", "Travel plans for spring", "Library opening hours",
                               "Garden party invitations", "Weekly running schedule", "Kitchen renovation notes"};
    for (int i = 0; i < count; ++i)
        p.drawText(80, 100 + 70 * i, QLatin1String(words[i]));
    return image;
}

TEST(Dispatch, HostOfAnAddress)
{
    EXPECT_EQ(Analyzer::host(QStringLiteral("https://WWW.Example.CO.UK/path?q=1")), QStringLiteral("example.co.uk"));
    EXPECT_EQ(Analyzer::host(QStringLiteral("http://docs.example.com")), QStringLiteral("docs.example.com"));
    EXPECT_EQ(Analyzer::host(QStringLiteral("mailto:someone")), std::nullopt);
    EXPECT_EQ(Analyzer::host(QStringLiteral("not an address")), std::nullopt);
    EXPECT_EQ(Analyzer::host(std::nullopt), std::nullopt);
}

TEST(Dispatch, DownloadSourceIsTheLastWebAddressBrowsersRecorded)
{
    // The folder is made under the home folder because a temporary file system may refuse user
    // attributes.
    QTemporaryDir dir(QDir::homePath() + QStringLiteral("/xattr-XXXXXX"));
    const QString file = dir.filePath(QStringLiteral("Setup.zip"));
    ASSERT_TRUE(TestSupport::writeFile(file, "PK"));
    if (!ExtendedAttributes::set(file, QStringLiteral("user.xdg.origin.url"), QStringLiteral("https://cdn.example.com/Setup.zip")))
        GTEST_SKIP() << "this file system keeps no extended attributes";

    DariVado archive = record(file, Kind::archive);
    // A value left from before shows that reading a local file replaces the source instead of
    // keeping it.
    archive.editFindings().source = QStringLiteral("stale");
    const DariVado read = Analyzer::analyse(archive);
    EXPECT_TRUE(read.analysed);
    EXPECT_EQ(read.findings().source, QStringLiteral("https://cdn.example.com/Setup.zip"));

    // With both attributes set the referrer wins. When it becomes "about:blank" it is no web
    // address and the origin is used again; once the origin is an ftp address too, neither counts
    // and there is no source.
    ASSERT_TRUE(ExtendedAttributes::set(file, QStringLiteral("user.xdg.referrer.url"), QStringLiteral("https://example.com/download")));
    EXPECT_EQ(Analyzer::downloadSource(file), QStringLiteral("https://example.com/download"));
    ASSERT_TRUE(ExtendedAttributes::set(file, QStringLiteral("user.xdg.referrer.url"), QStringLiteral("about:blank")));
    EXPECT_EQ(Analyzer::downloadSource(file), QStringLiteral("https://cdn.example.com/Setup.zip"));
    ASSERT_TRUE(ExtendedAttributes::set(file, QStringLiteral("user.xdg.origin.url"), QStringLiteral("ftp://old.example.com/x")));
    EXPECT_EQ(Analyzer::downloadSource(file), std::nullopt) << "no web address, no source";

    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    ASSERT_TRUE(TestSupport::writeFile(plain, "x"));
    DariVado untouched = record(plain, Kind::text);
    untouched.editFindings().source = QStringLiteral("stale");
    EXPECT_EQ(Analyzer::analyse(untouched).findings().source, std::nullopt);
}

class CloudReading : public ::testing::Test {
protected:
    std::vector<QString> asked;
    Analyzer::PreviewSource previews;
    // These flags belong to Analyzer and not to the fixture, so they would otherwise carry over
    // from one test to the next.
    void SetUp() override { Analyzer::resetVisionFlags(); }
    // Sets the preview function for the reads that follow and keeps its own copy of the picture;
    // nullopt stands for a preview that could not be had. The list of asked paths is not emptied,
    // so it counts over the whole test.
    void preview(std::optional<QImage> picture)
    {
        previews = [this, picture](const QString& path, int maxPixels) {
            asked.push_back(path);
            EXPECT_EQ(maxPixels, 1400);
            return picture;
        };
    }
    DariVado read(const DariVado& file) { return Analyzer::analyse(file, previews); }
    DariVado cloud(const QString& name, Kind kind)
    {
        DariVado file = record(QStringLiteral("/nowhere/") + name, kind);
        file.isCloudOnly = true;
        file.editFindings().source = QStringLiteral("https://kept.example.com");
        return file;
    }
};

TEST_F(CloudReading, KindsThatAreNotReadGetOnlyTheMark)
{
    preview(lines(6));
    for (Kind kind : {Kind::audio, Kind::code, Kind::archive, Kind::installer, Kind::font, Kind::other}) {
        const DariVado done = read(cloud(QStringLiteral("file.bin"), kind));
        EXPECT_TRUE(done.analysed);
        // The source known from the cloud is kept, unlike that of a local file, which is replaced
        // by what the disk says.
        EXPECT_EQ(done.findings().source, QStringLiteral("https://kept.example.com"));
        EXPECT_TRUE(done.findings().text.isEmpty());
    }
    EXPECT_TRUE(asked.empty());

    preview(std::nullopt);
    const DariVado pdf = read(cloud(QStringLiteral("report.pdf"), Kind::pdf));
    EXPECT_TRUE(pdf.analysed);
    EXPECT_TRUE(pdf.findings().text.isEmpty());
    // The six kinds above left the list empty, so the one request is for the PDF. It had no
    // picture to give, yet the file still counts as analysed.
    EXPECT_EQ(asked.size(), 1u);

    EXPECT_TRUE(Analyzer::analyse(cloud(QStringLiteral("photo.png"), Kind::image)).findings().text.isEmpty()) << "no cloud previews yet";
}

TEST_F(CloudReading, APngIsAScreenshotFromSixLinesWithoutADate)
{
    preview(lines(5));
    const DariVado five = read(cloud(QStringLiteral("notes.png"), Kind::image));
    // Makes sure that recognition found exactly five lines; otherwise the checks below would say
    // nothing about the limit between five and six.
    EXPECT_EQ(five.findings().text.toString().split(QLatin1Char('\n')).size(), 5) << qPrintable(five.findings().text.toString());
    EXPECT_EQ(five.kind, Kind::image);
    EXPECT_TRUE(five.findings().dHash.has_value());
    EXPECT_FALSE(five.findings().screenshotGroup.has_value());

    preview(lines(6));
    const DariVado six = read(cloud(QStringLiteral("notes.png"), Kind::image));
    EXPECT_EQ(six.kind, Kind::screenshot);
    EXPECT_EQ(six.findings().screenshotGroup, DariVado::ScreenshotGroup::other);
    EXPECT_TRUE(six.findings().text.toString().contains(QStringLiteral("Library opening hours"))) << qPrintable(six.findings().text.toString());

    // A document gets its recognised text only.
    const DariVado doc = read(cloud(QStringLiteral("scan.pdf"), Kind::pdf));
    // The same six-line picture does not turn a PDF into a screenshot: counting lines applies to
    // the image record only.
    EXPECT_EQ(doc.kind, Kind::pdf);
    EXPECT_FALSE(doc.findings().dHash.has_value());
    EXPECT_FALSE(doc.findings().text.isEmpty());
}

} // namespace
