/*
 * Runs the Google Drive browser panel against a drive served inside the test process and checks
 * what a user would see and trigger. The fixture links an account, fills the server with items,
 * and opens a browser whose listings and previews run on the fixture's own thread pool. Tests then
 * choose, expand or click rows through helpers that look rows up by name, wait for the answers,
 * and compare the outline, side panel and status line. Because answers arrive later, a test reads
 * an "Opening…" state before waiting and a result after it. Two tests also save pictures in both
 * languages and both looks, one of them measuring the Size column's alignment.
 */
#include "ActivityFixture.h"
#include "cloud/RemoteAccounts.h"
#include "cloud/RemoteCatalog.h"
#include "common/GoogleDriveServer.h"
#include "common/LinkedDrive.h"
#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "design/VK.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "panels/DriveBrowser.h"
#include "panels/DriveOutline.h"
#include "panels/VaultLock.h"
#include "panels/VaultLockTexts.h"
#include "securerecords/GrantStore.h"
#include "design/VKToast.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTreeView>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

using Request = LoopbackHttpServer::Request;
using Response = LoopbackHttpServer::Response;

// One flat colour, so a single pixel from the middle tells which picture is on show. PNG is
// lossless, so the colour can be compared exactly after decoding.
QByteArray picture(const QColor& colour)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The defaults give a 2,400 byte text file at the top of the drive, which the outline shows as "2
// KB". The web link ends in the id, so a test can tell from an opened page which item it came
// from.
ServedItem file(const QString& id, const QString& name, const QString& mime = QStringLiteral("text/plain"), qint64 size = 2'400,
                const QString& parent = QStringLiteral("root"))
{
    ServedItem item;
    item.id = id;
    item.name = name;
    item.parent = parent;
    item.mime = mime;
    item.size = size;
    item.modified = QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC);
    item.extra = {{"webViewLink", ("https://drive.example/file/" + id).toStdString()}};
    return item;
}

// A drive with folders of every kind, a few files and two pictures with previews.
// The trailing end of the ink in `area` of `picture`: the rightmost column
// whose pixels stand apart from `paper`, the leftmost one in a right-to-left view.
std::optional<int> inkEnd(const QImage& picture, const QRect& area, const QColor& paper, bool rightToLeft)
{
    // Stays empty when no pixel stands out, which callers must tell apart from a column number.
    std::optional<int> end;
    // Every line of the area is scanned, since the last glyph may reach its furthest column on any
    // of them.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (std::abs(picture.pixelColor(x, y).lightness() - paper.lightness()) > 50)
                end = !end ? x : rightToLeft ? std::min(*end, x) : std::max(*end, x);
    return end;
}

// The Size column's title ends where its figures end, in either direction.
void expectSizeTitleOverItsFigures(QTreeView* tree, const std::vector<QModelIndex>& rows, bool rightToLeft)
{
    QHeaderView* header = tree->header();
    const QImage titles = header->grab().toImage();
    const int section = DriveOutline::size;
    // Two pixels are left off at the top and bottom so that the header's border lines are not
    // taken for ink.
    const QRect titleArea(header->sectionViewportPosition(section), 2, header->sectionSize(section), titles.height() - 4);
    // The paper colour is sampled at the top of the title's own section, above the area searched
    // for ink.
    const auto title = inkEnd(titles, titleArea, titles.pixelColor(titleArea.center().x(), 1), rightToLeft);
    ASSERT_TRUE(title) << "no Size title";
    const QImage port = tree->viewport()->grab().toImage();
    for (const QModelIndex& index : rows) {
        const QRect cell = tree->visualRect(index.siblingAtColumn(section)).adjusted(0, 3, 0, -3);
        // Paper is taken from the middle of the viewport near its bottom edge, so the rows must
        // leave that spot empty.
        const auto figure = inkEnd(port, cell, port.pixelColor(port.width() / 2, port.height() - 2), rightToLeft);
        ASSERT_TRUE(figure) << index.data().toString().toStdString();
        // Three pixels of slack allow for glyph shapes: with the title ending at column 500, a
        // figure may end anywhere from 497 to 503.
        EXPECT_NEAR(*figure, *title, 3) << index.data().toString().toStdString() << (rightToLeft ? " right to left" : " left to right");
    }
}

