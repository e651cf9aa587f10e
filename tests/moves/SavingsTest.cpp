/*
 * Checks the sums of time and disk space saved, and the words that show them in English and
 * Arabic. Time is worked out from the moves of the batches passed in, while freed bytes are a
 * running count kept in the standard Defaults. The fixture therefore puts its own Defaults in
 * place for each test.
 */
#include "core/Defaults.h"
#include "core/L.h"
#include "moves/Savings.h"

#include <gtest/gtest.h>

namespace {

class SavingsTest : public ::testing::Test {
protected:
    void SetUp() override { Defaults::replaceStandard(&defaults); }
    // Defaults was handed the address of a member, so it is withdrawn before the fixture is
    // destroyed. Resetting the language here lets tests switch to Arabic without switching back.
    void TearDown() override
    {
        Defaults::replaceStandard(nullptr);
        L::fixLanguageForRun(false);
    }
    Defaults defaults;
};

Batch::Move move(const QString& from, const QString& to, bool done) { return {from, to, done}; }

} // namespace

TEST_F(SavingsTest, TotalsCountOnlyMovesStillInEffect)
{
    EXPECT_EQ(Savings::totals(std::vector<Batch> {}).seconds(), 0.0);

    // Ten moves: three renames, one failed plain move.
    Batch batch = Batch::make("Tidy", "/r");
    // Files 0 to 2 get a new name and file 9 is not done, which leaves nine files that count,
    // three of them renamed.
    for (int i = 0; i < 10; ++i) {
        const QString name = QStringLiteral("f%1.pdf").arg(i);
        batch.moves.push_back(move("/r/" + name, "/r/Docs/" + (i < 3 ? "new " + name : name), i != 9));
    }
    const Savings::Totals totals = Savings::totals({batch});
    EXPECT_EQ(totals.files, 9);
    EXPECT_EQ(totals.renamed, 3);
    // A file in effect saves 8 seconds and a renamed one 12 more: 36 + 72 = 108.
    EXPECT_EQ(totals.seconds(), 3 * 12 + 9 * 8);
    EXPECT_EQ(Savings::seconds(batch), 108.0);

    for (Batch::Move& m : batch.moves)
        m.done = false; // the whole batch was put back
    EXPECT_EQ(Savings::totals({batch}).files, 0);
}

TEST_F(SavingsTest, FreedBytesAddUpAndIgnoreNothing)
{
    EXPECT_EQ(Savings::bytesFreed(), 0);
    Savings::freed(1000);
    Savings::freed(1000);
    Savings::freed(0);
    Savings::freed(-5);
    EXPECT_EQ(Savings::bytesFreed(), 2000);
    // Freed bytes come from the stored count, not from the batches, so even an empty history
    // reports them.
    EXPECT_EQ(Savings::totals(std::vector<Batch> {}).bytesFreed, 2000);

    // Only an outside edit stores something that is no count of bytes.
    defaults.set("bytesFreed", "lots");
    EXPECT_EQ(Savings::bytesFreed(), 0);
    // A number too large for a 64-bit count reads as zero, like the text above.
    defaults.set("bytesFreed", 1e300);
    EXPECT_EQ(Savings::bytesFreed(), 0);
}

TEST_F(SavingsTest, TimeWords)
{
    // Seconds are rounded to whole minutes before hours are split off. 3569 s is 59.48 min and
    // stays at 59, while 3570 s is 59.5 min, rounds to 60 and so becomes 1 h.
    const std::vector<std::pair<double, QString>> cases {
        {0, "under a minute"}, {29, "under a minute"}, {30, "about 1 min"}, {3569, "about 59 min"},
        {3570, "1 h"}, {5400, "1 h 30 min"}, {7200, "2 h"},
    };
    for (const auto& [seconds, words] : cases)
        EXPECT_EQ(Savings::time(seconds), words) << seconds;

    L::fixLanguageForRun(true);
    // Minutes and hours take the Arabic forms of their count, not one spelling for all.
    const std::vector<std::pair<double, QString>> arabic {
        {10, "أقل من دقيقة"}, {60, "نحو دقيقة واحدة"}, {120, "نحو دقيقتين"}, {180, "نحو ٣ دقائق"},
        {600, "نحو ١٠ دقائق"}, {900, "نحو ١٥ دقيقة"}, {3600, "ساعة واحدة"}, {7200, "ساعتان"},
        {5400, "ساعة واحدة و٣٠ دقيقة"}, {10920, "٣ ساعات ودقيقتان"},
    };
    for (const auto& [seconds, words] : arabic)
        EXPECT_EQ(Savings::time(seconds), words) << seconds;
}

TEST_F(SavingsTest, ByteWords)
{
    // Units step by 1000, and rounding can carry into the next one: 999'600 would be 1000 KB, so
    // it reads 1 MB. KB shows no decimals, MB up to one and GB up to two, with trailing zeros
    // dropped. TB is the last unit, hence 5000 TB.
    const std::vector<std::pair<qint64, QString>> cases {
        {0, "0 bytes"}, {1, "1 byte"}, {999, "999 bytes"}, {1000, "1 KB"}, {912'000, "912 KB"},
        {999'499, "999 KB"}, {999'600, "1 MB"}, {1'000'000, "1 MB"}, {1'234'567, "1.2 MB"},
        {999'960'000, "1 GB"}, {3'450'000'000, "3.45 GB"}, {3'400'000'000, "3.4 GB"},
        {2'000'000'000'000, "2 TB"}, {5'000'000'000'000'000, "5000 TB"}, {-1'500'000, "-1.5 MB"},
    };
    for (const auto& [count, words] : cases)
        EXPECT_EQ(Savings::bytes(count), words) << count;

    L::fixLanguageForRun(true);
    EXPECT_EQ(Savings::bytes(912'000), QStringLiteral("٩١٢ كيلوبايت"));
    EXPECT_EQ(Savings::bytes(0), QStringLiteral("٠ بايت"));
    EXPECT_EQ(Savings::bytes(1), QStringLiteral("بايت واحد"));
    EXPECT_EQ(Savings::bytes(1'234'567), QStringLiteral("١٫٢ ميغابايت"));
}
