/*
 * Checks the line that tells the person what is happening to a file: its sentence in styled
 * pieces, its heading and counter, and the easing of the counted number. The sentence tests strip
 * the invisible marks around names with TestSupport::seen, so expected texts can be written
 * plainly. The language is a shared setting, so each test that switches to Arabic switches back at
 * its end.
 */
#include "common/TestSupport.h"
#include "core/L.h"
#include "moves/NowDoing.h"

#include <gtest/gtest.h>

using NowDoing::Piece;
using NowDoing::Style;

namespace {

// The pieces as the person reads them, without the isolates around names.
std::vector<Piece> words(const QString& file, const QString& folder, const std::optional<QString>& newName, bool back)
{
    // The qualified call reaches the function under test; this helper bears the same name and
    // would otherwise call itself.
    std::vector<Piece> pieces = NowDoing::words(file, folder, newName, back);
    for (Piece& piece : pieces)
        piece.text = TestSupport::seen(piece.text);
    return pieces;
}

} // namespace

TEST(NowDoingTest, SentencesForMovingRenamingAndPuttingBack)
{
    using Pieces = std::vector<Piece>;
    EXPECT_EQ(words("a.pdf", "Docs", std::nullopt, false),
        (Pieces {{"Moving ", Style::plain}, {"a.pdf", Style::strong}, {" to Docs", Style::plain}}));
    // A new name equal to the old one is no renaming, so the sentence is the same as with no new
    // name at all.
    EXPECT_EQ(words("a.pdf", "Docs", QString("a.pdf"), false),
        (Pieces {{"Moving ", Style::plain}, {"a.pdf", Style::strong}, {" to Docs", Style::plain}}));
    EXPECT_EQ(words("a.pdf", "Docs", QString("Bill.pdf"), false),
        (Pieces {{"Renaming ", Style::plain}, {"a.pdf", Style::strong}, {" to ", Style::plain},
            {"Bill.pdf", Style::newName}, {" in Docs", Style::plain}}));
    // Putting back wins over a new name.
    EXPECT_EQ(words("a.pdf", "Docs", QString("Bill.pdf"), true),
        (Pieces {{"Putting back ", Style::plain}, {"a.pdf", Style::strong}, {" from Docs", Style::plain}}));
    EXPECT_EQ(TestSupport::seen(NowDoing::plainText(NowDoing::words("a.pdf", "Docs", std::nullopt, false))), "Moving a.pdf to Docs");

    // The checks in between are EXPECTs, which carry on after a failure, so the switch back below
    // is still reached.
    L::fixLanguageForRun(true);
    EXPECT_EQ(TestSupport::seen(NowDoing::plainText(NowDoing::words("تقرير 2.pdf", "Docs 2024", QString("Bill 3.pdf"), false))),
        "إعادة تسمية تقرير 2.pdf إلى Bill 3.pdf في Docs 2024");
    EXPECT_EQ(TestSupport::seen(NowDoing::plainText(NowDoing::words("5.txt", "Docs", std::nullopt, true))), "إرجاع 5.txt من Docs");
    L::fixLanguageForRun(false);
}

// The line counts as every window does: English groups thousands, Arabic never.
TEST(NowDoingTest, HeadingAndCounterCountAsEveryWindowDoes)
{
    EXPECT_EQ(NowDoing::heading("Sorting", 1), "Sorting 1 file");
    EXPECT_EQ(NowDoing::heading("Sorting", 12), "Sorting 12 files");
    EXPECT_EQ(NowDoing::counter(0, 12), "0 of 12");
    // The expected text is built with L::n, so the test does not depend on which separator groups
    // the thousands. The EXPECT_NE below makes sure that some grouping happens, as this line alone
    // would also pass without it.
    EXPECT_EQ(NowDoing::heading("Sorting", 50000), "Sorting " + L::n(50000) + " files");
    EXPECT_EQ(NowDoing::counter(1500, 50000), L::n(1500) + " of " + L::n(50000));
    EXPECT_NE(L::n(50000), "50000");
    L::fixLanguageForRun(true);
    EXPECT_EQ(NowDoing::heading("يرتّب", 50000), "يرتّب ٥٠٠٠٠ ملف");
    // Two takes the Arabic dual, which holds the count in the word itself, so no digit appears.
    EXPECT_EQ(NowDoing::heading("يرتّب", 2), "يرتّب ملفان");
    EXPECT_EQ(NowDoing::counter(1500, 50000), "١٥٠٠ من ٥٠٠٠٠");
    L::fixLanguageForRun(false);
}

TEST(NowDoingTest, CounterEasesOutOverFourTenthsOfASecond)
{
    // The ease runs from 0 to 40 and starts at 1000 ms. Halfway, at 1200, the value is 40 * (1 -
    // 0.5^3) = 35, and the end at 1400 is inclusive.
    const NowDoing::CounterEase ease(0, 40, 1000);
    EXPECT_EQ(ease.value(1000), 0);
    EXPECT_EQ(ease.value(1200), 35); // t = 0.5, eased 0.875
    EXPECT_EQ(ease.value(1400), 40);
    EXPECT_FALSE(ease.isOver(1399));
    EXPECT_TRUE(ease.isOver(1400));
    // Steps of one, falls and still motion do not ease.
    EXPECT_FALSE(NowDoing::CounterEase::eases(5, 6, false));
    EXPECT_FALSE(NowDoing::CounterEase::eases(5, 3, false));
    EXPECT_FALSE(NowDoing::CounterEase::eases(0, 40, true));
    // A rise of two is the smallest that eases.
    EXPECT_TRUE(NowDoing::CounterEase::eases(5, 7, false));
}
