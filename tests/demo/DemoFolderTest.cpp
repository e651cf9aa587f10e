/*
 * Makes the sample folder and reads it back with the program's own readers, so that writer and
 * readers are checked against each other. The fixture makes the folder "first" once, and the tests
 * share it. They must leave it unchanged, since some compare other folders with it entry by entry,
 * so whatever a test writes goes beside it or into a folder of its own. Reading takes a path
 * through record() to Analyzer::analyse, and the findings are then compared with what was drawn or
 * written.
 */
#include "demo/DemoFolder.h"
#include "platform/PictureMetadata.h"
#include "platform/ZipArchive.h"
#include "reading/Analyzer.h"
#include "reading/PlaceNamer.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// XOR leaves a 1 for each bit in which the two hashes differ, and the count of those is the
// distance: 1010 and 0011 give 1001, a distance of 2.
int distance(quint64 a, quint64 b) { return __builtin_popcountll(a ^ b); }

// Paths are relative to the root, so two folders in different places can be compared, and sorted,
// because the iterator promises no order. Hidden entries are included, as the sample folder has
// one.
QStringList entriesUnder(const QString& root)
{
    QStringList names;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(root).relativeFilePath(it.next());
    names.sort();
    return names;
}

// Makes the entry as it stands before reading: the kind comes from the path, size and time from
// the file system, and there are no findings yet.
DariVado record(const QString& path)
{
    const QFileInfo info(path);
    return DariVado(path, DariVado::kindOf(path), info.size(), std::nullopt, info.lastModified().toUTC());
}

// One sample folder for the whole suite: making it is cheap, reading it is not.
class DemoFolderTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so the folder has to be static to
    // outlive them. It is a pointer so that it is made and removed with the suite and not with the
    // program.
    static QTemporaryDir* dir;
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        DemoFolder::make(dir->filePath(QStringLiteral("first")));
    }
    static void TearDownTestSuite()
    {
        // Deleting the object also removes the directory and all it holds from the disk.
        delete dir;
        dir = nullptr;
    }
    static QString at(const QString& name) { return dir->filePath(QStringLiteral("first/") + name); }
};

QTemporaryDir* DemoFolderTest::dir = nullptr;

TEST_F(DemoFolderTest, MakingItTwiceGivesTheSameFolder)
{
    const QString second = dir->filePath(QStringLiteral("second"));
    DemoFolder::make(second);
    const QStringList names = entriesUnder(dir->filePath(QStringLiteral("first")));
    EXPECT_EQ(names, entriesUnder(second));
    EXPECT_EQ(names.size(), 46); // 36 files and 10 folders
    for (const QString& name : names) {
        const QString a = at(name);
        if (QFileInfo(a).isDir() || name.endsWith(QLatin1String(".pdf")))
            continue; // PDFs carry their time of writing
        EXPECT_EQ(TestSupport::readFile(a), TestSupport::readFile(second + QLatin1Char('/') + name)) << qPrintable(name);
    }
    // The PDFs skipped above are compared by the text read from them, which leaves their time of
    // writing out of it.
    EXPECT_EQ(Analyzer::text(at(QStringLiteral("INV-1043.pdf")), DariVado::Kind::pdf),
              Analyzer::text(second + QStringLiteral("/INV-1043.pdf"), DariVado::Kind::pdf));

    // The 54 bytes of lighthouse-roadmap.md can be checked against the text that the reading test
    // expects: 20 for the heading, 2 line breaks, then twice 15 for an item and 1 for its line
    // break.
    const struct {
        const char* name;
        qint64 size;
    } sizes[] {{"lighthouse-roadmap.md", 54}, {"Lighthouse budget.csv", 34}, {"Shopping list.txt", 23}, {"Holiday playlist.mp3", 40000},
               {"Setup.dmg", 20000}, {"Old photos.zip", 22}, {"website/index.html", 11}, {".hidden-notes", 6},
               {"movie.mp4.crdownload", 1000}, {"Old stuff/notes.txt", 9}, {"Old stuff/Setup old.dmg", 2000}, {"Tool.app/Contents/Info.plist", 0}};
    for (const auto& s : sizes)
        EXPECT_EQ(QFileInfo(at(QLatin1String(s.name))).size(), s.size) << s.name;
}

