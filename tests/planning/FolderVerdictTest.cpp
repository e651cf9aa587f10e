/*
 * Builds small folders on disk and checks the verdict each one gets: its kind, the English reason
 * and the reason shown to the user. Single folders go through inspect(), which can also be given
 * the folders that earlier sorts made, as read from a journal. Whole trees go through
 * inspectAll(), where the order, the depth and the limits of the walk matter. The tests that write
 * files do so in temporary folders, apart from one cloud folder placed under the test home.
 */
#include "common/TestSupport.h"
#include "core/AppConfig.h"
#include "core/L.h"
#include "moves/Journal.h"
#include "planning/FolderVerdict.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using TestSupport::writeFile;
using Kind = FolderVerdict::Kind;

namespace {

// A name ending in a slash becomes a folder, anything else a file of 4 bytes. The folder itself is
// made first, so an empty list still leaves an empty folder to inspect.
void makeFiles(const QString& folder, const QStringList& names)
{
    QDir().mkpath(folder);
    for (const QString& name : names)
        if (name.endsWith('/'))
            QDir().mkpath(folder + "/" + name);
        else
            writeFile(folder + "/" + name, "1234");
}

} // namespace

TEST(FolderInspector, VerdictsFollowTheRulesInOrder)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // The same "Shared with me" folder with the same four files appears twice in the table: below
    // this cloud path it is left alone, below the temporary root it is tidied. The name alone does
    // not decide.
    const QString drive = TestSupport::home() + "/Library/CloudStorage/GoogleDrive-me";
    struct Case {
        QString folder;
        QStringList entries;
        Kind kind;
        QString reason;
    };
    // Several rows sit on either side of a rule's edge. Three loose files are "Only a few files",
    // or "Already organised in folders" once a subfolder is there, and a fourth file turns the
    // verdict to tidy. "build" is made by an app but "Build" is not, so that match minds case,
    // while "DROPBOX" in capitals is still recognised. "web" has both package.json and a Makefile,
    // and package.json is the one named. Twelve files of one type are not called mixed, but four
    // files of three types are.
    const Case cases[] = {
        {root + "/site", {".git/", "index.html"}, Kind::leaveAlone, "Code project (Git)"},
        {root + "/web", {"package.json", "Makefile", "a.js"}, Kind::leaveAlone, "Code project (package.json)"},
        {root + "/ios", {"MyApp.xcodeproj/", "notes.txt"}, Kind::leaveAlone, "App project"},
        {root + "/node_modules", {"left-pad/"}, Kind::leaveAlone, "Made by an app"},
        {root + "/build", {"a.o"}, Kind::leaveAlone, "Made by an app"},
        {root + "/Build", {"a.o"}, Kind::organised, "Only a few files"},
        {root + "/Holiday.photoslibrary", {"database/"}, Kind::leaveAlone, "App library"},
        {root + "/Photos", {"Catalog.lrcat", "a.jpg"}, Kind::leaveAlone, "App library"},
        {drive + "/Shared with me", {"a.pdf", "b.pdf", "c.pdf", "d.pdf"}, Kind::leaveAlone, "Shared with other people"},
        {root + "/Shared with me", {"a.pdf", "b.pdf", "c.pdf", "d.pdf"}, Kind::tidy, "4 loose files"},
        {root + "/DROPBOX", {"a.pdf"}, Kind::leaveAlone, "Synced by another app"},
        {root + "/Empty", {}, Kind::empty, "Empty"},
        {root + "/OnlyHidden", {".DS_Store"}, Kind::empty, "Empty"},
        {root + "/Few", {"a.pdf", "b.pdf", "c"}, Kind::organised, "Only a few files"},
        {root + "/Filed", {"a.pdf", "b.pdf", "c.pdf", "Sub/"}, Kind::organised, "Already organised in folders"},
        {root + "/Mixed", {"a.pdf", "b.png", "c.docx", "d.pdf"}, Kind::tidy, "4 loose files, mixed types"},
        {root + "/Pdfs", {"1.pdf", "2.pdf", "3.pdf", "4.pdf", "5.pdf", "6.pdf", "7.pdf", "8.pdf", "9.pdf", "10.pdf",
                          "11.pdf", "12.pdf"}, Kind::tidy, "12 loose files"},
    };
    for (const Case& c : cases) {
        makeFiles(c.folder, c.entries);
        const FolderVerdict verdict = FolderInspector::inspect(c.folder);
        EXPECT_EQ(verdict.kind, c.kind) << c.folder.toStdString();
        EXPECT_EQ(verdict.reason, c.reason) << c.folder.toStdString();
    }

    // /etc is protected; the verdict still carries the folder's counts.
    const FolderVerdict system = FolderInspector::inspect("/etc/");
    EXPECT_EQ(system.reason, "System folder");
    EXPECT_EQ(system.symbol, "lock.fill");
    // The trailing slash passed in is dropped from the stored path.
    EXPECT_EQ(system.url, "/etc");
    // What /etc holds differs between machines, so only a total above zero can be expected.
    EXPECT_GT(system.looseFiles + system.folders, 0);

    const FolderVerdict filed = FolderInspector::inspect(root + "/Filed");
    // The 12 is the byte total, 3 files of 4 bytes each. In English the shown reason, the last
    // field, equals the key.
    EXPECT_EQ(filed, (FolderVerdict {root + "/Filed", Kind::organised, "Already organised in folders", "checkmark.circle.fill",
                                     3, 1, 12, 1, "Already organised in folders"}));
}