// Holds the served drive, the account linked to it and the browser under test. A test calls open()
// to see the panel before its first answer, or listed() to go on once the top has loaded or
// failed. Each call replaces the previous browser.
class DriveBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings and support folder are switched to the fixture's own before the account is
        // linked, so linking already works with them.
        Defaults::replaceStandard(&settings);
        RemoteAccounts::useSupportFolder(support.path());
        account = LinkedDrive::link(server, settings);
        ServedItem work = servedFolder(QStringLiteral("work"), QStringLiteral("Work"), QStringLiteral("root"));
        // Work gets a date here while Archive gets none, which gives the side panel one folder
        // with a "Changed" part and one without.
        work.modified = QDateTime(QDate(2026, 2, 1), QTime(12, 0), Qt::UTC);
        ServedItem shared = servedFolder(QStringLiteral("shared"), QStringLiteral("Holiday plans"), QStringLiteral("root"));
        // Not being the owner is what dims this folder and takes its tidy button away.
        shared.extra = {{"ownedByMe", false}};
        // Served out of order on purpose, so the outline has to do the sorting. Thirteen items sit
        // at the top; leaving out the two whose names start with a dot gives the 4 folders and 7
        // files of the summary. The last item lies inside Work.
        server.items = {
            file(QStringLiteral("r10"), QStringLiteral("Report 10.pdf"), QStringLiteral("application/pdf")),
            work,
            file(QStringLiteral("hidden"), QStringLiteral(".settings")),
            file(QStringLiteral("banana"), QStringLiteral("Banana.txt")),
            servedFolder(QStringLiteral("secret"), QStringLiteral(".secret"), QStringLiteral("root")),
            shared,
            file(QStringLiteral("r2"), QStringLiteral("Report 2.pdf"), QStringLiteral("application/pdf")),
            servedFolder(QStringLiteral("broken"), QStringLiteral("Archive"), QStringLiteral("root")),
            file(QStringLiteral("apple"), QStringLiteral("apple.txt")),
            servedFolder(QStringLiteral("slash"), QStringLiteral("a/b"), QStringLiteral("root")),
            file(QStringLiteral("doc"), QStringLiteral("Plan"), QStringLiteral("application/vnd.google-apps.document"), 0),
            file(QStringLiteral("beach"), QStringLiteral("beach.jpg"), QStringLiteral("image/jpeg")),
            file(QStringLiteral("sunset"), QStringLiteral("sunset.jpg"), QStringLiteral("image/jpeg")),
            file(QStringLiteral("inside"), QStringLiteral("notes.txt"), QStringLiteral("text/plain"), 10, QStringLiteral("work")),
        };
        server.find(QStringLiteral("beach"))->preview = picture(QColor(30, 120, 200));
        server.find(QStringLiteral("sunset"))->preview = picture(QColor(220, 90, 30));
        // Replaces the usual web link with one to a local file, which the browser must refuse to
        // open.
        server.find(QStringLiteral("apple"))->extra = {{"webViewLink", "file:///etc/passwd"}};
        // A fixed count, whatever the machine's processor offers, lets several requests be under
        // way at once, such as the previews of two pictures chosen in quick succession.
        pool.setMaxThreadCount(4);
    }
    void TearDown() override
    {
        // Work still on the pool may report back to the browser, so it is let finish before the
        // browser goes.
        drain();
        browser.reset();
        RemoteAccounts::remove(account);
        // The standard settings point at a member of this fixture, so that pointer must be dropped
        // before the fixture is destroyed.
        Defaults::replaceStandard(nullptr);
        VK::apply(VK::Look::system);
    }

    // Lets every listing and preview under way get its answer and come back.
    void drain()
    {
        // An idle pool means that the requests have ended, not that their results have been taken
        // in. The events processed afterwards deliver what was queued for this thread.
        EXPECT_TRUE(TestSupport::waitFor([&] { return pool.activeThreadCount() == 0; }));
        QApplication::processEvents();
    }
    // Returns without waiting, so the opening state can still be read. The new browser is built
    // before the assignment destroys the old one.
    DriveBrowser& open()
    {
        browser = std::make_unique<DriveBrowser>(account, pool);
        browser->resize(860, 600);
        browser->show();
        return *browser;
    }
    // A failed listing ends the wait as well as a successful one, so a test that needs rows or a
    // problem must still check which it got.
    DriveBrowser& listed()
    {
        open();
        EXPECT_TRUE(TestSupport::waitFor([&] { return browser->outline()->root()->children.has_value() || browser->outline()->root()->problem; }));
        return *browser;
    }
    // Compares the entry's own name rather than the row's text, which can carry a suffix such as
    // "· Opening…". It looks at the direct children of the parent alone, and a missing name fails
    // the test and yields an invalid index.
    QModelIndex row(const QString& name, const QModelIndex& parent = {}) const
    {
        const DriveOutline* outline = browser->outline();
        for (int i = 0; i < outline->rowCount(parent); ++i)
            if (outline->node(outline->index(i, 0, parent))->entry.name == name)
                return outline->index(i, 0, parent);
        ADD_FAILURE() << "no row " << name.toStdString();
        return {};
    }
    // Finds rows at the top level only, as it passes no parent on to row().
    QString text(const QString& name, int column) const
    {
        const QModelIndex at = row(name);
        return browser->outline()->index(at.row(), column, at.parent()).data().toString();
    }
    // Replaces the whole choice in a single selection change, so the panel never passes through
    // the intermediate choices. Repeated calls do not add up.
    void choose(const QStringList& names)
    {
        QItemSelection selection;
        for (const QString& name : names)
            selection.select(row(name), row(name));
        browser->tree()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Counts the requests that asked for a folder's children by its id. The path is decoded first
    // because the quotes and spaces of the query may travel percent-encoded.
    int listings(const QString& folder) const
    {
        int count = 0;
        for (const Request& request : server.calls())
            count += request.method == "GET" && QUrl::fromPercentEncoding(request.path).contains("'" + folder + "' in parents");
        return count;
    }

    // Members are destroyed from the bottom up: the browser goes first, then the pool, which waits
    // for its tasks, and only then the account, server and settings they use.
    QTemporaryDir support;
    Defaults settings;
    GoogleDriveServer server;
    RemoteAccount account;
    QThreadPool pool;
    std::unique_ptr<DriveBrowser> browser;
};