TEST_F(DemoFolderTest, CopiesAndLookAlikes)
{
    EXPECT_EQ(TestSupport::readFile(at(QStringLiteral("INV-1043.pdf"))), TestSupport::readFile(at(QStringLiteral("INV-1043 (1).pdf"))));

    const auto big = Analyzer::thumbnail(at(QStringLiteral("IMG_2044.JPG")), 1400);
    const auto small = Analyzer::thumbnail(at(QStringLiteral("IMG_2044 small.jpg")), 1400);
    const auto other = Analyzer::thumbnail(at(QStringLiteral("IMG_2043.JPG")), 1400);
    ASSERT_TRUE(big && small && other);
    // 1400 is an upper limit for the longer side and not a target. Both pictures are smaller, so
    // they keep their own sizes, and the hashes below are taken from different resolutions.
    EXPECT_EQ(big->size(), QSize(1200, 900));
    EXPECT_EQ(small->size(), QSize(800, 600));
    const quint64 bigHash = *Analyzer::differenceHash(*big);
    EXPECT_EQ(Analyzer::differenceHash(*Analyzer::thumbnail(at(QStringLiteral("IMG_2044.JPG")), 1400)), bigHash) << "stable";
    // The hashes have 64 bits. Up to 6 differing bits count as the same picture here and more than
    // 10 as another one, with a gap between the two limits so that neither check rests on a single
    // bit.
    EXPECT_LE(distance(bigHash, *Analyzer::differenceHash(*small)), 6) << "a look-alike is close";
    EXPECT_GT(distance(bigHash, *Analyzer::differenceHash(*other)), 10) << "another scene is not";
    // The first argument chooses the scene: another number gives other pixels, and the same number
    // gives the same ones each time.
    EXPECT_NE(DemoFolder::drawPhoto(3, 120, 90), DemoFolder::drawPhoto(4, 120, 90));
    EXPECT_EQ(DemoFolder::drawPhoto(3, 120, 90), DemoFolder::drawPhoto(3, 120, 90));
}

TEST_F(DemoFolderTest, PhotosCarryCameraDataWithHemisphereSigns)
{
    const auto london = PictureMetadata::read(at(QStringLiteral("IMG_3110.JPG")));
    ASSERT_TRUE(london && london->gps && london->exif && london->tiff);
    EXPECT_EQ(london->gps->value(QStringLiteral("LongitudeRef")).toString(), QStringLiteral("W"));
    // The file holds the longitude without a sign, and "W" carries the direction. Coordinates are
    // stored as fractions, hence the small tolerance.
    EXPECT_NEAR(london->gps->value(QStringLiteral("Longitude")).toDouble(), 0.128, 1e-6);
    EXPECT_EQ(london->gps->value(QStringLiteral("LatitudeRef")).toString(), QStringLiteral("N"));
    EXPECT_EQ(london->exif->value(QStringLiteral("DateTimeOriginal")).toString(), QStringLiteral("2025:10:04 09:15:00"));
    EXPECT_EQ(london->tiff->value(QStringLiteral("Model")).toString(), QStringLiteral("iPhone"));

    // A position south of the equator is written positive with its "S".
    const QString south = dir->filePath(QStringLiteral("south.jpg"));
    DemoFolder::writeJPEG(DemoFolder::drawPhoto(5, 64, 48), south, QStringLiteral("2024:01:02 03:04:05"), DemoFolder::Position {-33.8688, 151.2093},
                          QStringLiteral("Canon"));
    const auto sydney = PictureMetadata::read(south);
    ASSERT_TRUE(sydney && sydney->gps);
    EXPECT_EQ(sydney->gps->value(QStringLiteral("LatitudeRef")).toString(), QStringLiteral("S"));
    EXPECT_NEAR(sydney->gps->value(QStringLiteral("Latitude")).toDouble(), 33.8688, 1e-6);
    DariVado file = record(south);
    Analyzer::readMetadata(*sydney, file);
    // Reading puts the sign back: 33.8688 with "S" becomes -33.8688, while the eastern longitude
    // stays positive.
    EXPECT_NEAR(*file.findings().latitude, -33.8688, 1e-6);
    EXPECT_NEAR(*file.findings().longitude, 151.2093, 1e-6);
    EXPECT_EQ(file.findings().cameraMake, QStringLiteral("Canon"));
}

