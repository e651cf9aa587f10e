/*
 * Reads the storage window as a user would see it, through its visible labels, buttons, bars and
 * layout, and supplies the two fixture methods that collect those words. A test typically saves a
 * count of a chosen age, prepares fake drives, volumes or machines, opens the window and compares
 * what is shown. State changed afterwards shows up once the window is filled again, either
 * directly or by a storage event that has passed through the event loop, so the tests do one of
 * these before they look again. The fakes can hold a count or an answer back, which keeps the
 * states in between still enough to check.
 */
#include "StorageFixture.h"

#include "design/VKButton.h"
#include "design/VKCard.h"
#include "panels/AddFolderCard.h"
#include "panels/StorageBar.h"
#include "panels/StorageUI.h"
#include "planning/HomeFolders.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

// Recognises an overline by its accessible name being equal to its own upper case form; the
// visible text is not looked at. A name without letters would pass too, since upper casing leaves
// it as it is.
QStringList StorageWindowTest::overlines() const
{
    QStringList names;
    for (QLabel* label : shown<QLabel>())
        if (!label->accessibleName().isEmpty() && label->accessibleName() == label->accessibleName().toUpper())
            names << label->accessibleName();
    return names;
}

// Labels come first and buttons after them, so the order is not that of the screen. Callers look
// for whole entries with contains(), which needs the complete text of a label to match.
QStringList StorageWindowTest::texts() const
{
    QStringList all;
    for (QLabel* label : shown<QLabel>())
        if (!label->text().isEmpty())
            all << label->text();
    for (VKButton* button : shown<VKButton>())
        all << button->accessibleName();
    return all;
}

namespace {

// The object name holds the id of the drive or machine a button belongs to, which tells apart
// equal titles on several cards. An empty id accepts any card. Gives the first match, or null, so
// test the result before use.
VKButton* buttonOf(const QList<VKButton*>& buttons, const QString& title, const QString& id = {})
{
    for (VKButton* button : buttons)
        if (button->accessibleName() == title && (id.isEmpty() || button->objectName() == id))
            return button;
    return nullptr;
}

// Keeps the order of the buttons, so comparing the whole list also catches an extra, missing or
// misplaced one.
QStringList titlesFor(const QList<VKButton*>& buttons, const QString& id)
{
    QStringList titles;
    for (VKButton* button : buttons)
        if (button->objectName() == id)
            titles << button->accessibleName();
    return titles;
}

} // namespace

TEST_F(StorageWindowTest, NothingCountedShowsTheCountingRowAndAWaitingRefresh)
{
    // Held back before the window opens; otherwise the count could finish before the waiting state
    // is looked at.
    fakes->setCountOpen(false);
    StorageWindow& w = open();
    EXPECT_TRUE(overview->counting());
    EXPECT_EQ(shown<LoadingDots>().size(), 1);
    EXPECT_TRUE(texts().contains(QStringLiteral("Counting this Mac's folders. It runs quietly in the background and takes a minute or two.")));
    EXPECT_EQ(w.refreshButton()->accessibleName(), QStringLiteral("Counting…"));
    EXPECT_FALSE(w.refreshButton()->isEnabled());
    EXPECT_TRUE(w.stampLabel()->text().isEmpty());
    {
        // The block ends the Arabic scope, so the checks after it read English again.
        LanguageScope arabic(true);
        w.fill();
        EXPECT_EQ(w.refreshButton()->accessibleName(), QStringLiteral("Counting…")) << "English in both languages";
    }
    fakes->setCountOpen(true);
    // The window refills through the event loop after the overview is done, so the wait covers
    // both: the count ended and the dots gone.
    ASSERT_TRUE(waitUntil([&] { return !overview->counting() && shown<LoadingDots>().isEmpty(); }));
    EXPECT_EQ(w.refreshButton()->accessibleName(), QStringLiteral("Refresh"));
    EXPECT_TRUE(w.refreshButton()->isEnabled());
    EXPECT_EQ(w.stampLabel()->text(), QStringLiteral("Updated just now"));
}