// The first checks run before any wait, so they see the panel while the top is still loading. With
// nothing chosen, tidying is offered for the top folder, while locking and the web page stay off.
TEST_F(DriveBrowserTest, OpensWithNothingChosenAndSummarisesTheTop)
{
    open();
    EXPECT_EQ(browser->status()->text(), QStringLiteral("Opening Google Drive…"));
    EXPECT_FALSE(browser->lockButton()->isEnabled());
    EXPECT_EQ(browser->lockButton()->text(), QStringLiteral("Lock in Cofra"));
    EXPECT_FALSE(browser->webButton()->isEnabled());
    EXPECT_FALSE(browser->tidyButton()->isHidden());
    EXPECT_EQ(browser->tidyButton()->text(), QStringLiteral("Tidy the top folder"));
    EXPECT_EQ(browser->fileName()->text(), QStringLiteral("Choose a file or folder"));
    EXPECT_EQ(browser->fileDetail()->text(), QStringLiteral("Click a file to see it here, or a folder to tidy it. Hold Ctrl to choose more than one."));
    ASSERT_TRUE(TestSupport::waitFor([&] { return browser->outline()->root()->children.has_value(); }));
    EXPECT_EQ(browser->status()->text(), QStringLiteral("4 folders and 7 files at the top. Open a folder to see inside."));
    for (QWidget* button : std::initializer_list<QWidget*> {browser->lockButton(), browser->webButton(), browser->tidyButton(), browser->doneButton()})
        EXPECT_FALSE(button->toolTip().isEmpty());
}

