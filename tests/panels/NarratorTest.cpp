/*
 * Checks the one-line sentence the narrator gives for a file, together with its symbol and whether
 * it is notable. Each test builds a file by kind and name, fills in findings by hand, and compares
 * the line after every change, so the order in which findings win over each other is pinned down.
 * Expected names come from FileNamer where the narrator quotes one, which ties the two together.
 * The language is fixed for the whole process, so a test that switches to Arabic switches back
 * before it ends.
 */
#include "common/TestSupport.h"
#include "core/L.h"
#include "run/Narrator.h"
#include "reading/FileNamer.h"

#include <gtest/gtest.h>

namespace {

using K = DariVado::Kind;
using Line = Narrator::Line;

// The text goes into the findings as if it had been read from the file. Left out, it is empty, and
// the sentence has just the name and kind to work from.
DariVado item(const QString& name, K kind, const QString& text = {})
{
    DariVado file("/home/u/Downloads/" + name, kind, 100, std::nullopt, std::nullopt);
    file.editFindings().text = text;
    return file;
}

// Noon in UTC is still 2 October in any time zone less than twelve hours ahead, so a conversion to
// local time there does not change the expected day.
const QDateTime taken = QDateTime(QDate(2025, 10, 2), QTime(12, 0), Qt::UTC);

// The line as the person sees it.
Line seen(Line line)
{
    // The line was taken by value, so the text is changed in a copy, while symbol and notable are
    // compared as the narrator set them.
    line.text = TestSupport::seen(line.text);
    return line;
}

} // namespace

// One photo gains and loses findings step by step. A date wins over labels, a place counts only
// beside a date, and just the line with both place and date is notable.
TEST(Narrator, PhotosAndPictures)
{
    DariVado photo = item("IMG_1.jpg", K::photo);
    EXPECT_EQ(seen(Narrator::line(photo)), (Line {"photo.fill", "Photo IMG_1.jpg", false}));
    // The first label alone makes the sentence; "sea" is not mentioned.
    photo.editFindings().labels = {"beach", "sea"};
    EXPECT_EQ(seen(Narrator::line(photo)).text, "Photo of beach");
    photo.editFindings().place = DariVado::Place {QStringLiteral("Paris"), "France", "FR"};
    EXPECT_EQ(seen(Narrator::line(photo)).text, "Photo of beach"); // a place without a date says nothing
    photo.editFindings().photoDate = taken;
    EXPECT_EQ(seen(Narrator::line(photo)), (Line {"photo.fill", "Photo taken in Paris on 2 October 2025", true}));
    // Without a city the sentence falls back to the country, so Paris becomes France.
    photo.editFindings().place->city.reset();
    EXPECT_EQ(seen(Narrator::line(photo)).text, "Photo taken in France on 2 October 2025");
    photo.editFindings().place.reset();
    EXPECT_EQ(seen(Narrator::line(photo)), (Line {"photo.fill", "Photo taken on 2 October 2025", false}));

    // An image is worded apart from a photo: it has its own symbol and says "Picture" where a
    // photo says "Photo".
    DariVado picture = item("logo.png", K::image);
    EXPECT_EQ(seen(Narrator::line(picture)), (Line {"photo", "Picture logo.png", false}));
    picture.editFindings().labels = {"cat"};
    EXPECT_EQ(seen(Narrator::line(picture)).text, "Picture of cat");
}

// The invoice check comes before the photo wording: this photo has a date, yet its line is about
// an invoice.
TEST(Narrator, InvoicesComeFirst)
{
    DariVado photo = item("receipt.jpg", K::photo); // an invoice by its name, even as a photo
    photo.editFindings().photoDate = taken;
    const Line bare = seen(Narrator::line(photo));
    EXPECT_EQ(bare.symbol, "doc.text.fill");
    EXPECT_TRUE(bare.notable);
    // The photo has no text, so either outcome is accepted: a name from FileNamer is quoted, and
    // otherwise the file's own name stands without quotes.
    if (const auto name = FileNamer::invoiceName(photo))
        EXPECT_EQ(bare.text, "Found an invoice: “" + *name + "”");
    else
        EXPECT_EQ(bare.text, "Found an invoice: receipt.jpg");

    const DariVado bill = item("march.pdf", K::pdf, "INVOICE\nInvoice number: INV-2041\nTotal due: £1,250.00\nVAT 20%");
    // Worked out once, before the language changes, so the Arabic line below must carry the very
    // same name.
    const auto name = FileNamer::invoiceName(bill);
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(seen(Narrator::line(bill)).text, "Found an invoice: “" + *name + "”");
    L::fixLanguageForRun(true);
    EXPECT_EQ(seen(Narrator::line(bill)).text, QStringLiteral("وُجدت فاتورة: “") + *name + "”") << "the name keeps its digits";
    L::fixLanguageForRun(false);
}

