/*
 * Drives a FolderBrowser over real files and checks both what it shows and what lies on disk
 * afterwards. Renames, new folders and drops go through the browser or its model, change the disk,
 * and come back as a Batch through onChanged, which the fixture collects; a refused action must
 * leave that list empty. Opening and revealing go to recorders, so no other program starts. Tests
 * name items by their path under root, which works once showRoot() has listed them. Outside
 * changes reach the tree later, so those checks wait instead of looking at once.
 */
#include "ActivityFixture.h"

#include "design/KitStyle.h"
#include "design/VK.h"
#include "design/VKLabel.h"
#include "design/VKToast.h"
#include "moves/Journal.h"
#include "panels/FileNode.h"
#include "panels/FolderBrowser.h"
#include "panels/FolderModel.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QHeaderView>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QMimeData>
#include <QTreeView>
#include <QUrl>

// GoogleTest finds PrintTo in the namespace of the printed type, and QString is global, so this
// has to stay outside the unnamed namespace below. It makes failed comparisons show readable text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// A browser over the test's root folder, on screen, recording what it hands out.
class BrowserTest : public ActivityTest {
protected:
    void SetUp() override
    {
        ActivityTest::SetUp();
        browser.onChanged = [this](const Batch& batch) { changes.push_back(batch); };
        browser.openUrl = [this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        };
        // Like openUrl above, it answers true, so the browser takes the request as carried out.
        browser.reveal = [this](const QStringList& paths) {
            revealed << paths;
            return true;
        };
        browser.resize(900, 500);
        // FolderBrowser has a show() of its own that takes a folder and hides the one of QWidget,
        // hence the qualified call to put the window on screen.
        browser.QWidget::show();
    }