// The served order has Report 10 before Report 2 and mixes files with folders, so the expected
// list can only come from sorting. "apple.txt" precedes "Banana.txt" because case is ignored.
TEST_F(DriveBrowserTest, TheOutlineOrdersNamesAndShowsEachRowAsItIs)
{
    listed();
    QStringList names;
    for (int i = 0; i < browser->outline()->rowCount(); ++i)
        names << browser->outline()->index(i, 0).data(Qt::AccessibleTextRole).toString();
    // Folders first, numbers by value, case ignored, hidden entries never.
    EXPECT_EQ(names, (QStringList {"a/b", "Archive", "Holiday plans", "Work", "apple.txt", "Banana.txt", "beach.jpg", "Plan",
                                   "Report 2.pdf", "Report 10.pdf", "sunset.jpg"}));
    // A folder and a Google document, served here with size 0, show a dash rather than "0 KB".
    EXPECT_EQ(text("Work", DriveOutline::size), QStringLiteral("–"));
    EXPECT_EQ(text("Plan", DriveOutline::size), QStringLiteral("–"));
    EXPECT_EQ(text("Report 2.pdf", DriveOutline::size), QStringLiteral("2 KB"));
    EXPECT_EQ(text("Report 2.pdf", DriveOutline::date), QStringLiteral("14 Mar 2026"));
    EXPECT_EQ(DriveOutline::symbolFor(browser->outline()->node(row("Plan"))->entry), QStringLiteral("doc.richtext"));
    EXPECT_EQ(DriveOutline::symbolFor(browser->outline()->node(row("beach.jpg"))->entry), QStringLiteral("photo"));

    // Someone else's folder: dimmed, and its tooltip says why.
    const QModelIndex shared = row("Holiday plans");
    EXPECT_EQ(shared.data(Qt::ToolTipRole).toString(), QStringLiteral("Shared with you: it belongs to someone else."));
    EXPECT_EQ(shared.data(Qt::ForegroundRole).value<QColor>(), VK::text3().resolved());
    EXPECT_EQ(row("Work").data(Qt::ForegroundRole).value<QColor>(), VK::text().resolved());
    // A name that cannot stand as one path component: dimmed, never opened nor tidied.
    const QModelIndex slash = row("a/b");
    EXPECT_FALSE(browser->outline()->hasChildren(slash));
    EXPECT_EQ(slash.data(Qt::ForegroundRole).value<QColor>(), VK::text3().resolved());
    // An address is the parent's address plus a slash and the name, so "a/b" would read as folder
    // a holding b. The node is left without an address instead.
    EXPECT_TRUE(browser->outline()->node(slash)->url.isEmpty());
    choose({"a/b"});
    EXPECT_TRUE(browser->tidyButton()->isHidden());
}

// One choice of rows and the state of the side panel it must lead to. The texts are held as UTF-8
// and converted when compared.
struct SideCase {
    const char* what;
    QStringList chosen;
    const char* name;
    const char* detail;
    const char* lock;
    bool lockOn;
    bool webOn;
    const char* tidy; // nullptr: hidden
};

