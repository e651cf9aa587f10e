/*
 * Small files of many formats are made in a temporary folder, and the text that Analyzer draws
 * from them is compared with what was put in. PDFs are drawn through Qt, office files are packed
 * as zip archives, and the rest are written as raw bytes. Several are cut short, mislabelled or
 * oversized: there the reading must still return, with an empty text or one within the limits.
 */
#include "platform/ZipArchive.h"
#include "reading/Analyzer.h"

#include "common/TestSupport.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Kind = DariVado::Kind;

class DocumentTextTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    // One PDF page per entry, each holding that text in small type.
    QString pdf(const QString& name, const QStringList& pages, bool pictureOnly = false)
    {
        const QString file = path(name);
        QPdfWriter writer(file);
        // At 72 dots per inch one unit is one point, so an A4 page is about 595 by 842 units. A
        // text of 7000 characters takes 50 lines of 140, the last at 20 + 49 * 7 = 363, and fits
        // on one page.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&writer);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(6);
        p.setFont(font);
        for (int i = 0; i < pages.size(); ++i) {
            // The writer begins with a page already open, so a new one is started only between
            // entries.
            if (i > 0)
                writer.newPage();
            if (pictureOnly) {
                QImage scan(200, 100, QImage::Format_RGB32);
                scan.fill(Qt::white);
                // The painter is a temporary that ends with this statement, so the picture is
                // finished before it is drawn on the page.
                QPainter(&scan).drawText(10, 50, pages[i]);
                p.drawImage(QRectF(40, 40, 400, 200), scan);
                continue;
            }
            const QString text = pages[i];
            for (int line = 0; line * 140 < text.size(); ++line)
                p.drawText(QPointF(20, 20 + line * 7), text.mid(line * 140, 140));
        }
        // Ending the painter completes the PDF; the callers open the file by its path right after
        // this returns.
        p.end();
        return file;
    }

    QString zip(const QString& name, const QList<QPair<QString, QByteArray>>& members)
    {
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns a string.
        EXPECT_TRUE(ZipArchive::write(path(name), members));
        return path(name);
    }
};

TEST_F(DocumentTextTest, PdfTextStopsAfterFourPagesOrEnoughText)
{
    QStringList pages;
    for (int i = 1; i <= 10; ++i)
        pages << QStringLiteral("Page%1marker").arg(i);
    // Ten short pages stay far below the text limit, so it is the page count that ends the
    // reading, after page four.
    const QString ten = Analyzer::text(pdf(QStringLiteral("ten.pdf"), pages), Kind::pdf);
    EXPECT_TRUE(ten.contains(QStringLiteral("Page1marker")) && ten.contains(QStringLiteral("Page4marker"))) << qPrintable(ten);
    EXPECT_FALSE(ten.contains(QStringLiteral("Page5marker")));

    // Here the first page alone exceeds the limit, so the text is cut to it and nothing of the
    // second page appears.
    const QString longPage = QString(7000, QLatin1Char('x'));
    const QString first = Analyzer::text(pdf(QStringLiteral("long.pdf"), {longPage, QStringLiteral("Secondpage")}), Kind::pdf);
    EXPECT_EQ(first.size(), Analyzer::textLimit);
    EXPECT_FALSE(first.contains(QStringLiteral("Secondpage")));

    EXPECT_TRUE(Analyzer::text(pdf(QStringLiteral("scan.pdf"), {QStringLiteral("Scanned words")}, true), Kind::pdf).trimmed().isEmpty())
        << "no text layer, no text: documents are not recognised";
}

TEST_F(DocumentTextTest, HostilePdfsGiveWhatTheyHold)
{
    // A page tree that claims a million pages.
    const QByteArray million =
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages/Count 1000000/Kids[3 0 R]>>endobj\n"
        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>endobj\n"
        "trailer<</Root 1 0 R>>\n%%EOF\n";
    ASSERT_TRUE(TestSupport::writeFile(path(QStringLiteral("million.pdf")), million));
    // The tree claims a million pages but lists one. The text is not compared; the test is that
    // the call comes back.
    Analyzer::text(path(QStringLiteral("million.pdf")), Kind::pdf);

    const QByteArray whole = TestSupport::readFile(pdf(QStringLiteral("whole.pdf"), {QStringLiteral("Some words")}));
    // A PDF keeps its index and trailer at the end, so the first half lacks what a reader normally
    // starts from.
    ASSERT_TRUE(TestSupport::writeFile(path(QStringLiteral("cut.pdf")), whole.left(whole.size() / 2)));
    Analyzer::text(path(QStringLiteral("cut.pdf")), Kind::pdf);
    ASSERT_TRUE(TestSupport::writeFile(path(QStringLiteral("junk.pdf")), QByteArray(3000, 'j')));
    EXPECT_TRUE(Analyzer::text(path(QStringLiteral("junk.pdf")), Kind::pdf).isEmpty());
}