TEST_F(DemoFolderTest, DocumentsReadBackAsWritten)
{
    EXPECT_EQ(Analyzer::text(at(QStringLiteral("Meeting notes.docx")), DariVado::Kind::document),
              QStringLiteral("Meeting notes\n\nWe agreed to move the launch to May and hire a designer."));
    // Cell strings come back joined by single spaces, whereas the paragraphs of the document above
    // are separated by an empty line.
    EXPECT_EQ(Analyzer::text(at(QStringLiteral("Quarter figures.xlsx")), DariVado::Kind::spreadsheet), QStringLiteral("Quarter Revenue Costs"));
    // The folder "xl/" is an entry of its own, and the comparison includes the order of the
    // entries.
    EXPECT_EQ(ZipArchive::names(at(QStringLiteral("Quarter figures.xlsx"))),
              (QStringList {QStringLiteral("[Content_Types].xml"), QStringLiteral("xl/"), QStringLiteral("xl/sharedStrings.xml")}));
    const QString pdf = Analyzer::text(at(QStringLiteral("INV-1043.pdf")), DariVado::Kind::pdf);
    EXPECT_TRUE(pdf.contains(QStringLiteral("Invoice number INV-1043"))) << qPrintable(pdf);
    EXPECT_TRUE(pdf.contains(QStringLiteral("Amount due £420.00"))) << qPrintable(pdf);

    const QString empty = dir->filePath(QStringLiteral("empty.xlsx"));
    // An empty list still has to give a complete string table, with an sst element that holds
    // nothing.
    DemoFolder::writeXLSX({}, empty);
    EXPECT_EQ(ZipArchive::read(empty, [](const QString& name) { return name == QLatin1String("xl/sharedStrings.xml"); }, 1000),
              QByteArray("<?xml version=\"1.0\"?><sst></sst>"));
    // A string that would break the markup is kept as text.
    const QString odd = dir->filePath(QStringLiteral("odd.xlsx"));
    DemoFolder::writeXLSX({QStringLiteral("R&D <costs>")}, odd);
    // The entities come back undecoded, which shows that the writer escaped the signs. Left raw,
    // "<costs>" would have read as a tag.
    EXPECT_EQ(Analyzer::officeText(odd, {QStringLiteral("xl/sharedStrings.xml")}), QStringLiteral("R&amp;D &lt;costs&gt;"));
}

TEST_F(DemoFolderTest, EmptyLinesKeepTheirStep)
{
    const QImage gap = DemoFolder::drawWords({QStringLiteral("Top"), QString(), QStringLiteral("Third")});
    ASSERT_EQ(gap.size(), QSize(1600, 1000));
    auto inkIn = [&gap](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 80; x < 400; ++x)
                if (qGray(gap.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkIn(70, 110));   // line 0, baseline at 100
    EXPECT_FALSE(inkIn(130, 170)); // line 1 is empty
    EXPECT_TRUE(inkIn(195, 235));  // line 2, baseline at 224
}

TEST_F(DemoFolderTest, SamplePlacesAreKnownWithoutALookup)
{
    // With lookups off, an answer can come only from what rememberPlaces stored. The switch is
    // shared by all namers, so it is turned on again at the end.
    PlaceNamer::setEnabled(false);
    QTemporaryDir support;
    // The namer gets a temporary support folder, so the person's own one is not used.
    PlaceNamer namer(SupportFolder {support.path(), false});
    DemoFolder::rememberPlaces(namer);
    const auto barcelona = namer.place(41.39, 2.16);
    ASSERT_TRUE(barcelona);
    EXPECT_EQ(barcelona->city, QStringLiteral("Barcelona"));
    EXPECT_EQ(barcelona->countryCode, QStringLiteral("ES"));
    const auto london = namer.place(51.507, -0.128);
    ASSERT_TRUE(london);
    EXPECT_EQ(london->country, QStringLiteral("United Kingdom"));
    PlaceNamer::setEnabled(true);
}

TEST_F(DemoFolderTest, MakeTemporaryReplacesAChangedFolder)
{
    const QString folder = DemoFolder::makeTemporary();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR"))) << "a private place, never a shared name";
    // Three kinds of change are made: a file removed, folders added, and a file moved under
    // another name. The second call must undo them all and return the same path, and the listing
    // is then compared with the untouched "first".
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/Setup.dmg")));
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("Screenshots/AI chats")));
    ASSERT_TRUE(QFile::rename(folder + QStringLiteral("/IMG_2041.JPG"), folder + QStringLiteral("/Screenshots/x.jpg")));
    EXPECT_EQ(DemoFolder::makeTemporary(), folder);
    EXPECT_EQ(entriesUnder(folder), entriesUnder(dir->filePath(QStringLiteral("first"))));
}