// The lock label counts files, not rows: two files give "Lock 2 in Cofra", while a folder and a
// file leave one and so no number. The web button needs exactly one chosen row. Tidying needs a
// single folder that belongs to the user.
TEST_F(DriveBrowserTest, TheSidePanelFollowsTheChoice)
{
    listed();
    const SideCase cases[] {
        {"one folder", {"Work"}, "Work", "Changed 1 Feb 2026 · Double-click to open it", "Lock in Cofra", false, true, "Tidy this folder"},
        {"a folder without a date", {"Archive"}, "Archive", "Double-click to open it", "Lock in Cofra", false, true, "Tidy this folder"},
        {"one locked folder", {"Holiday plans"}, "Holiday plans", "Double-click to open it", "Lock in Cofra", false, true, nullptr},
        {"one file", {"Report 2.pdf"}, "Report 2.pdf", "2 KB · Changed 14 Mar 2026", "Lock in Cofra", true, true, nullptr},
        {"a Google document", {"Plan"}, "Plan", "A Google document, copied as a PDF · Changed 14 Mar 2026", "Lock in Cofra", true, true, nullptr},
        {"two files", {"apple.txt", "Banana.txt"}, "2 chosen", "", "Lock 2 in Cofra", true, false, nullptr},
        {"a folder and a file", {"Work", "apple.txt"}, "2 chosen", "Folders are left out of Lock in Cofra: open them and choose the files.",
         "Lock in Cofra", true, false, nullptr},
    };
    for (const SideCase& c : cases) {
        SCOPED_TRACE(c.what);
        choose(c.chosen);
        EXPECT_EQ(browser->fileName()->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(browser->fileDetail()->text(), QString::fromUtf8(c.detail));
        EXPECT_EQ(browser->lockButton()->text(), QString::fromUtf8(c.lock));
        EXPECT_EQ(browser->lockButton()->isEnabled(), c.lockOn);
        EXPECT_EQ(browser->webButton()->isEnabled(), c.webOn);
        // isHidden() reads the button's own flag, so the check does not depend on whether its
        // parents are on screen.
        EXPECT_EQ(browser->tidyButton()->isHidden(), c.tidy == nullptr);
        if (c.tidy) {
            EXPECT_EQ(browser->tidyButton()->text(), QString::fromUtf8(c.tidy));
        }
    }
    // In row order, whatever order they were chosen in.
    choose({"sunset.jpg", "apple.txt"});
    // Stops here if the count is wrong, since the next line reads the first element.
    ASSERT_EQ(browser->selected().size(), 2);
    EXPECT_EQ(browser->selected()[0]->entry.name, QStringLiteral("apple.txt"));
}

// Asks for the same folder three times while the first answer is still pending: by expanding, by
// calling load directly, and by expanding again after a collapse. The server must see a single
// listing.
TEST_F(DriveBrowserTest, AFolderIsListedOnceAndRecordedForALaterTidy)
{
    listed();
    const QModelIndex work = row("Work");
    browser->tree()->expand(work);
    browser->outline()->load(browser->outline()->node(work));
    browser->tree()->collapse(work);
    browser->tree()->expand(work);
    // Read before any events are processed, so the listing cannot have been taken in yet.
    EXPECT_EQ(browser->status()->text(), QStringLiteral("Opening Work…"));
    EXPECT_EQ(work.data().toString(), QStringLiteral("Work  · Opening…"));
    ASSERT_TRUE(TestSupport::waitFor([&] { return browser->outline()->node(work)->children.has_value(); }));
    EXPECT_EQ(listings(QStringLiteral("work")), 1);
    EXPECT_EQ(browser->outline()->rowCount(work), 1);
    EXPECT_EQ(work.data().toString(), QStringLiteral("Work"));
    // The status is the top's summary again, not the folder's.
    EXPECT_EQ(browser->status()->text(), QStringLiteral("4 folders and 7 files at the top. Open a folder to see inside."));

    // A later scan of that folder finds it on the drive.
    const QString url = account.root() + QStringLiteral("/Work");
    EXPECT_EQ(browser->outline()->node(work)->url, url);
    EXPECT_EQ(RemoteCatalog::folderID(url, account), QStringLiteral("work"));
    RemoteCatalog::Listing scanned;
    LoopbackHttpServer::whileServing([&] { scanned = RemoteCatalog::scan(account, url); });
    ASSERT_EQ(scanned.items.size(), 1u);
    EXPECT_EQ(scanned.items[0].name(), QStringLiteral("notes.txt"));
}

TEST_F(DriveBrowserTest, AFailedFolderSaysSoAndOpensOnTheNextTry)
{
    listed();
    // Set after the top has been listed, so only Archive, served under the id "broken", fails.
    // Returning nullopt leaves a request to the server's normal answer.
    server.intercept = [](const Request& request) -> std::optional<Response> {
        if (QUrl::fromPercentEncoding(request.path).contains("'broken' in parents"))
            return ProviderServer::error(500);
        return std::nullopt;
    };
    const QModelIndex archive = row("Archive");
    browser->tree()->expand(archive);
    ASSERT_TRUE(TestSupport::waitFor([&] { return browser->outline()->node(archive)->problem.has_value(); }));
    EXPECT_EQ(archive.data().toString(), QStringLiteral("Archive  · Couldn’t open"));
    EXPECT_EQ(archive.data(Qt::ToolTipRole).toString(), *browser->outline()->node(archive)->problem);
    // The failure is told on the row and in its tooltip, while the status line goes back to the
    // summary of the top.
    EXPECT_EQ(browser->status()->text(), QStringLiteral("4 folders and 7 files at the top. Open a folder to see inside."));

    server.intercept = nullptr;
    // Expanding a row that is already expanded does nothing in a QTreeView, so it is collapsed
    // first to make the next expand a new attempt.
    browser->tree()->collapse(archive);
    browser->tree()->expand(archive);
    // Nothing is served inside Archive, so success here is an empty list of children. That differs
    // from no list at all, which means not loaded.
    ASSERT_TRUE(TestSupport::waitFor([&] { return browser->outline()->node(archive)->children.has_value(); }));
    EXPECT_EQ(archive.data().toString(), QStringLiteral("Archive"));
}

// The third answer has status 200 but a page of HTML as its body, so a successful status is not
// enough: content that does not parse must be reported as a problem too.
TEST_F(DriveBrowserTest, ARootThatCannotBeListedShowsWhy)
{
    const std::pair<const char*, Response> answers[] {
        {"signed out", ProviderServer::error(401)},
        {"server", ProviderServer::error(500)},
        {"not json", Response {200, "<html>hello</html>", "text/html"}},
    };
    for (const auto& [what, answer] : answers) {
        SCOPED_TRACE(what);
        // The answer is captured by copy, as the server keeps the handler beyond this turn of the
        // loop.
        server.intercept = [answer](const Request& request) -> std::optional<Response> {
            if (request.path.startsWith("/drive/v3/files?"))
                return answer;
            return std::nullopt;
        };
        listed();
        ASSERT_TRUE(browser->outline()->root()->problem);
        EXPECT_EQ(browser->status()->text(), *browser->outline()->root()->problem);
        EXPECT_FALSE(browser->status()->text().isEmpty());
        EXPECT_EQ(browser->status()->color().resolved(), VK::warn().resolved());
        EXPECT_EQ(browser->outline()->rowCount(), 0);
    }
}

// Chooses a second picture while the first one's preview is still being fetched. Whichever answer
// comes last, the picture on show must belong to the later choice.
TEST_F(DriveBrowserTest, ALatePreviewIsDroppedAndTheChosenOneShows)
{
    listed();
    choose({"beach.jpg"});
    choose({"sunset.jpg"});
    EXPECT_EQ(browser->previewing(), QStringLiteral("sunset"));
    const auto thumbnails = [&] {
        int count = 0;
        for (const Request& request : server.calls())
            count += request.path.startsWith("/thumbnail/");
        return count;
    };
    // Waiting for two thumbnail requests proves that the first preview was really asked for.
    // Without that, the test could pass with no late answer to drop.
    ASSERT_TRUE(TestSupport::waitFor([&] { return thumbnails() == 2 && browser->showsPreview(); }));
    // Gives the beach preview time to come back, so a wrong replacement would be visible in the
    // pixel read next.
    drain();
    const QImage shown = browser->picture()->pixmap().toImage();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2).rgb(), QColor(220, 90, 30).rgb());

    // A folder takes the symbol back; the pending preview no longer applies.
    choose({"Work"});
    EXPECT_FALSE(browser->previewing());
    EXPECT_FALSE(browser->showsPreview());
}