TEST_F(DocumentTextTest, OfficeArchivesGiveTheirWordsWithoutMarkup)
{
    // Only the slides themselves count, not their relations or layouts. Tags vanish, the gap
    // between texts becomes one space, and the entity stays as written.
    const QString pptx = zip(QStringLiteral("deck.pptx"),
                             {{QStringLiteral("ppt/slides/slide1.xml"), "<p:sld><a:t>Hello</a:t>\n  <a:t>world</a:t></p:sld>"},
                              {QStringLiteral("ppt/slides/_rels/slide1.xml.rels"), "<Relationships>rels</Relationships>"},
                              {QStringLiteral("ppt/slideLayouts/slideLayout1.xml"), "<a:t>Layout</a:t>"},
                              {QStringLiteral("ppt/slides/slide2.xml"), "<p:sld><a:t>Second &amp; last</a:t></p:sld>"}});
    EXPECT_EQ(Analyzer::text(pptx, Kind::presentation), QStringLiteral("Hello world Second &amp; last"));

    // Words come from the shared strings alone, so the 42 in the sheet does not appear.
    const QString xlsx = zip(QStringLiteral("book.xlsx"),
                             {{QStringLiteral("xl/worksheets/sheet1.xml"), "<c><v>42</v></c>"},
                              {QStringLiteral("xl/sharedStrings.xml"), "<sst><si><t>Revenue</t></si><si><t>Costs</t></si></sst>"}});
    EXPECT_EQ(Analyzer::text(xlsx, Kind::spreadsheet), QStringLiteral("Revenue Costs"));

    ASSERT_TRUE(TestSupport::writeFile(path(QStringLiteral("fake.xlsx")), "not a zip archive"));
    EXPECT_TRUE(Analyzer::text(path(QStringLiteral("fake.xlsx")), Kind::spreadsheet).isEmpty());

    // Paragraphs and breaks become line ends and a tab element becomes a tab. The preserved space
    // after "Tab" stays in front of it.
    const QString docx = zip(QStringLiteral("notes.docx"),
                             {{QStringLiteral("word/document.xml"),
                               "<w:document xmlns:w=\"urn:w\"><w:body><w:p><w:r><w:t>Title</w:t></w:r></w:p>"
                               "<w:p><w:r><w:t xml:space=\"preserve\">Tab </w:t><w:tab/><w:t>and</w:t><w:br/><w:t>break</w:t></w:r></w:p>"
                               "</w:body></w:document>"}});
    EXPECT_EQ(Analyzer::text(docx, Kind::document), QStringLiteral("Title\nTab \tand\nbreak"));

    // The span runs on inside its heading, and the space element with a count of 2 gives two
    // spaces.
    const QString odt = zip(QStringLiteral("letter.odt"),
                            {{QStringLiteral("content.xml"),
                              "<office:document-content xmlns:office=\"urn:o\" xmlns:text=\"urn:t\"><office:body><office:text>"
                              "<text:h>Dear <text:span>Sam</text:span></text:h><text:p>See<text:s text:c=\"2\"/>you</text:p>"
                              "</office:text></office:body></office:document-content>"}});
    EXPECT_EQ(Analyzer::text(odt, Kind::document), QStringLiteral("Dear Sam\nSee  you"));
}

TEST_F(DocumentTextTest, AZipBombStopsAtTheCap)
{
    // 30 million equal bytes pack into less than a megabyte, so the size of the archive says
    // nothing about what it unpacks to.
    const QByteArray huge = "<sst><si><t>" + QByteArray(30'000'000, 'a') + "</t></si></sst>";
    const QString bomb = zip(QStringLiteral("bomb.xlsx"), {{QStringLiteral("xl/sharedStrings.xml"), huge}});
    EXPECT_LT(QFileInfo(bomb).size(), 1'000'000);
    const QString text = Analyzer::officeText(bomb, {QStringLiteral("xl/sharedStrings.xml")});
    // The opening tags "<sst><si><t>" take 12 of the 400,000 bytes, which leaves 399,988 letters;
    // the closing tags lie beyond the cap.
    EXPECT_EQ(text.size(), 400000 - 12) << "the first 400,000 bytes, without the tags";
    EXPECT_EQ(Analyzer::text(bomb, Kind::spreadsheet).size(), Analyzer::textLimit);

    const QString docBomb = zip(QStringLiteral("bomb.docx"), {{QStringLiteral("word/document.xml"), "<w:p><w:t>" + QByteArray(30'000'000, 'b')}});
    // This XML never closes its tags, so the check sets only an upper bound and would accept an
    // empty text.
    EXPECT_LE(Analyzer::text(docBomb, Kind::document).size(), Analyzer::textLimit);
}