    void showRoot() { browser.show(root); }
    FileNode* node(const QString& relative) { return browser.model()->node(browser.indexOf(root + QLatin1Char('/') + relative)); }
    // Reads the disk, not the model, so a test can tell a real move from a mere change of rows.
    // Hidden files are left out, and an empty argument means root.
    QStringList names(const QString& folder = {})
    {
        QStringList out = QDir(folder.isEmpty() ? root : folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        return out;
    }
    // Replaces the selection with whole rows, added one by one in the order given. Folders in
    // between must be expanded first, or their items may have no index yet.
    void select(const QStringList& relatives)
    {
        browser.tree()->selectionModel()->clearSelection();
        for (const QString& relative : relatives)
            browser.tree()->selectionModel()->select(browser.indexOf(root + QLatin1Char('/') + relative),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Gives the event loop 30 ms by waiting for something that never comes true; the comma then
    // drops the failed wait and returns true.
    bool settled() { return waitUntil([] { return false; }, 30), true; }

    FolderBrowser browser {journal};
    std::vector<Batch> changes;
    QStringList opened;
    QStringList revealed;
};

// The caller owns the result; the tests here hold it in a unique_ptr.
QMimeData* drag(const QStringList& paths)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

} // namespace

TEST_F(BrowserTest, ListsFoldersFirstInNaturalOrderAndCounts)
{
    file(QStringLiteral("file10.txt"));
    // Natural order puts 2 before 10, where plain text order would compare "1" with "2" and put
    // file10.txt first. Case does not count either, so File2.txt is not moved ahead for its
    // capital.
    file(QStringLiteral("File2.txt"));
    file(QStringLiteral(".hidden"));
    file(QStringLiteral("b folder/x.txt"));
    QDir(root).mkpath(QStringLiteral("A folder"));
    showRoot();
    QStringList shown;
    for (int row = 0; row < browser.model()->rowCount(); ++row)
        shown << browser.model()->index(row, FolderModel::name).data().toString();
    EXPECT_EQ(shown, (QStringList {QStringLiteral("A folder"), QStringLiteral("b folder"), QStringLiteral("File2.txt"), QStringLiteral("file10.txt")}));
    EXPECT_EQ(browser.countLabel()->text(), QStringLiteral("2 folders, 2 files"));
    EXPECT_EQ(browser.model()->index(0, FolderModel::size).data().toString(), QStringLiteral("–"));
    // Folders take rows 0 and 1, so row 2 is File2.txt.
    EXPECT_EQ(browser.model()->index(2, FolderModel::size).data().toString(), QStringLiteral("5 bytes"));
    EXPECT_EQ(browser.model()->index(2, FolderModel::kind).data().toString(), QStringLiteral("plain text document"));
    EXPECT_FALSE(browser.model()->node(browser.model()->index(1, 0))->isLoaded()) << "a closed folder is not listed";
}

TEST_F(BrowserTest, ShowsOutsideChangesKeepingExpansionAndSelection)
{
    file(QStringLiteral("Inbox/old.txt"));
    file(QStringLiteral("notes.txt"));
    showRoot();
    // Expanding Inbox gets it listed and watched; the new file below is made inside it for that
    // reason.
    browser.tree()->expand(browser.indexOf(root + QStringLiteral("/Inbox")));
    select({QStringLiteral("notes.txt")});
    const QString made = root + QStringLiteral("/Inbox/new from outside.txt");
    ASSERT_TRUE(TestSupport::writeFile(made, "hello"));

    ASSERT_TRUE(waitUntil([&] { return browser.indexOf(made).isValid(); }, 1500)) << "an outside change shows within about a second";
    // The index is looked up again by path, since a reload may have made earlier ones stale.
    EXPECT_TRUE(browser.tree()->isExpanded(browser.indexOf(root + QStringLiteral("/Inbox"))));
    EXPECT_EQ(browser.selectedPaths(), QStringList {root + QStringLiteral("/notes.txt")});
    EXPECT_TRUE(browser.watched().contains(root + QStringLiteral("/Inbox")));

    // Showing the same folder again only reloads; another folder starts afresh.
    const int reloads = browser.reloads();
    // The slash at the end must not make this a different folder: it counts as one more reload of
    // the same one.
    browser.show(root + QStringLiteral("/"));
    EXPECT_EQ(browser.reloads(), reloads + 1);
    browser.show(root + QStringLiteral("/Inbox"));
    // Root is no longer watched once the browser has moved into Inbox.
    EXPECT_EQ(browser.watched(), QStringList {root + QStringLiteral("/Inbox")});
}

TEST_F(BrowserTest, RenameIsAJournaledBatchThatUndoPutsBack)
{
    file(QStringLiteral("a.txt"));
    showRoot();
    // Goes through the model, as typing in the tree does. The blanks and the tab at the ends are
    // cut and the slash becomes a hyphen, giving "b-c"; the old extension is not added back.
    ASSERT_TRUE(browser.model()->setData(browser.indexOf(root + QStringLiteral("/a.txt")), QStringLiteral("  b/c\t"), Qt::EditRole));
    EXPECT_EQ(names(), QStringList {QStringLiteral("b-c")});
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(TestSupport::seen(changes[0].title), QStringLiteral("Renamed a.txt"));
    ASSERT_TRUE(journal.batch(changes[0].id).has_value());
    // The tree must have caught up with the new name before the undo changes the disk again.
    ASSERT_TRUE(waitUntil([&] { return browser.indexOf(root + QStringLiteral("/b-c")).isValid(); }, 2000));

    const Mover::UndoResult undone = Mover::undo(journal, changes[0]);
    EXPECT_FALSE(undone.problem.has_value());
    EXPECT_EQ(names(), QStringList {QStringLiteral("a.txt")});
}

TEST_F(BrowserTest, RenamesThatChangeNothingAreRefused)
{
    file(QStringLiteral("a.txt"));
    file(QStringLiteral("taken.txt"));
    showRoot();
    // Blank names, a name that would hide the file, the name it already has and the parent
    // folder's ".." must each return false and leave no batch.
    for (const QString& typed : {QStringLiteral("   "), QStringLiteral(".secret"), QStringLiteral("a.txt"), QStringLiteral(".."), QStringLiteral("\t")})
        EXPECT_FALSE(browser.rename(node(QStringLiteral("a.txt")), typed)) << typed.toStdString();
    EXPECT_TRUE(changes.empty());
    // A sibling's name gives the mover's free variant.
    EXPECT_TRUE(browser.rename(node(QStringLiteral("a.txt")), QStringLiteral("taken.txt")));
    // The file already called taken.txt keeps its name and nothing is overwritten.
    EXPECT_EQ(names(), (QStringList {QStringLiteral("taken 2.txt"), QStringLiteral("taken.txt")}));
    EXPECT_EQ(FolderBrowser::typedName(QStringLiteral("Invoice: March/April")), QStringLiteral("Invoice- March-April"));
}

TEST_F(BrowserTest, NewFolderGoesBesideTheSelectionReadyToName)
{
    file(QStringLiteral("Inbox/a.txt"));
    showRoot();
    browser.tree()->expand(browser.indexOf(root + QStringLiteral("/Inbox")));
    // With a file selected, the new folder goes into the folder that holds the file, here Inbox
    // and not root.
    select({QStringLiteral("Inbox/a.txt")});
    browser.makeFolder();
    ASSERT_EQ(changes.size(), 1u);
    const QString made = root + QStringLiteral("/Inbox/untitled folder");
    EXPECT_EQ(changes[0].createdFolders, QStringList {made});
    EXPECT_TRUE(QFileInfo(made).isDir());
    EXPECT_EQ(browser.selectedPaths(), QStringList {made});
    // Qt item views place an open editor inside their viewport, so finding a line edit there shows
    // that naming has begun.
    auto* editor = browser.tree()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "the name is ready for typing";
    EXPECT_EQ(editor->text(), QStringLiteral("untitled folder"));

    // With nothing selected the new folder goes into root. The one in Inbox does not count as a
    // clash, so the name stays plain.
    browser.tree()->selectionModel()->clearSelection();
    browser.makeFolder();
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/untitled folder")).isDir());
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(BrowserTest, ANewFolderThatCannotBeMadeIsNoChange)
{
    QDir(root).mkpath(QStringLiteral("Gone"));
    showRoot();
    select({QStringLiteral("Gone")});
    // The folder turns into a file after it was listed: nothing can be made in it.
    ASSERT_TRUE(QDir(root).rmdir(QStringLiteral("Gone")));
    file(QStringLiteral("Gone"));
    // The selected row still stands for a folder, so the failure comes from the disk. It must end
    // in one toast, with no batch reported and nothing in the journal to undo.
    browser.makeFolder();
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(VKToast::showing(browser.window()), 1);
    EXPECT_FALSE(journal.lastUndoable().has_value());
}

TEST_F(BrowserTest, DropMovesIntoAFolderAsOneBatch)
{
    file(QStringLiteral("a.txt"));
    file(QStringLiteral("b.txt"));
    QDir(root).mkpath(QStringLiteral("Target/Inner"));
    showRoot();
    const QModelIndex target = browser.indexOf(root + QStringLiteral("/Target"));
    std::unique_ptr<QMimeData> data(drag({root + QStringLiteral("/a.txt"), root + QStringLiteral("/b.txt")}));
    // Row and column -1 with a valid parent is Qt's way of saying the drop landed on the item
    // itself, not between rows.
    ASSERT_TRUE(browser.model()->dropMimeData(data.get(), Qt::MoveAction, -1, -1, target));
    EXPECT_EQ(names(root + QStringLiteral("/Target")), (QStringList {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("Inner")}));
    // Two files but one batch, so a single undo can cover the whole drop.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(TestSupport::seen(changes[0].title), QStringLiteral("Moved into Target"));
    EXPECT_EQ(changes[0].movedCount(), 2);
}

TEST_F(BrowserTest, DropsOntoItselfItsChildOrItsOwnFolderAreRefused)
{
    QDir(root).mkpath(QStringLiteral("Target/Inner"));
    file(QStringLiteral("Target/in.txt"));
    showRoot();
    // Inner has a node once its parent is expanded; the null check below keeps the refusals from
    // passing for want of one.
    browser.tree()->expand(browser.indexOf(root + QStringLiteral("/Target")));
    FileNode* target = node(QStringLiteral("Target"));
    FileNode* inner = node(QStringLiteral("Target/Inner"));
    ASSERT_TRUE(target && inner);
    const QString folder = root + QStringLiteral("/Target");
    EXPECT_FALSE(browser.canDrop({folder}, target));
    EXPECT_FALSE(browser.canDrop({folder}, inner));
    // The file already lies in Target, so the move would change nothing.
    EXPECT_FALSE(browser.canDrop({root + QStringLiteral("/Target/in.txt")}, target));
    // Refused at the drop too, not only while dragging.
    EXPECT_FALSE(browser.drop({folder}, inner));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/Target/Inner")).isDir());
    EXPECT_TRUE(changes.empty());

    // A drag from another program is never taken.
    std::unique_ptr<QMimeData> data(drag({QStringLiteral("/etc/hostname")}));
    QWidget* viewport = browser.tree()->viewport();
    QDragEnterEvent enter(viewport->rect().center(), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // An event made by hand has no source widget, which is also how Qt presents a drag that began
    // in another program.
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(BrowserTest, OpeningShowsRunnableFilesInsteadOfStartingThem)
{
    file(QStringLiteral("report.pdf"));
    file(QStringLiteral("install.sh"), "#!/bin/sh\necho hi\n");
    QDir(root).mkpath(QStringLiteral("Folder"));
    showRoot();
    browser.open(browser.indexOf(root + QStringLiteral("/install.sh")));
    // The script is revealed; that it was not opened as well shows below, where the report is the
    // one entry in opened.
    EXPECT_EQ(revealed, QStringList {root + QStringLiteral("/install.sh")});
    browser.open(browser.indexOf(root + QStringLiteral("/report.pdf")));
    EXPECT_EQ(opened, QStringList {root + QStringLiteral("/report.pdf")});
    const QModelIndex folder = browser.indexOf(root + QStringLiteral("/Folder"));
    // Opening a folder toggles it in place: the first call expands it, the second closes it, and
    // neither goes to openUrl.
    browser.open(folder);
    EXPECT_TRUE(browser.tree()->isExpanded(folder));
    browser.open(folder);
    EXPECT_FALSE(browser.tree()->isExpanded(folder));
}

TEST_F(BrowserTest, PillsActOnTheSelectionOrTheRoot)
{
    file(QStringLiteral("a.txt"));
    QDir(root).mkpath(QStringLiteral("Sub"));
    showRoot();
    QStringList tidied;
    QStringList locked;
    browser.onTidy = [&](const QString& folder) { tidied << folder; };
    browser.onLock = [&](const QStringList& files) { locked << files; };

    // Three cases in turn: no selection gives root, a file lying in root gives root too, and a
    // selected folder gives itself.
    browser.tidySelected();
    select({QStringLiteral("a.txt")});
    browser.tidySelected();
    select({QStringLiteral("Sub")});
    browser.tidySelected();
    EXPECT_EQ(tidied, (QStringList {root, root, root + QStringLiteral("/Sub")}));

    browser.lockSelected(); // a folder only
    EXPECT_TRUE(locked.isEmpty());
    EXPECT_EQ(VKToast::showing(browser.window()), 1);
    // In a mixed selection the folder is dropped and just the file is passed on.
    select({QStringLiteral("Sub"), QStringLiteral("a.txt")});
    browser.lockSelected();
    EXPECT_EQ(locked, QStringList {root + QStringLiteral("/a.txt")});

    browser.showInFinder();
    EXPECT_EQ(revealed, (QStringList {root + QStringLiteral("/Sub"), root + QStringLiteral("/a.txt")}));
    browser.tree()->selectionModel()->clearSelection();
    // With nothing selected the root is opened through openUrl instead of being revealed.
    browser.showInFinder();
    EXPECT_EQ(opened, QStringList {root});
}

// In the centre of the main window the bar is narrow: the pills give up their
// titles before the folder's name is cut, and the tree needs no sideways scroller.
TEST_F(BrowserTest, ANarrowBarKeepsTheFolderNameAndTheTreeFits)
{
    file(QStringLiteral("a rather long file name for the narrow centre.txt"));
    showRoot();
    browser.resize(1100, 500);
    // A resize lays out the bar through events, so the pills are checked after the loop has run.
    settled();
    EXPECT_FALSE(browser.compactPills());
    browser.resize(690, 500);
    settled();
    EXPECT_TRUE(browser.compactPills());
    EXPECT_GE(browser.pathLabel()->width(), 150);
    EXPECT_FALSE(browser.tree()->horizontalScrollBar()->isVisible());
}

// The column titles follow a change of look made while the browser is open.
TEST_F(BrowserTest, HeaderInkFollowsALiveLookChange)
{
    KitStyle::take();
    showRoot();
    // Dark, light, dark again makes the header switch in both directions, whichever look was in
    // force before.
    for (const VK::Look look : {VK::Look::dark, VK::Look::light, VK::Look::dark}) {
        VK::apply(look);
        QApplication::processEvents();
        const QPalette wanted = KitStyle::palette(look == VK::Look::dark);
        EXPECT_EQ(browser.tree()->header()->palette().color(QPalette::ButtonText), wanted.color(QPalette::ButtonText));
        EXPECT_EQ(browser.tree()->header()->palette().color(QPalette::Button), wanted.color(QPalette::Button));
    }
    // Puts back the shared look, which would otherwise carry over into later tests.
    VK::apply(VK::Look::system);
}
