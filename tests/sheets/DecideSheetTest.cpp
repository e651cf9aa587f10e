/*
 * Checks the sheet that goes through files one at a time and asks where each should go. The
 * fixture writes real files, plans them into one folder, and hands the sheet callbacks that record
 * each decision and count how often it finishes. Tests then drive the sheet through its methods
 * and compare the record: a folder name for a choice, no value for a file left alone, and no entry
 * at all for one that was skipped or whose typed name was refused.
 */
#include "QuestionFixtures.h"
#include "SheetShots.h"

#include "common/TestSupport.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKRow.h"
#include "sheets/DecideSheet.h"

#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>

using namespace QuestionFixtures;

namespace {

// Real files in a "Downloads" folder inside a temporary one, each planned
// into "Projects / Acme".
class DecideSheetTest : public QuestionsTest {
protected:
    // Adds to items and does not clear them, so a test that calls it twice must empty items in
    // between. The plan is built anew from all items each time.
    void make(int count)
    {
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Downloads")));
        for (int i = 0; i < count; ++i) {
            const QString path = folder.filePath(QString("Downloads/quote %1.pdf").arg(i));
            ASSERT_TRUE(TestSupport::writeFile(path, "Quote for Acme"));
            // 14 is the length in bytes of the text written above.
            items.emplace_back(path, DariVado::Kind::pdf, 14, std::nullopt, std::nullopt);
            items.back().editFindings().text = "Quote for Acme";
        }
        plan.buckets = {bucket("Projects / Acme", idsOf(items))};
    }
    // The plan is passed as a function, so the sheet gets the fixture's plan as it stands when it
    // asks. The callbacks write to the fixture's members, so the sheet must not outlive the test.
    std::unique_ptr<DecideSheet> sheet()
    {
        return std::make_unique<DecideSheet>(
            items, [this] { return plan; }, QStringList {"Docs"}, remembered,
            [this](const QUuid& id, const std::optional<QString>& folder) { decided.emplace_back(id, folder); },
            [this] { ++done; });
    }

    QTemporaryDir folder;
    std::vector<DariVado> items;
    VizeVuzi plan;
    std::vector<std::pair<QUuid, std::optional<QString>>> decided;
    int done = 0;
};

} // namespace

TEST_F(DecideSheetTest, CounterAndMarks)
{
    make(1);
    auto one = sheet();
    EXPECT_EQ(one->counter(), "Check and decide");
    EXPECT_EQ(one->pipCount(), 0);

    items.clear();
    make(15);
    auto many = sheet();
    EXPECT_EQ(many->counter(), "Check and decide · File 1 of 15");
    // Thirteen skips lead from file 1 to file 14. The counter goes on to name the true total,
    // while the pips stop at 12 for fifteen files.
    for (int i = 0; i < 13; ++i)
        many->skip();
    EXPECT_EQ(many->counter(), "Check and decide · File 14 of 15");
    EXPECT_EQ(many->pipCount(), 12);
    EXPECT_TRUE(decided.empty());
}

TEST_F(DecideSheetTest, RowsLeaveItTypedNamesAndDone)
{
    make(4);
    auto asked = sheet();
    ASSERT_FALSE(asked->rows().empty());
    EXPECT_EQ(asked->rows().front()->titleLabel()->text(), "Acme");
    EXPECT_TRUE(asked->rows().front()->isSelected());
    EXPECT_LE(asked->rows().size(), 5u);

    asked->applyChoice(); // the suggestion
    asked->elsewhere()->setEditText("  ..  ");
    asked->applyChoice(); // a name that could leave the folder is no choice
    EXPECT_EQ(asked->problemText(), "“..” stands for the folder above, not a name: type just the name.");
    EXPECT_EQ(asked->elsewhere()->currentText(), "  ..  "); // kept to be mended
    asked->elsewhere()->setEditText("../../../outside-root");
    asked->applyChoice();
    EXPECT_FALSE(asked->problemText().isEmpty());
    asked->elsewhere()->setEditText("Clients/Meridar");
    asked->applyChoice();
    asked->elsewhere()->setEditText("Ignored");
    asked->leaveIt(); // whatever the field holds
    // Five choices were tried, but the two refused names left the sheet on the same file. The
    // second entry is therefore the name typed after them, with its slash turned into a hyphen.
    ASSERT_EQ(decided.size(), 3u);
    EXPECT_EQ(decided[0].second, "Projects / Acme");
    EXPECT_EQ(decided[1].second, "Clients-Meridar");
    EXPECT_TRUE(asked->problemText().isEmpty());
    EXPECT_EQ(decided[2].second, std::nullopt);

    // The fourth file is still open here. Finishing early records no decision for it, and a second
    // call must not report the end again.
    asked->finish();
    asked->finish();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(decided.size(), 3u);
}

TEST_F(DecideSheetTest, LastFileClosesTheSheet)
{
    make(1);
    // Cleared before the sheet is built, so the file has no folder to suggest. Applying then hands
    // on no folder, and as this was the only file the sheet is done.
    plan.buckets.clear();
    auto asked = sheet();
    // No planned folder: no suggestion, nothing picked.
    for (VKRow* row : asked->rows())
        EXPECT_FALSE(row->isSelected());
    asked->applyChoice();
    ASSERT_EQ(decided.size(), 1u);
    EXPECT_EQ(decided[0].second, std::nullopt);
    EXPECT_EQ(done, 1);
}

// The lock into Cofra is there only when the owner can lock: never a dead button.
TEST_F(DecideSheetTest, LockShowsOnlyWhenTheOwnerCanLock)
{
    make(2);
    auto asked = sheet();
    // A child widget counts as visible only while its window is shown. Without this the first
    // check would pass for any button.
    asked->show();
    EXPECT_FALSE(asked->lockButton()->isVisible());
    std::vector<QString> locked;
    asked->setOnLock([&](const DariVado& file) { locked.push_back(file.name()); });
    EXPECT_TRUE(asked->lockButton()->isVisible());
    EXPECT_TRUE(asked->lockButton()->isEnabled());
    asked->lockInVault();
    EXPECT_EQ(locked, std::vector<QString> {"quote 0.pdf"});
    EXPECT_EQ(asked->index(), 0) << "locking decides nothing";
}

TEST_F(DecideSheetTest, Screenshots)
{
    make(3);
    // Shown as the program shows it: the owner can lock files into Cofra.
    const auto made = [&](bool) {
        auto* shown = new DecideSheet(items, [this] { return plan; }, {"Docs"}, remembered, {}, {});
        shown->setOnLock([](const DariVado&) {});
        return shown;
    };
    SheetShots::everyLook("decide", made);
    // A typed folder the gate refuses: the field keeps it, the reason stands under it.
    SheetShots::everyLook(
        "decide-refused", made,
        [](QWidget* window) {
            // The cast holds because the factory above makes nothing but a DecideSheet.
            auto* sheet = static_cast<DecideSheet*>(window);
            sheet->elsewhere()->setEditText("../../../outside-root");
            sheet->applyChoice();
        });
}