TEST_F(DocumentTextTest, RichTextWebPagesAndPlainFiles)
{
    ASSERT_TRUE(TestSupport::writeFile(path(QStringLiteral("letter.rtf")),
                                       "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}{\\*\\generator Writer;}\\f0 Hello \\'e9t\\'e9\\par "
                                       "World \\u1605?\\tab end}"));
    EXPECT_EQ(Analyzer::text(path(QStringLiteral("letter.rtf")), Kind::document), QStringLiteral("Hello \u00e9t\u00e9\nWorld \u0645\tend"));

    // Pictures and style sheets are never fetched, local or remote.
    ASSERT_TRUE(TestSupport::writeFile(path(QStringLiteral("page.html")),
                                       "<html><head><title>T</title></head><body><h1>Heading</h1><img src=\"file:///etc/passwd\">"
                                       "<p>Body &amp; more</p></body></html>"));
    const QString html = Analyzer::text(path(QStringLiteral("page.html")), Kind::document);
    EXPECT_TRUE(html.contains(QStringLiteral("Heading")));
    EXPECT_TRUE(html.contains(QStringLiteral("Body & more")));
    // The password file normally holds "root:", so finding it here would mean that the image
    // address had been opened.
    EXPECT_FALSE(html.contains(QStringLiteral("root:")));

    ASSERT_TRUE(TestSupport::writeFile(path(QStringLiteral("old.doc")), "\xD0\xCF\x11\xE0 binary word"));
    EXPECT_TRUE(Analyzer::text(path(QStringLiteral("old.doc")), Kind::document).isEmpty());
    ASSERT_TRUE(TestSupport::writeFile(path(QStringLiteral("plan.pages")), "PK whatever"));
    EXPECT_TRUE(Analyzer::text(path(QStringLiteral("plan.pages")), Kind::document).isEmpty());

    // Two bytes of byte order mark and five letters of two bytes make 12. The length must be
    // given, as the string holds zero bytes.
    const QByteArray utf16("\xFF\xFEH\0e\0l\0l\0o\0", 12);
    ASSERT_TRUE(TestSupport::writeFile(path(QStringLiteral("wide.txt")), utf16));
    EXPECT_TRUE(Analyzer::text(path(QStringLiteral("wide.txt")), Kind::text).endsWith(QStringLiteral("Hello")));

    ASSERT_TRUE(TestSupport::writeFile(path(QStringLiteral("data.csv")), "a,\xFF\xFE,b"));
    // Each invalid byte becomes one replacement character. Away from the start of the file, FF FE
    // is not taken for a byte order mark.
    EXPECT_EQ(Analyzer::text(path(QStringLiteral("data.csv")), Kind::text), QStringLiteral("a,\uFFFD\uFFFD,b"));

    ASSERT_TRUE(TestSupport::writeFile(path(QStringLiteral("big.py")), QByteArray(100000, 'p')));
    EXPECT_EQ(Analyzer::text(path(QStringLiteral("big.py")), Kind::code).size(), Analyzer::textLimit);
    EXPECT_TRUE(Analyzer::text(path(QStringLiteral("missing.txt")), Kind::text).isEmpty());
}

// A long text is cut after textLimit characters as a reader counts them: a
// line end of two units, a letter with its mark and an emoji each count once.
TEST(TextLimit, CutsAfterTheLimitInCharactersNotUnits)
{
    const int limit = Analyzer::textLimit;
    // One short of the limit, so exactly one more character fits. For "\r\n" in front, the pair
    // and these letters fill the limit and "bc" is cut, though the result has limit + 1 units;
    // counting units would also lose the last "a".
    const QString plain = QString(limit - 1, QLatin1Char('a'));
    const struct {
        QString text;
        QString expected;
    } cases[] {
        {QString(limit + 5, QLatin1Char('x')), QString(limit, QLatin1Char('x'))},
        {plain + QStringLiteral("bcd"), plain + QLatin1Char('b')},
        {QStringLiteral("\r\n") + plain + QStringLiteral("bc"), QStringLiteral("\r\n") + plain},
        {plain + QStringLiteral("e\u0301f"), plain + QStringLiteral("e\u0301")},
        {plain + QStringLiteral("\U0001F600z"), plain + QStringLiteral("\U0001F600")},
        {QStringLiteral("\u00e9") + plain + QStringLiteral("bc"), QStringLiteral("\u00e9") + plain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Analyzer::limitText(c.text), c.expected) << c.text.size();
}

} // namespace
