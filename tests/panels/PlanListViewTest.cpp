/*
 * Checks the list that presents a sorting plan: its sentence, its grouping into families, when it
 * rebuilds, and what clicks ask for. A fixture builds a plan together with the file records its
 * folders point to by id, and the tests alter copies or flags before showing it. Three separate
 * states decide what a row says: the folder's own tick, files unticked one by one, and files
 * already moved. The list only reports clicks through its callbacks; what it shows follows from
 * the next plan it is given.
 */
#include "ActivityFixture.h"

#include "core/L.h"
#include "design/VKLabel.h"
#include "panels/PlanListView.h"
#include "views/FolderMapLayout.h"
#include "panels/PlanRow.h"

#include <QCheckBox>

namespace {

// A plan of planned folders with `counts[i]` files each, and the files.
struct Fixture {
    VizeVuzi plan;
    // The files of all folders together; a folder refers to its own by id only.
    std::vector<DariVado> items;

    // The planned folder, valid until the next add.
    Bucket& add(const QString& name, int files)
    {
        std::vector<QUuid> ids;
        for (int i = 0; i < files; ++i) {
            // Only the first word of the folder's name goes into the path, so "Photos / Paris"
            // gives "Photos 0.pdf" and its slash adds no directory. The kind is PDF whatever the
            // folder is called, so the families tested below cannot come from the files' kinds.
            items.emplace_back(QStringLiteral("/home/u/Downloads/%1 %2.pdf").arg(name.section(QLatin1Char(' '), 0, 0)).arg(i),
                DariVado::Kind::pdf, 100, std::nullopt, std::nullopt);
            ids.push_back(items.back().id);
        }
        plan.buckets.emplace_back(name, ids, QStringLiteral("doc"), 0, QStringLiteral("Because they look alike"));
        return plan.buckets.back();
    }
};

// The list of ids as a set, the form that both the unticked files and the moved files take.
QSet<QUuid> idsOf(const Bucket& bucket) { return QSet<QUuid>(bucket.itemIDs.begin(), bucket.itemIDs.end()); }

} // namespace