// The group chooses the words after "Screenshot of", and the name found in the text follows in
// quotes unless the group is other.
TEST(Narrator, ScreenshotsByGroup)
{
    DariVado shot = item("Screenshot 2025-10-02 at 10.00.00.png", K::screenshot,
                         "ChatGPT\nHow do I rename files in bulk\nYou can use a script");
    shot.editFindings().screenshotGroup = DariVado::ScreenshotGroup::aiChat;
    const auto name = FileNamer::screenshotName(shot);
    ASSERT_TRUE(name.has_value());
    // The narrator shows the name after cleaning, so the expected text has to go through the same
    // step.
    const QString cleaned = FileNamer::clean(*name);
    EXPECT_EQ(seen(Narrator::line(shot)), (Line {"camera.viewfinder", "Screenshot of an AI chat: “" + cleaned + "”", true}));
    L::fixLanguageForRun(true);
    // The Arabic screenshot line puts the name in « », unlike the Arabic invoice line, which keeps
    // “ ”.
    EXPECT_EQ(seen(Narrator::line(shot)).text, QStringLiteral("لقطة شاشة من an AI chat: «") + cleaned + "»");
    L::fixLanguageForRun(false);

    // The text is still there, but the group other drops the name and the line stops being
    // notable.
    shot.editFindings().screenshotGroup = DariVado::ScreenshotGroup::other;
    EXPECT_EQ(seen(Narrator::line(shot)), (Line {"camera.viewfinder", "Screenshot of something", false}));
    // Having no group differs from other: the words are the same, "something", but a name that can
    // be found is quoted again and makes the line notable.
    shot.editFindings().screenshotGroup.reset();
    if (const auto plain = FileNamer::screenshotName(shot)) {
        EXPECT_EQ(seen(Narrator::line(shot)), (Line {"camera.viewfinder", "Screenshot of something: “" + FileNamer::clean(*plain) + "”", true}));
    }
    // With the text gone there may be nothing to build a name from, and the line then ends after
    // the group's words.
    shot.editFindings().text.clear();
    shot.editFindings().screenshotGroup = DariVado::ScreenshotGroup::website;
    if (!FileNamer::screenshotName(shot)) {
        EXPECT_EQ(seen(Narrator::line(shot)).text, "Screenshot of a website");
    }
}

// A document is told by the title in its text, or by its file name when it has no text. The last
// five kinds in the table share one symbol and one wording.
TEST(Narrator, DocumentsAndEverythingElse)
{
    const DariVado titled = item("doc.docx", K::document, "Quarterly Plan\n\nThe plan for the next three months.");
    const auto title = FileNamer::titleLine(titled.findings().text.toString());
    ASSERT_TRUE(title.has_value());
    EXPECT_EQ(seen(Narrator::line(titled)), (Line {"doc.richtext", "Read “" + FileNamer::clean(*title) + "”", true}));
    EXPECT_EQ(seen(Narrator::line(item("sheet.xlsx", K::spreadsheet))), (Line {"doc.richtext", "Read sheet.xlsx", false}));

    const std::vector<std::tuple<DariVado, Line>> cases {
        {item("clip.mp4", K::video), {"film", "Video clip.mp4", false}},
        {item("setup.deb", K::installer), {"shippingbox", "Installer setup.deb", false}},
        {item("song.mp3", K::audio), {"doc", "Looked at song.mp3", false}},
        {item("a.zip", K::archive), {"doc", "Looked at a.zip", false}},
        {item("x.swift", K::code), {"doc", "Looked at x.swift", false}},
        {item("f.ttf", K::font), {"doc", "Looked at f.ttf", false}},
        {item("x.bin", K::other), {"doc", "Looked at x.bin", false}},
    };
    for (const auto& [file, expected] : cases)
        EXPECT_EQ(seen(Narrator::line(file)), expected) << file.name().toStdString();

    // The same song as in the table: being only in the cloud changes the symbol and adds to the
    // end of the sentence, but does not make it notable.
    DariVado cloud = item("song.mp3", K::audio);
    cloud.isCloudOnly = true;
    EXPECT_EQ(seen(Narrator::line(cloud)), (Line {"icloud", "Looked at song.mp3, from the cloud", false}));
    L::fixLanguageForRun(true);
    EXPECT_EQ(seen(Narrator::line(cloud)).text, QStringLiteral("فُحص song.mp3, from the cloud"));
    L::fixLanguageForRun(false);
}

// Every Arabic line as it reads, with names that hold digits kept as they are on disk.
TEST(Narrator, ArabicLines)
{
    // Stays in force for the whole table, since each line is made inside the loop further down and
    // not when the files are built.
    L::fixLanguageForRun(true);
    DariVado placed = item("IMG_7.jpg", K::photo);
    placed.editFindings().photoDate = taken;
    placed.editFindings().place = DariVado::Place {QStringLiteral("Paris"), "France", "FR"};
    DariVado dated = item("IMG_8.jpg", K::photo);
    dated.editFindings().photoDate = taken;
    DariVado labelled = item("IMG_9.jpg", K::photo);
    labelled.editFindings().labels = {"beach"};
    // A labelled image takes a different Arabic verb from a labelled photo, so both kinds are in
    // the table.
    DariVado drawn = item("logo 2.png", K::image);
    drawn.editFindings().labels = {"cat"};
    const std::vector<std::pair<DariVado, QString>> cases {
        {placed, "صورة التُقطت في Paris يوم 2 October 2025"},
        {dated, "صورة التُقطت يوم 2 October 2025"},
        {labelled, "صورة فيها beach"},
        {item("Report 2024.jpg", K::photo), "صورة Report 2024.jpg"},
        {drawn, "صورة تُظهر cat"},
        {item("photo (2).png", K::image), "صورة photo (2).png"},
        {item("5.txt", K::text), "قُرئ 5.txt"},
        {item("clip 3.mp4", K::video), "فيديو clip 3.mp4"},
        {item("setup-1.4.2.deb", K::installer), "حزمة تثبيت setup-1.4.2.deb"},
        {item("ملف 3.zip", K::archive), "فُحص ملف 3.zip"},
    };
    // Only the text is compared here; symbol and notable are checked in the English tests above.
    for (const auto& [file, expected] : cases)
        EXPECT_EQ(seen(Narrator::line(file)).text, expected) << file.name().toStdString();
    L::fixLanguageForRun(false);
}