// Reading the whole sample folder: every decision the planner relies on.
TEST_F(DemoFolderTest, ReadingTheSampleFolder)
{
    Analyzer::resetVisionFlags();
    using K = DariVado::Kind;
    using G = DariVado::ScreenshotGroup;
    const struct {
        const char* name;
        K kind;
        // An empty group means that none may be found, which is a check too: the photos and the
        // logo must not be taken for screenshots.
        std::optional<G> group;
        QStringList words;
    } expected[] {
        {"IMG_2041.JPG", K::photo, {}, {}},
        {"IMG_3111.JPG", K::photo, {}, {}},
        {"Screenshot 2025-10-02 at 10.14.22.png", K::screenshot, G::aiChat, {QStringLiteral("ChatGPT"), QStringLiteral("Downloads")}},
        {"Screenshot 2025-10-03 at 18.02.10.png", K::screenshot, G::aiChat, {QStringLiteral("Gemini"), QStringLiteral("autumn")}},
        {"Screenshot 2025-10-04 at 09.41.55.png", K::screenshot, G::website, {QStringLiteral("Sign in"), QStringLiteral("Cookies")}},
        {"Screenshot 2025-10-05 at 14.20.03.png", K::screenshot, G::code, {QStringLiteral("import Foundation"), QStringLiteral("return")}},
        {"Screenshot 2025-10-06 at 11.05.40.png", K::screenshot, G::document, {QStringLiteral("tenancy"), QStringLiteral("deposit")}},
        {"LighthouseLogo.png", K::image, {}, {}},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const DariVado read = Analyzer::analyse(record(at(QLatin1String(e.name))));
        EXPECT_TRUE(read.analysed);
        EXPECT_EQ(read.kind, e.kind);
        EXPECT_EQ(read.findings().screenshotGroup, e.group) << qPrintable(read.findings().text.toString());
        // Text recognised from pixels may differ in case and spacing, so only telling words are
        // looked for, and the whole text is shown when one is absent.
        for (const QString& word : e.words)
            EXPECT_TRUE(read.findings().text.toString().contains(word, Qt::CaseInsensitive)) << qPrintable(word) << " in " << qPrintable(read.findings().text.toString());
        EXPECT_TRUE(read.findings().dHash.has_value());
    }

    const DariVado photo = Analyzer::analyse(record(at(QStringLiteral("IMG_3110.JPG"))));
    EXPECT_EQ(photo.kind, K::photo);
    EXPECT_EQ(photo.findings().cameraMake, QStringLiteral("Apple"));
    ASSERT_TRUE(photo.findings().latitude && photo.findings().longitude && photo.findings().photoDate);
    EXPECT_NEAR(*photo.findings().latitude, 51.507, 1e-6);
    EXPECT_NEAR(*photo.findings().longitude, -0.128, 1e-6);
    // The expected moment is made by the same date reader, so the check does not depend on the
    // time zone in which the tests run.
    EXPECT_EQ(*photo.findings().photoDate, Analyzer::exifDate(QStringLiteral("2025:10:04 09:15:00")));

    const DariVado roadmap = Analyzer::analyse(record(at(QStringLiteral("lighthouse-roadmap.md"))));
    EXPECT_EQ(roadmap.findings().text, QStringLiteral("# Lighthouse roadmap\n\n- Beta in March\n- Launch in May\n"));
    const DariVado installer = Analyzer::analyse(record(at(QStringLiteral("Setup.dmg"))));
    // A file with no text to read still counts as analysed, which keeps "nothing found" apart from
    // "not read yet".
    EXPECT_TRUE(installer.analysed);
    EXPECT_TRUE(installer.findings().text.isEmpty());
}

TEST_F(DemoFolderTest, ArabicTextIsRecognised)
{
    Analyzer::resetVisionFlags();
    const QImage picture = DemoFolder::drawWords({QStringLiteral("فاتورة رقم ١٢٣"), QStringLiteral("Invoice total")});
    // Fitting 1600 by 1000 into a square of 1400 gives 1400 by 875, so the words are recognised at
    // a reduced size, with the same limit as the thumbnails above.
    const QImage thumb = picture.scaled(1400, 1400, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString text = Analyzer::recogniseText(thumb, true).join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("فاتورة"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Invoice"))) << qPrintable(text);
}

} // namespace