TEST(PlanListView, SentenceTellsWhatThePlanWillDo)
{
    struct Case {
        // Tells the two zero cases apart: without folders the files are still being read, with
        // folders a total of 0 means all is done.
        bool hasFolders;
        int total;
        int folders;
        QString text;
    };
    const Case cases[] = {
        {false, 0, 0, QStringLiteral("Reading the files to see where they belong.")},
        {true, 0, 0, QStringLiteral("Everything in the plan is sorted. Undo puts it all back.")},
        {true, 1, 1, QStringLiteral("1 file to sort into 1 folder. Click a folder to check its files and why.")},
        {true, 7, 3, QStringLiteral("7 files to sort into 3 folders. Click a folder to check its files and why.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanListView::sentence(c.hasFolders, c.total, c.folders), c.text);
    // In Arabic the folders follow a preposition, so two of them take "مجلدين".
    L::fixLanguageForRun(true);
    // Two files use the dual noun without a digit, while 12 and 3 are written in Arabic digits,
    // each with its own noun form.
    EXPECT_EQ(PlanListView::sentence(true, 2, 2), QStringLiteral("ملفان للترتيب في مجلدين. انقر مجلدًا لتفحص ملفاته وتعرف السبب."));
    EXPECT_EQ(PlanListView::sentence(true, 12, 3), QStringLiteral("١٢ ملفًا للترتيب في ٣ مجلدات. انقر مجلدًا لتفحص ملفاته وتعرف السبب."));
    // The language set above stays in force until changed, and the next checks expect English.
    L::fixLanguageForRun(false);

    PlanListView list;
    // No score and an empty plan: the headline says it is still looking, and the sentence is the
    // one for no folders.
    list.show(QStringLiteral("Downloads"), std::nullopt, VizeVuzi {}, {}, {});
    EXPECT_EQ(list.headline()->text(), QStringLiteral("Looking…"));
    EXPECT_EQ(list.subtitle()->text(), cases[0].text);
    // A folder's name is shown as it is written, in either language: only labels go in capitals.
    EXPECT_EQ(list.overline()->text(), QStringLiteral("Downloads"));
    EXPECT_TRUE(list.rows().isEmpty());
    // Only the fixed word "Inside" goes in capitals here, since the rest is a folder's name. The
    // family below is all label, so all of it does.
    EXPECT_EQ(FolderMapLayout::familyTitle(QStringLiteral("Inside Old things")), QStringLiteral("INSIDE Old things"));
    EXPECT_EQ(FolderMapLayout::familyTitle(QStringLiteral("By kind of file")), QStringLiteral("BY KIND OF FILE"));
    L::fixLanguageForRun(true);
    list.show(QStringLiteral("Messy ar-dark"), std::nullopt, VizeVuzi {}, {}, {});
    EXPECT_EQ(list.overline()->text(), QStringLiteral("Messy ar-dark"));
    L::fixLanguageForRun(false);
}

TEST(PlanListView, GroupsFoldersByFamilyInPlanOrder)
{
    Fixture f;
    f.add(QStringLiteral("PDFs"), 2);
    f.add(QStringLiteral("Screenshots"), 1);
    f.add(QStringLiteral("Photos / Paris"), 8);
    // The returned reference is used at once, before another add could move the folders. These 4
    // files stay out of the totals, which leaves 2 + 1 + 8 = 11 files in 3 folders.
    f.add(QStringLiteral("Images"), 4).isEnabled = false;
    PlanListView list;
    list.show(QStringLiteral("Downloads"), 55, f.plan, f.items, {});

    // A family stands where its first folder stands in the plan. Images was added last but joins
    // PDFs, so the rows run PDFs, Images, Screenshots, Photos / Paris.
    EXPECT_EQ(list.families(), (QStringList {QStringLiteral("By kind of file"), QStringLiteral("Screenshots"), QStringLiteral("Photos and trips")}));
    const QList<PlanRow*> rows = list.rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1]->countLabel()->text(), QStringLiteral("4")); // Images sits with PDFs
    EXPECT_FALSE(rows[1]->tick()->isChecked());
    EXPECT_EQ(rows[1]->opacity(), 0.5);
    // The folder has 8 files, yet the row stops at its limit of pictures.
    EXPECT_EQ(rows[3]->thumbnails().size(), PlanRow::mostThumbnails);
    // The unticked folder adds nothing to the totals.
    EXPECT_EQ(list.subtitle()->text(), QStringLiteral("11 files to sort into 3 folders. Click a folder to check its files and why."));
    EXPECT_EQ(list.headline()->text(), QStringLiteral("Getting messy"));
}

TEST(PlanListView, RebuildsOnlyWhenWhatItShowsChanges)
{
    Fixture f;
    f.add(QStringLiteral("PDFs"), 3);
    f.add(QStringLiteral("Screenshots"), 2);
    const Bucket pdfs = f.plan.buckets[0];
    PlanListView list;
    list.show(QStringLiteral("Downloads"), 40, f.plan, f.items, {});
    // The row pointers are kept so that the comparison below proves the same widgets stayed, not
    // just equal ones.
    const QList<PlanRow*> first = list.rows();

    // Reasons and file records alone do not show in the rows' signature.
    VizeVuzi reworded = f.plan;
    reworded.buckets[0].reason = QStringLiteral("Another reason");
    list.show(QStringLiteral("Downloads"), 40, reworded, f.items, {});
    EXPECT_EQ(list.rebuilds(), 1);
    EXPECT_EQ(list.rows(), first);

    // Each variant starts from the untouched plan, so it differs from that plan in one respect.
    VizeVuzi toggled = f.plan;
    toggled.buckets[0].isEnabled = false;
    list.show(QStringLiteral("Downloads"), 40, toggled, f.items, {});
    EXPECT_EQ(list.rebuilds(), 2);

    VizeVuzi leftOut = f.plan;
    leftOut.unticked.insert(pdfs.itemIDs[0]);
    list.show(QStringLiteral("Downloads"), 40, leftOut, f.items, {});
    EXPECT_EQ(list.rebuilds(), 3);
    // One of the 3 files is unticked, so the row counts 2 although the folder still holds all
    // three ids.
    EXPECT_EQ(list.rows()[0]->countLabel()->text(), QStringLiteral("2"));
}

TEST(PlanListView, SortedFoldersAndUntickedFiles)
{
    Fixture f;
    f.add(QStringLiteral("PDFs"), 3);
    f.add(QStringLiteral("Images"), 2);
    const Bucket moved = f.plan.buckets[0];
    // Unticks both files of Images but leaves the folder itself ticked.
    f.plan.unticked = idsOf(f.plan.buckets[1]);
    PlanListView list;
    // The last argument holds the files already moved, here all of PDFs, which makes that folder
    // count as sorted.
    list.show(QStringLiteral("Downloads"), 90, f.plan, f.items, idsOf(moved));
    const QList<PlanRow*> rows = list.rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0]->showsSorted());
    EXPECT_EQ(rows[0]->countLabel()->text(), QStringLiteral("Sorted"));
    EXPECT_EQ(rows[0]->opacity(), 0.6);
    EXPECT_TRUE(rows[0]->thumbnails().isEmpty());
    // Left out one by one, none moved: "0" at full strength.
    EXPECT_FALSE(rows[1]->showsSorted());
    EXPECT_EQ(rows[1]->countLabel()->text(), QStringLiteral("0"));
    // Full strength, unlike the 0.5 of a folder that is unticked as a whole.
    EXPECT_EQ(rows[1]->opacity(), 1);
    EXPECT_EQ(list.subtitle()->text(), QStringLiteral("Everything in the plan is sorted. Undo puts it all back."));
}

TEST(PlanListView, ClicksAskToCheckWaitingFilesAndToggleTheFolder)
{
    Fixture f;
    // The reference stays valid for the whole test because no other folder is added.
    Bucket& pdfs = f.add(QStringLiteral("PDFs"), 3);
    PlanListView list;
    QList<QUuid> checked;
    QList<QUuid> toggled;
    list.onCheck = [&](const QList<QUuid>& ids) { checked = ids; };
    list.onToggle = [&](const QUuid& id) { toggled << id; };
    // The middle file counts as moved, so a click on the row must ask for the first and third
    // only, in the folder's order.
    list.show(QStringLiteral("Downloads"), 40, f.plan, f.items, {pdfs.itemIDs[1]});
    PlanRow* row = list.rows()[0];
    // The list is never shown, so the row gets its size by hand before it is clicked.
    row->resize(600, 66);
    click(row);
    EXPECT_EQ(checked, (QList<QUuid> {pdfs.itemIDs[0], pdfs.itemIDs[2]}));
    row->tick()->click();
    // The tick reports the folder's id, not its files, and does not change its own state.
    EXPECT_EQ(toggled, QList<QUuid> {pdfs.id});
    EXPECT_TRUE(row->tick()->isChecked()) << "the tick waits for the plan";
}