// In Arabic the reason a person reads is Arabic, with Arabic counts; the English one stays the key.
TEST(FolderInspector, ShownReasonsFollowTheLanguage)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    L::fixLanguageForRun(true);
    const std::tuple<QString, QStringList, QString> cases[] = {
        {root + "/web", {"package.json"}, "مشروع برمجي (package.json)"},
        {root + "/Mixed", {"a.pdf", "b.png", "c.docx", "d.pdf", "e.pdf"}, "٥ ملفات متفرقة، من أنواع مختلفة"},
        {root + "/Empty", {}, "فارغ"},
    };
    for (const auto& [folder, entries, shown] : cases) {
        makeFiles(folder, entries);
        const FolderVerdict verdict = FolderInspector::inspect(folder);
        EXPECT_EQ(TestSupport::seen(verdict.shownReason), shown) << folder.toStdString();
        EXPECT_FALSE(verdict.reason.isEmpty());
        EXPECT_NE(verdict.reason, verdict.shownReason);
    }
    // Clears the fixed language instead of choosing one, so later tests do not inherit Arabic.
    L::fixLanguageForRun(std::nullopt);
}

TEST(FolderInspector, FoldersAnEarlierTidyMadeStaySortedUntilItIsUndone)
{
    QTemporaryDir dir;
    const QString made = dir.path() + "/Invoices";
    QStringList forty;
    // Forty loose files would normally be a clear case for tidying, so an organised verdict can
    // only come from the journal.
    for (int i = 0; i < 40; ++i)
        forty << QString("bill %1.pdf").arg(i);
    makeFiles(made, forty);

    const Journal journal(SupportFolder {dir.path() + "/support", false});
    Batch batch = Batch::make("Tidy", dir.path());
    // The link between batch and folder is this list of created folders; the batch has no moves at
    // all.
    batch.createdFolders = {made};
    ASSERT_TRUE(journal.save(batch));
    const FolderVerdict sorted = FolderInspector::inspect(made, FolderInspector::madeBySort(journal));
    EXPECT_EQ(sorted.kind, Kind::organised);
    EXPECT_EQ(sorted.reason, "Sorted by " + AppConfig::appName() + " before");
    EXPECT_EQ(sorted.looseFiles, 40);

    // Saving the same batch again replaces its journal entry. madeBySort() is called afresh below
    // and no longer returns the folder, so the ordinary count decides again.
    batch.undone = true;
    ASSERT_TRUE(journal.save(batch));
    EXPECT_EQ(FolderInspector::inspect(made, FolderInspector::madeBySort(journal)).reason, "40 loose files");
}

TEST(FolderInspector, WalkIsPreOrderAndStopsAtItsLimits)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    makeFiles(root, {"b/", "A/x/", "A/x/y/", "code/.git/", "code/src/", "10/", "9/"});
    std::vector<QString> walked;
    // Each entry is the folder's name followed by its depth: "91" is folder 9 at depth 1 and "101"
    // is folder 10 at depth 1. The root itself is not listed.
    for (const FolderVerdict& verdict : FolderInspector::inspectAll(Journal(SupportFolder::standard()), root))
        walked.push_back(verdict.name() + QString::number(verdict.depth));
    // Never inside the code project; numbers by value; each folder before its own.
    EXPECT_EQ(walked, (std::vector<QString> {"91", "101", "A1", "x2", "y3", "b1", "code1"}));

    QString deep = root + "/deep";
    // Ten nested folders, d0 to d9. With d0 at depth 1, the default limit ends the walk at d7,
    // depth 8.
    for (int level = 0; level < 10; ++level)
        deep += "/d" + QString::number(level);
    QDir().mkpath(deep);
    const std::vector<FolderVerdict> chain = FolderInspector::inspectAll(Journal(SupportFolder::standard()), root + "/deep");
    ASSERT_EQ(chain.size(), 8u);
    EXPECT_EQ(chain.back().depth, 8);

    // The cap cuts the list in walking order, not level by level: 9, 10, A, x and y use up the
    // five, so y at depth 3 gets in while b at depth 1 does not.
    const std::vector<FolderVerdict> firstFive = FolderInspector::inspectAll(Journal(SupportFolder::standard()), root, FolderInspector::deepest, 5);
    ASSERT_EQ(firstFive.size(), 5u);
    EXPECT_EQ(firstFive.back().name(), "y");
}