TEST_F(StorageWindowTest, TheStampReadsJustNowUnderAMinute)
{
    struct Case {
        qint64 age;
        QString stamp;
    };
    // The limit lies between 59 and 60 seconds: 59 still reads "just now", 60 is the first age
    // given in words. Even the count of three hours is recent enough that opening the window
    // starts no new one.
    for (const Case& c : {Case {59, QStringLiteral("Updated just now")}, Case {60, QStringLiteral("Updated ") + L::ago(clock.now().addSecs(-60), clock.now())},
             Case {3 * 3600, QStringLiteral("Updated ") + L::ago(clock.now().addSecs(-3 * 3600), clock.now())}}) {
        saveCount(c.age);
        StorageWindow& w = open();
        EXPECT_EQ(w.stampLabel()->text(), c.stamp) << c.age;
        EXPECT_EQ(fakes->counts, 0) << "a fresh count is not counted again";
    }
    // If ago() gave nothing, the expected stamps above would be a bare "Updated " and could match
    // for the wrong reason.
    EXPECT_NE(L::ago(clock.now().addSecs(-60), clock.now()), QString());
}

TEST_F(StorageWindowTest, TheAccessNoteOnlyAfterACountWithoutAccess)
{
    const QString allow = QStringLiteral("Allow Full Disk Access");
    const QString added = QStringLiteral("Full Disk Access added. Counting again…");
    // Each row pairs the access the saved count had with the access there is now. The note text is
    // the same in all three, so the flags alone decide between the button, the label and neither.
    struct Case {
        const char* what;
        bool countedWithAccess;
        bool accessNow;
        bool button;
        bool label;
        int counts; // after the window was filled a few times
    };
    const std::vector<Case> cases {
        {"a folder that is merely unreadable", true, true, false, false, 0},
        {"counted without access, still without", false, false, true, false, 0},
        {"counted without access, access granted since", false, true, false, true, 1},
    };
    for (const Case& c : cases) {
        // The fakes live through the whole loop, so their tallies start again for each row.
        fakes->counts = 0;
        fakes->walks = 0;
        fakes->access = c.accessNow;
        saveCount(60, c.countedWithAccess, QStringLiteral("Some folders can't be read, so they aren't counted."));
        // Keeps a recount from finishing, so the "Counting again" label is still there to be
        // checked.
        fakes->setCountOpen(false);
        open();
        EXPECT_EQ(buttonOf(shown<VKButton>(), allow) != nullptr, c.button) << c.what;
        EXPECT_EQ(texts().contains(added), c.label) << c.what;
        EXPECT_TRUE(texts().contains(QStringLiteral("Some folders can't be read, so they aren't counted."))) << c.what;
        // Five separate fills while the count is held. If each started a count, the third row
        // would end with more than the one it expects.
        for (int i = 0; i < 5; ++i) {
            Q_EMIT EventHub::shared().storageChanged();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        // Lets a count that was started finish before the tally is compared.
        fakes->setCountOpen(true);
        settle();
        EXPECT_EQ(fakes->counts, c.counts) << c.what << ": fills never start a second count";
        // The window goes before the overview it shows, and the saved count goes too, so the next
        // row starts from its own.
        window.reset();
        overview.reset();
        QFile::remove(cacheFile());
    }
}

TEST_F(StorageWindowTest, AllowAccessAsksFirstAndChangesNothing)
{
    // Neither the saved count nor the present state has access, which is the one combination of
    // the table above that shows the button.
    fakes->access = false;
    saveCount(60, false, QStringLiteral("note"));
    StorageWindow& w = open();
    VKButton* allow = buttonOf(shown<VKButton>(), QStringLiteral("Allow Full Disk Access"));
    ASSERT_TRUE(allow);
    click(allow);
    ASSERT_TRUE(w.alert());
    EXPECT_EQ(w.alert()->text(), QStringLiteral("Let ") + AppConfig::appName() + QStringLiteral(" read every folder"));
    ASSERT_EQ(w.alert()->buttons().size(), 2);
    // Answering with the first button must not start a count.
    w.alert()->buttons()[0]->click();
    EXPECT_EQ(fakes->counts, 0);
}

TEST_F(StorageWindowTest, VolumesTwoToARow)
{
    // Rows are the count halved and rounded up: 1 and 2 volumes take one row, 3 take two.
    for (const int count : {1, 2, 3}) {
        std::vector<StoragePlace> others;
        for (int i = 0; i < count; ++i)
            others.push_back(volume(QStringLiteral("/media/disk%1").arg(i), QStringLiteral("Disk %1").arg(i), i == 1));
        // The second card's legend takes two rows, the first's one.
        if (count >= 2)
            for (const char* part : {"Films", "Photos"})
                others[1].segments.push_back({QString::fromUtf8(part), QString::fromUtf8(part), 100'000'000'000, std::nullopt, 1, false, std::nullopt});
        saveCount(60, true, std::nullopt, others);
        StorageWindow& w = open();
        EXPECT_TRUE(overlines().contains(QStringLiteral("OTHER DRIVES")));
        int rows = 0;
        for (QWidget* view : w.shownViews()) {
            // A view counts as a volume row when its first bar stands for a volume; this
            // computer's card and views without bars are passed over.
            const QList<StorageBar*> bars = view->findChildren<StorageBar*>();
            if (bars.isEmpty() || bars.first()->place().kind != StoragePlace::Kind::volume)
                continue;
            ++rows;
            ASSERT_EQ(view->layout()->count(), 2) << "a volume alone has an empty partner";
            // A difference of one pixel is allowed, since an odd width can't be split evenly.
            EXPECT_NEAR(view->layout()->itemAt(0)->geometry().width(), view->layout()->itemAt(1)->geometry().width(), 1) << "each takes half";
            if (count == 2) { // one legend row against two
                EXPECT_EQ(view->layout()->itemAt(0)->widget()->height(), view->layout()->itemAt(1)->widget()->height()) << "the two cards are one height";
            }
        }
        EXPECT_EQ(rows, (count + 1) / 2) << count;
        // A volume's parts show their folder.
        revealed.clear();
        // Ends on the last volume bar in the list. `revealed` was emptied just above, so its
        // single entry has to come from this one click.
        StorageBar* bar = nullptr;
        for (StorageBar* b : shown<StorageBar>())
            if (b->place().kind == StoragePlace::Kind::volume)
                bar = b;
        ASSERT_TRUE(bar);
        clickAt(bar, QPoint(10, 8));
        EXPECT_EQ(revealed.size(), 1);
    }
}

TEST_F(StorageWindowTest, DrivesLoadingFailedAndShown)
{
    saveCount(60);
    // One linked account for each state a drive card can be in: answered, still waiting, two that
    // need a new sign-in, and one with a fault that signing in wouldn't cure.
    const RemoteAccount shownDrive = link(CloudProvider::google, QStringLiteral("me@gmail.example"));
    const RemoteAccount loading = link(CloudProvider::dropbox, QStringLiteral("box@example.org"));
    const RemoteAccount signedOut = link(CloudProvider::microsoft, QStringLiteral("work@example.org"));
    const RemoteAccount refused = link(CloudProvider::google, QStringLiteral("other@gmail.example"));
    const RemoteAccount broken = link(CloudProvider::dropbox, QStringLiteral("old@example.org"));
    // 5 GB used of 15 GB, from which the card must work out 10 GB free.
    fakes->quotas[shownDrive.id] = driveFull(shownDrive, 5'000'000'000, 15'000'000'000);
    fakes->failures[signedOut.id] = CloudError::signedOut(QStringLiteral("OneDrive")).description;
    fakes->failures[refused.id] = CloudError::plain(401, QStringLiteral("Google Drive"));
    fakes->failures[broken.id] = QStringLiteral("Dropbox had a problem of its own (500). Try again in a minute.");
    // Its answer is held back, so the card stays at the asking text.
    fakes->held.insert(loading.id);
    StorageWindow& w = open();
    const QStringList words = texts();
    EXPECT_TRUE(words.contains(QStringLiteral("Asking Dropbox how full it is…")));
    EXPECT_TRUE(words.contains(QStringLiteral("Couldn't see how full it is. ") + fakes->failures[broken.id]));
    EXPECT_TRUE(words.contains(QStringLiteral("5.0 GB of 15.0 GB used")));
    EXPECT_TRUE(words.contains(QStringLiteral("10.0 GB free")));
    const QList<VKButton*> buttons = shown<VKButton>();
    const QStringList three {QStringLiteral("Browse"), QStringLiteral("Tidy"), QStringLiteral("Sign Out")};
    // The cards that need a sign-in have the same three buttons, with the extra one in front.
    QStringList again = three;
    again.prepend(QStringLiteral("Sign In Again"));
    EXPECT_EQ(titlesFor(buttons, shownDrive.id), three);
    EXPECT_EQ(titlesFor(buttons, loading.id), three);
    EXPECT_EQ(titlesFor(buttons, signedOut.id), again) << "a refused refresh reads as signed out";
    EXPECT_EQ(titlesFor(buttons, refused.id), again) << "a 401";
    EXPECT_EQ(titlesFor(buttons, broken.id), three);
    // No openBrowser has been set yet, and the button's state depends on it.
    EXPECT_FALSE(buttonOf(buttons, QStringLiteral("Browse"), shownDrive.id)->isEnabled()) << "no drive browser yet";
    // A drive's bar shows nothing when clicked.
    for (StorageBar* bar : shown<StorageBar>()) {
        EXPECT_TRUE(bar->place().kind != StoragePlace::Kind::drive || !bar->onReveal);
    }

    std::vector<CloudProvider> signIns;
    w.onSignIn = [&](const CloudProvider& provider) { signIns.push_back(provider); };
    // The list gathered above still holds, because nothing has refilled the window since. The
    // provider passed on must be that of the card clicked, not merely the first one linked.
    click(buttonOf(buttons, QStringLiteral("Sign In Again"), signedOut.id));
    ASSERT_EQ(signIns.size(), 1u);
    EXPECT_EQ(signIns[0], CloudProvider::microsoft);

    QStringList tidied;
    w.onTidy = [&](const QString& folder) { tidied << folder; };
    click(buttonOf(shown<VKButton>(), QStringLiteral("Tidy"), shownDrive.id));
    EXPECT_EQ(tidied, QStringList {shownDrive.root()}) << "the mirror root itself";

    // With a browser, Browse makes it over the window and keeps it.
    QWidget* made = nullptr;
    w.openBrowser = [&](const RemoteAccount& account, QWidget* over) {
        EXPECT_EQ(account, shownDrive);
        EXPECT_EQ(over, &w);
        made = new QWidget(over, Qt::Sheet);
        return made;
    };
    // Setting openBrowser doesn't touch the buttons already shown; the fill is what enables
    // Browse.
    w.fill();
    VKButton* browse = buttonOf(shown<VKButton>(), QStringLiteral("Browse"), shownDrive.id);
    ASSERT_TRUE(browse && browse->isEnabled());
    click(browse);
    EXPECT_EQ(w.browser(), made);

    // A button whose account went meanwhile does nothing.
    RemoteAccounts::save({});
    // Called with the ids directly, as a button still on screen would do. Each handler has to look
    // the account up again and stop when it finds none, so the tallies stay at the one from before
    // and no question appears.
    w.tidyPressed(shownDrive.id);
    w.signOutPressed(shownDrive.id);
    w.signInAgain(signedOut.id);
    EXPECT_EQ(tidied.size(), 1);
    EXPECT_EQ(signIns.size(), 1u);
    EXPECT_EQ(w.alert(), nullptr);
}

TEST_F(StorageWindowTest, TheConnectCardNamesAnotherDriveOnceOneIsLinked)
{
    saveCount(60);
    StorageWindow& w = open();
    ASSERT_TRUE(w.connectCard());
    EXPECT_EQ(w.connectCard()->title(), QStringLiteral("Connect a drive"));
    // Right after the overline.
    const QList<QWidget*> views = w.shownViews();
    // With no drive linked, nothing follows the card, so it is the last view.
    EXPECT_EQ(views.indexOf(w.connectCard()), views.size() - 1);
    QWidget* anchor = nullptr;
    // The callback receives the card itself, so whatever it opens can be placed beside it.
    w.onConnect = [&](QWidget* at) { anchor = at; };
    click(w.connectCard());
    EXPECT_EQ(anchor, w.connectCard());

    link(CloudProvider::google, QStringLiteral("me@gmail.example"));
    // The title is chosen during a fill, from whether an account is linked by then.
    w.fill();
    EXPECT_EQ(w.connectCard()->title(), QStringLiteral("Connect another drive"));
}

TEST_F(StorageWindowTest, SignOutAsksFirstAndForgetsTheDrive)
{
    saveCount(60);
    const RemoteAccount account = link(CloudProvider::dropbox, QStringLiteral("me@example.org"));
    // Chosen beforehand, so the test can see that signing out also drops the drive's folder from
    // the library.
    FolderLibrary::choose(account.root(), true);
    fakes->quotas[account.id] = driveFull(account, 1, 2);
    StorageWindow& w = open();
    int signedOut = 0;
    w.onSignedOut = [&] { ++signedOut; };
    int drivesChanged = 0;
    // The handler writes to a local variable while the event hub is shared and outlives the test,
    // hence the disconnect at the end.
    const auto watch = QObject::connect(&EventHub::shared(), &EventHub::drivesChanged, [&] { ++drivesChanged; });

    w.signOutPressed(account.id);
    ASSERT_TRUE(w.alert());
    EXPECT_EQ(w.alert()->text(), QStringLiteral("Sign out of Dropbox (me@example.org)?"));
    EXPECT_EQ(w.alert()->informativeText(), AppConfig::appName()
        + QStringLiteral(" forgets this account on this Mac. Nothing in the account changes, and you can connect it again any time."));
    // Looks for Cancel as a standard button first and then by its text, so the test works however
    // the button was added.
    QAbstractButton* cancel = w.alert()->buttons().size() == 2 ? w.alert()->button(QMessageBox::Cancel) : nullptr;
    for (QAbstractButton* button : w.alert()->buttons())
        if (button->text() == QStringLiteral("Cancel"))
            cancel = button;
    ASSERT_TRUE(cancel);
    cancel->click();
    EXPECT_EQ(RemoteAccounts::all().size(), 1u) << "Cancel changes nothing";
    EXPECT_EQ(signedOut, 0);

    // The first question has been answered, so signing out has to be asked for again to get a new
    // one.
    w.signOutPressed(account.id);
    QAbstractButton* confirm = nullptr;
    for (QAbstractButton* button : w.alert()->buttons())
        if (button->text() == QStringLiteral("Sign Out"))
            confirm = button;
    ASSERT_TRUE(confirm);
    confirm->click();
    EXPECT_TRUE(RemoteAccounts::all().empty());
    EXPECT_FALSE(FolderLibrary::isChosen(account.root()));
    EXPECT_EQ(signedOut, 1);
    // One sign-out sends one change event; the cancelled attempt before it must not have sent any.
    EXPECT_EQ(drivesChanged, 1);
    EXPECT_EQ(toastText(), QStringLiteral("Signed out of Dropbox on this Mac."));
    // The card leaves with the next fill, which comes through the event loop.
    settle();
    EXPECT_TRUE(titlesFor(shown<VKButton>(), account.id).isEmpty()) << "the tile is gone from the next fill on";
    EXPECT_EQ(w.connectCard()->title(), QStringLiteral("Connect a drive"));
    QObject::disconnect(watch);
}

TEST_F(StorageWindowTest, OtherMachinesInFourForms)
{
    saveCount(60);
    StorageWindow& w = open();
    const QString off = QStringLiteral("Connect Varnok Cofra to see every Mac signed in to your Varnok account: how full it is and what it has sorted. Your files stay where they are.");
    EXPECT_TRUE(texts().contains(off));
    VKButton* connectButton = buttonOf(shown<VKButton>(), QStringLiteral("Connect Cofra"));
    ASSERT_TRUE(connectButton);
    EXPECT_FALSE(connectButton->isEnabled()) << "until the secure-records program can be asked";

    // The functions handed to the window read these locals by reference. Changing one and calling
    // fill() is all it takes to move the window into another form.
    bool on = true;
    std::optional<QString> paused;
    std::vector<OtherMac> others;
    QStringList removed;
    int syncs = 0;
    auto place = [](const QString& name) {
        return StoragePlace {QStringLiteral("mac"), StoragePlace::Kind::mac, name, std::nullopt, 1'000'000'000'000, 400'000'000'000,
            {{QStringLiteral("documents"), QStringLiteral("Documents"), 400'000'000'000, QStringLiteral("/Users/x/Documents"), 0, false, std::nullopt}},
            std::nullopt, false};
    };
    // The first three functions answer whether sync is on, why it is paused, and which machines
    // there are. The next two are called when a machine is removed and when a sync is wanted. The
    // removal here also shortens the list, so the next fill shows one card fewer.
    w.setOtherMacs(OtherMacs {[&] { return on; }, [&] { return paused; }, [&] { return others; },
        [&](const QString& id) {
            removed << id;
            others.erase(std::remove_if(others.begin(), others.end(), [&](const OtherMac& mac) { return mac.id == id; }), others.end());
        },
        [&] { ++syncs; }, {}});
    // Turned on with nobody else yet.
    w.fill();
    EXPECT_TRUE(texts().contains(QStringLiteral("No other Macs yet. Open ") + AppConfig::appName()
        + QStringLiteral(" on another Mac signed in to the same Varnok account, and connect it to Varnok Cofra there.")));
    // Three machines: two rows, the third beside an empty half.
    others = {{QStringLiteral("a"), QStringLiteral("Studio"), clock.now().addSecs(-30), place(QStringLiteral("Studio")), QStringLiteral("Sorted 12 files")},
        {QStringLiteral("b"), QStringLiteral("Air"), QDateTime(), place(QStringLiteral("Air")), QString()},
        {QStringLiteral("c"), QStringLiteral("Mini"), clock.now().addSecs(-7200), place(QStringLiteral("Mini")), QString()}};
    w.fill();
    const QStringList words = texts();
    EXPECT_TRUE(words.contains(QStringLiteral("Updated just now")));
    EXPECT_TRUE(words.contains(QStringLiteral("Sorted 12 files")));
    EXPECT_EQ(shown<StorageBar>().size(), 4) << "this computer and three others";
    EXPECT_EQ(titlesFor(shown<VKButton>(), QStringLiteral("b")), QStringList {QStringLiteral("Remove")});
    w.present();
    // The tally is exactly one, so the fills before it asked for no sync.
    EXPECT_EQ(syncs, 1) << "presenting asks for a sync now";
    // Paused: only the reason.
    paused = QStringLiteral("This Mac is signed in to another account.");
    w.fill();
    EXPECT_TRUE(texts().contains(*paused + QStringLiteral(" Sign in to the same account in both, and your Macs show here.")));
    EXPECT_EQ(shown<StorageBar>().size(), 1);
    paused.reset();
    w.fill();

    click(buttonOf(shown<VKButton>(), QStringLiteral("Remove"), QStringLiteral("a")));
    EXPECT_EQ(removed, QStringList {QStringLiteral("a")});
    EXPECT_EQ(toastText(), QStringLiteral("Studio won't show here until it syncs again."));
    settle();
    // This computer and the two machines left.
    EXPECT_EQ(shown<StorageBar>().size(), 3);
    // The first id has just left the list and the second is empty. Neither may reach the remove
    // function, so its record stays at one entry.
    w.removeMac(QStringLiteral("a"));
    w.removeMac(QString());
    EXPECT_EQ(removed.size(), 1) << "a machine no longer listed is left alone";

    // Two machines are still listed, yet off comes before them.
    on = false;
    w.fill();
    EXPECT_TRUE(texts().contains(off)) << "off, whatever the list holds";
}

TEST_F(StorageWindowTest, DoneAndEscapeCloseABurstFillsOnce)
{
    saveCount(60);
    StorageWindow& w = open();
    // The ten events below arrive before the event loop runs again, so they must merge into a
    // single fill.
    const int before = w.fills();
    for (int i = 0; i < 10; ++i)
        Q_EMIT EventHub::shared().storageChanged();
    // Two passes, so that work queued during the first is run as well.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.fills(), before + 1);
    // Hidden, it still follows the changes without showing itself.
    w.hide();
    Q_EMIT EventHub::shared().storageChanged();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.fills(), before + 2);
    EXPECT_FALSE(w.isVisible());

    w.present();
    ASSERT_TRUE(w.isVisible());
    pressKey(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    w.present();
    VKButton* done = nullptr;
    // Searches all children by accessible name, since Done may sit outside the views that a fill
    // replaces.
    for (VKButton* button : w.findChildren<VKButton*>())
        if (button->accessibleName() == QStringLiteral("Done"))
            done = button;
    ASSERT_TRUE(done);
    click(done);
    EXPECT_FALSE(w.isVisible());
    // 640 by 480 is the exact minimum size, while the present width may be larger.
    EXPECT_EQ(w.size().width() >= 640 && w.minimumSize() == QSize(640, 480), true);
}

TEST_F(StorageWindowTest, NamesFromOutsideArePlainText)
{
    saveCount(60);
    // Three awkward things in one name: markup, the override U+202E that turns the direction of
    // the text after it, and 3000 letters without a space to wrap at.
    link(CloudProvider::google, QStringLiteral("<b>bold</b>\u202Eevil") + QString(3000, QLatin1Char('x')));
    StorageWindow& w = open();
    w.resize(860, 760);
    QCoreApplication::processEvents();
    for (QLabel* label : shown<QLabel>())
        EXPECT_NE(label->textFormat(), Qt::RichText);
    for (QWidget* view : w.shownViews())
        EXPECT_LE(view->width(), w.content()->width()) << "a long label never widens the window's content";
}

// A wrapped text is given the height of its lines: a card never cuts one off,
// in either language, whatever sits beside the text.
TEST_F(StorageWindowTest, CardsGrowWithTheirText)
{
    // Enough cards to scroll: the scroll bar takes its width from the text.
    saveCount(60, true, std::nullopt, {volume(QStringLiteral("/media/a"), QStringLiteral("A")), volume(QStringLiteral("/media/b"), QStringLiteral("B")),
                                          volume(QStringLiteral("/media/c"), QStringLiteral("C"))});
    // Two languages, two widths and the two forms of the machines section make eight layouts. The
    // narrower width forces more lines, and each form brings a text of its own.
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        qApp->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // The window's source reads this by reference, so the window is reset below before the
        // variable goes out of scope.
        bool on = false;
        StorageWindow& w = open();
        w.setOtherMacs(OtherMacs {[&] { return on; }, [] { return std::optional<QString>(); }, [] { return std::vector<OtherMac>(); },
            [](const QString&) {}, [] {}, {}});
        for (const int width : {860, 700}) {
            for (const bool turnedOn : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(arabic ? "ar" : "en").arg(width).arg(turnedOn ? "on" : "off").toStdString());
                on = turnedOn;
                w.resize(width, 760);
                w.fill();
                w.show();
                // The new sizes are in place only after the layout has run, so the heights are
                // read after this.
                QCoreApplication::processEvents();
                int wrapped = 0;
                for (QLabel* label : shown<QLabel>()) {
                    // A label that doesn't wrap, or has no text, says nothing about growing.
                    if (!label->wordWrap() || label->text().isEmpty())
                        continue;
                    ++wrapped;
                    // The height the text needs at the width it was actually given; anything less
                    // would cut off a line.
                    EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
                }
                // Without this the check would pass when no wrapping label was found at all.
                EXPECT_GT(wrapped, 0);
            }
        }
        window.reset();
        overview.reset();
    }
    qApp->setLayoutDirection(Qt::LeftToRight);
}

// A count saved in one language reads in the language shown: its stored words
// follow, the names from the disk stay.
TEST_F(StorageWindowTest, StoredWordsFollowTheLanguageShown)
{
    StoragePlace share = volume(QStringLiteral("/mnt/share"), QStringLiteral("Family share"), true);
    // Both segments are named "Other". The first is a folder on the disk, with its path as id, and
    // keeps its name. The second gathers the rest under the id "other", and its name is
    // translated. The id has to tell them apart, since the names are equal.
    share.segments = {{QStringLiteral("/mnt/share/Other"), QStringLiteral("Other"), 100, QStringLiteral("/mnt/share/Other"), 0, false, std::nullopt},
        {QStringLiteral("other"), QStringLiteral("Other"), 200, QStringLiteral("/mnt/share"), 8, false, std::nullopt}};
    saveCount(60, true, std::nullopt, {volume(QStringLiteral("/media/Backup"), QStringLiteral("Backup")), share});
    // Begins after the count was saved, so the stored words are in the other language than the one
    // shown.
    LanguageScope arabic(true);
    open();
    const QStringList words = texts();
    for (const char* shownWord : {"هذا الماك", "النظام وmacOS", "مستخدَمة", "قرص خارجي", "قرص شبكة", "أخرى", "Documents", "Backup", "Family share"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(shownWord))) << shownWord;
    // These must not be left as whole labels; contains() on the list doesn't look inside longer
    // texts.
    for (const char* stored : {"This Mac", "System and macOS", "Used", "External drive", "Network drive"})
        EXPECT_FALSE(words.contains(QString::fromUtf8(stored))) << stored;
    EXPECT_TRUE(words.contains(QStringLiteral("Other"))) << "a folder named Other keeps its name";
}

// Sizes and shares read the same in both languages: "GB", "used" and "free"
// as the disk tools write them.
TEST_F(StorageWindowTest, FiguresReadTheSameInBothLanguages)
{
    const RemoteAccount google = link(CloudProvider::google, QStringLiteral("someone@example.com"));
    fakes->quotas[google.id] = driveFull(google, 5'000'000'000, 15'000'000'000);
    saveCount(60, true, std::nullopt, {volume(QStringLiteral("/media/Backup"), QStringLiteral("Backup"))});
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        open();
        const QStringList words = texts();
        // The share is part of a longer text, so it is searched for in everything joined together,
        // while the two figures below must be labels of their own.
        const QString all = words.join(QLatin1Char('\n'));
        EXPECT_TRUE(words.contains(QStringLiteral("300.0 GB of 500.0 GB used")));
        EXPECT_TRUE(words.contains(QStringLiteral("200.0 GB free")));
        // The share is taken from the whole disk: 120 of 500 GB is 24%. Measured against the 300
        // GB used it would be 40%.
        EXPECT_TRUE(all.contains(QStringLiteral("120.0 GB · 24%"))) << all.toStdString();
        // The next round needs a window built in the other language, so this one goes first and
        // its overview after it.
        window.reset();
        overview.reset();
    }
}