// Tries the button and a double-click on two files. Both attempts on the report open its page, and
// both on apple.txt, whose link is a file address, open nothing, so four attempts leave two pages.
TEST_F(DriveBrowserTest, WebLinksOpenOnlyOverHttp)
{
    listed();
    QList<QUrl> opened;
    // Records the page in place of opening it, so the test starts no web browser.
    browser->openPage = [&](const QUrl& page) { opened << page; };
    choose({"Report 2.pdf"});
    browser->webPressed();
    browser->openRow(row("Report 2.pdf"));
    choose({"apple.txt"});
    browser->webPressed();
    browser->openRow(row("apple.txt"));
    EXPECT_EQ(opened, (QList<QUrl> {QUrl("https://drive.example/file/r2"), QUrl("https://drive.example/file/r2")}));
    // A double-click on a folder opens it instead.
    browser->openRow(row("Work"));
    EXPECT_TRUE(browser->tree()->isExpanded(row("Work")));
}

// Goes through the tidy button once with nothing chosen, which hands over the account's root, and
// once with Work, which hands over that root plus "/Work".
TEST_F(DriveBrowserTest, TidyClosesTheBrowserBeforeHandingOverTheFolder)
{
    for (const QString& chosen : {QString(), QStringLiteral("Work")}) {
        listed();
        if (!chosen.isEmpty())
            choose({chosen});
        QString handed;
        bool closedFirst = false;
        browser->onTidy = [&](const QString& folder) {
            handed = folder;
            // Visibility is sampled inside the callback, because afterwards there would be no
            // telling which of the two came first.
            closedFirst = !browser->isVisible();
        };
        click(browser->tidyButton());
        EXPECT_EQ(handed, chosen.isEmpty() ? account.root() : account.root() + QStringLiteral("/Work"));
        EXPECT_TRUE(closedFirst);
    }
    // Done and Escape close it too.
    listed();
    click(browser->doneButton());
    EXPECT_FALSE(browser->isVisible());
    listed();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the browser, so the test does not depend on keyboard focus. sendEvent does
    // not take ownership, which is why the event can live on the stack.
    QApplication::sendEvent(browser.get(), &escape);
    EXPECT_FALSE(browser->isVisible());
}

TEST_F(DriveBrowserTest, TenThousandEntriesInOneFolder)
{
    for (int i = 0; i < 10'000; ++i)
        server.items.push_back(file(QStringLiteral("many-%1").arg(i), QStringLiteral("File %1.txt").arg(i), QStringLiteral("text/plain"), 10,
                                    QStringLiteral("work")));
    listed();
    const QModelIndex work = row("Work");
    browser->tree()->expand(work);
    // Gets a longer limit than the other waits, as the whole folder has to arrive before its
    // children are set.
    ASSERT_TRUE(TestSupport::waitFor([&] { return browser->outline()->node(work)->children.has_value(); }, 60000));
    // The 10,000 added files and notes.txt, which was already in Work. It sorts after every "File
    // …" name, so the row at 9,999 is still the last of the added ones.
    ASSERT_EQ(browser->outline()->rowCount(work), 10'001);
    EXPECT_EQ(browser->outline()->index(0, 0, work).data(Qt::AccessibleTextRole).toString(), QStringLiteral("File 0.txt"));
    EXPECT_EQ(browser->outline()->index(9'999, 0, work).data(Qt::AccessibleTextRole).toString(), QStringLiteral("File 9999.txt"));
}

// Lock hands the chosen files, never the folders, to Cofra in row order and
// reports over the browser. Cofra is not connected yet, so the files wait and
// the first lock asks to connect; pictures of that, light and dark, both languages.
TEST_F(DriveBrowserTest, LockSendsTheChosenFilesAndSaysSoOverTheBrowser)
{
    // Both hooks are shared by the whole process, and the replacement for openLink captures a
    // local list, so the originals have to be put back before this test returns.
    const auto savedInstalled = VaultLock::isInstalled;
    const auto savedOpen = VaultLock::openLink;
    QList<QUrl> links;
    VaultLock::isInstalled = [] { return true; };
    VaultLock::openLink = [&links](const QUrl& link) { links << link; };
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        qApp->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            // Waiting files outlive a browser, so each turn starts with none. With a new, empty
            // grant store as well, every turn's lock is again the first one and asks to connect.
            VaultLock::reset();
            VaultLock::destinationOverride =
                std::make_shared<VaultDestination>(QStringLiteral("tresk"), QStringLiteral("varnok-tresk"), std::make_shared<MemoryGrantStore>());
            links.clear();
            listed();
            choose({"Work", "Report 2.pdf", "apple.txt"});
            QStringList inRowOrder = {"Report 2.pdf", "apple.txt"};
            // Taken from the rows actually shown rather than written out. In the order checked
            // above, apple.txt is row 4 and Report 2.pdf row 8, so the choice is sent in the
            // opposite order to the one it was made in.
            std::sort(inRowOrder.begin(), inRowOrder.end(), [&](const QString& a, const QString& b) { return row(a).row() < row(b).row(); });
            click(browser->lockButton());

            QStringList sent;
            for (const VaultLock::Source& source : VaultLock::waiting()) {
                EXPECT_EQ(source.kind, VaultLock::Source::Kind::drive);
                EXPECT_EQ(source.account.id, account.id);
                sent << source.name();
            }
            EXPECT_EQ(sent, inRowOrder) << "the folder is left out";
            EXPECT_EQ(links.size(), 1) << "the first lock asks Cofra to connect";
            const QWidget* toast = browser->findChild<QWidget*>(VKToast::cardID);
            ASSERT_TRUE(toast) << "the toast stands over the browser";
            EXPECT_EQ(toast->accessibleName(), VaultLockTexts::connectAskLong());
            EXPECT_TRUE(browser->isVisible()) << "the browser stays open";

            QElapsedTimer shown; // the toast fades in
            shown.start();
            // The condition is nothing but time passing, so the picture below is taken after the
            // fade and not halfway through it.
            TestSupport::waitFor([&] { return shown.elapsed() > 700; });
            // Both positions are mapped into the browser's coordinates, since the toast and the
            // status line may have different parents.
            const QRect card(toast->mapTo(browser.get(), QPoint(0, 0)), toast->size());
            EXPECT_LT(card.bottom(), browser->status()->mapTo(browser.get(), QPoint(0, 0)).y()) << "the toast stands above the status line";
            const QString suffix = QStringLiteral("-%1-%2.png").arg(look == VK::Look::dark ? "dark" : "light", arabic ? "ar" : "en");
            EXPECT_TRUE(browser->grab().save(TestSupport::screenshotFolder(QStringLiteral("drives")) + QStringLiteral("/browser-lock") + suffix));
            drain();
            browser.reset();
        }
    }
    VaultLock::reset();
    VaultLock::destinationOverride.reset();
    VaultLock::isInstalled = savedInstalled;
    VaultLock::openLink = savedOpen;
    // The layout direction belongs to the application, so it must not stay right to left for the
    // tests that follow.
    qApp->setLayoutDirection(Qt::LeftToRight);
}

// Takes three pictures per language and look: the listed top, a chosen picture beside an open
// folder, and a folder that failed to open.
TEST_F(DriveBrowserTest, BrowserScreenshots)
{
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        qApp->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            server.intercept = [](const Request& request) -> std::optional<Response> {
                if (QUrl::fromPercentEncoding(request.path).contains("'broken' in parents"))
                    return ProviderServer::error(500);
                return std::nullopt;
            };
            listed();
            const QString suffix = QStringLiteral("-%1-%2.png").arg(look == VK::Look::dark ? "dark" : "light", arabic ? "ar" : "en");
            const QString folder = TestSupport::screenshotFolder(QStringLiteral("drives"));
            QApplication::processEvents();
            EXPECT_TRUE(browser->grab().save(folder + QStringLiteral("/browser-listed") + suffix));

            browser->tree()->expand(row("Work"));
            choose({"beach.jpg"});
            // Two independent answers are awaited together: the preview, and the children of Work,
            // whose notes.txt must be on screen for the measurement below.
            ASSERT_TRUE(TestSupport::waitFor([&] { return browser->showsPreview() && browser->outline()->node(row("Work"))->children; }));
            QApplication::processEvents();
            EXPECT_TRUE(browser->grab().save(folder + QStringLiteral("/browser-picture") + suffix));
            // Measures three kinds of figure: a size in KB, a 10 byte file in a nested row, and
            // the dash of a folder.
            expectSizeTitleOverItsFigures(browser->tree(), {row("apple.txt"), row("notes.txt", row("Work")), row("a/b")}, arabic);

            browser->tree()->expand(row("Archive"));
            choose({"Archive"});
            ASSERT_TRUE(TestSupport::waitFor([&] { return browser->outline()->node(row("Archive"))->problem.has_value(); }));
            QApplication::processEvents();
            EXPECT_TRUE(browser->grab().save(folder + QStringLiteral("/browser-failed") + suffix));
            // This turn's requests are finished and its browser removed before the language and
            // look change for the next one.
            drain();
            browser.reset();
        }
    }
    qApp->setLayoutDirection(Qt::LeftToRight);
}

} // namespace
