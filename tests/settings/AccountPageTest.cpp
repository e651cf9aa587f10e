/*
 * Tests the account page of the settings window: its words, its button and the sheet for signing
 * in. A FakeAccount fills the fixture's AccountLink with functions that read its fields and count
 * calls. The page asks those functions for the state, and an open page turns when the link
 * announces a change. A test that changes the fake under an open page must therefore call announce
 * itself, except after signOut, which does so on its own.
 */
#include "SettingsFixture.h"

#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "settings/AccountPage.h"
#include "panels/VKSignIn.h"

#include <QDialog>

namespace {

// An account the test signs in and out of, as the browser's return and a
// sibling program would.
struct FakeAccount {
    // The functions hold this object's address and a reference to the link, so the fake must not
    // be copied or moved and must outlive any use of the link.
    explicit FakeAccount(AccountLink& link)
    {
        link.isSignedIn = [this] { return signedIn; };
        link.email = [this] { return email; };
        // Only counts. Signing in finishes elsewhere, so a test sets the state later and announces
        // it.
        link.signIn = [this] { ++signIns; };
        link.signOut = [this, &link] {
            ++signOuts;
            // The state changes before the announcement, because listeners ask for it during that
            // call and would otherwise still see someone signed in.
            signedIn = false;
            link.announce();
        };
    }
    bool signedIn = false;
    std::optional<QString> email;
    int signIns = 0;
    int signOuts = 0;
};

QString statusOf(const AccountPage* page) { return TestSupport::seen(page->words()->text()); }

} // namespace

TEST_F(SettingsTest, AccountWordsSignedOutAndIn)
{
    FakeAccount fake(account);
    struct Case {
        bool arabic;
        bool signedIn;
        std::optional<QString> email;
        QString words;
        QString button;
    };
    // A missing address and an empty one get the same general wording, so the sentence never ends
    // in a blank name.
    const std::vector<Case> cases {
        {false, false, std::nullopt, QStringLiteral("Not signed in."), QStringLiteral("Sign in with Varnok…")},
        {true, false, std::nullopt, QStringLiteral("لم تسجّل الدخول."), QStringLiteral("سجّل الدخول عبر Varnok…")},
        {false, true, std::nullopt, QStringLiteral("Signed in as your Varnok Account."), QStringLiteral("Sign Out")},
        {false, true, QStringLiteral(""), QStringLiteral("Signed in as your Varnok Account."), QStringLiteral("Sign Out")},
        {false, true, QStringLiteral("<b>sam</b>@example.com"), QStringLiteral("Signed in as <b>sam</b>@example.com."), QStringLiteral("Sign Out")},
        {true, true, QStringLiteral("sam@example.com"), QStringLiteral("مسجّل الدخول باسم sam@example.com."), QStringLiteral("تسجيل الخروج")},
    };
    for (const Case& c : cases) {
        LanguageScope language(c.arabic);
        // Language and account are set before the window is made, so the page is checked as first
        // built, with no announcement.
        fake.signedIn = c.signedIn;
        fake.email = c.email;
        AccountPage* page = make().account();
        EXPECT_EQ(statusOf(page), c.words);
        // With plain text the address shows as written; otherwise Qt could take its b tags for
        // formatting and hide them.
        EXPECT_EQ(page->words()->textFormat(), Qt::PlainText);
        EXPECT_EQ(page->accountButton()->text(), c.button);
        EXPECT_TRUE(page->accountButton()->isEnabled());
        // The window goes before the language scope ends, so each case starts with a new one.
        window.reset();
    }
}

// A demonstration shows no one signed in, and its button cannot reach the
// person's real sign-in.
TEST_F(SettingsTest, DemonstrationLeavesTheRealSignInAlone)
{
    FakeAccount fake(account);
    fake.signedIn = true;
    demonstration = true;
    AccountPage* page = shown().account();
    EXPECT_EQ(statusOf(page), QStringLiteral("Not signed in."));
    EXPECT_FALSE(page->accountButton()->isEnabled());
    // Called directly because a disabled button ignores clicks. The handler has to refuse by
    // itself, without counting on the button's state.
    page->accountPressed();
    EXPECT_EQ(fake.signOuts, 0);
    EXPECT_TRUE(fake.signedIn);
    EXPECT_EQ(page->signInSheet(), nullptr);
}

// Without the account service nobody can sign in: the button says what it
// would do but is off.
TEST_F(SettingsTest, NoAccountServiceMeansNoSignIn)
{
    // No FakeAccount is made here, so the link stays as the fixture provides it. showSignIn is
    // again called directly, past the disabled button.
    AccountPage* page = shown().account();
    EXPECT_EQ(statusOf(page), QStringLiteral("Not signed in."));
    EXPECT_FALSE(page->accountButton()->isEnabled());
    page->showSignIn();
    EXPECT_EQ(page->signInSheet(), nullptr);
}

TEST_F(SettingsTest, SignInSheetOpensOnceAndClosesAfterTheAccountArrives)
{
    // Replaced before the window is made, so the delay before closing runs on the test's clock and
    // needs no real waiting.
    Clock::replace(&clock);
    FakeAccount fake(account);
    SettingsWindowController& settings = shown();
    AccountPage* page = settings.account();
    page->accountButton()->click();
    // The second click must find the open sheet and not add another; the search by object name
    // counts them.
    page->accountButton()->click();
    ASSERT_NE(page->signInSheet(), nullptr);
    EXPECT_EQ(settings.findChildren<QDialog*>(QStringLiteral("signInSheet")).size(), 1);

    page->signInPanel()->button()->click();
    EXPECT_EQ(fake.signIns, 1);
    // A change that leaves no one signed in keeps it waiting.
    account.announce();
    // Time alone must not close the sheet: the delay starts only with an announcement that finds
    // someone signed in.
    clock.advance(5000);
    ASSERT_NE(page->signInSheet(), nullptr);

    fake.signedIn = true;
    fake.email = QStringLiteral("sam@example.com");
    account.announce();
    EXPECT_EQ(statusOf(page), QStringLiteral("Signed in as sam@example.com."));
    EXPECT_EQ(TestSupport::seen(page->signInPanel()->status()->text()), QStringLiteral("Signed in as sam@example.com"));
    // Checks the limit to the millisecond: one before it the sheet is still open, and at
    // closeAfterMs it is gone.
    clock.advance(AccountPage::closeAfterMs - 1);
    EXPECT_NE(page->signInSheet(), nullptr);
    clock.advance(1);
    EXPECT_EQ(page->signInSheet(), nullptr);
}

TEST_F(SettingsTest, SignOutHereOrElsewhereTurnsThePage)
{
    FakeAccount fake(account);
    fake.signedIn = true;
    AccountPage* page = shown().account();
    // The same button signs out when someone is signed in. The fake announces the change, so the
    // page must turn without further help.
    page->accountButton()->click();
    EXPECT_EQ(fake.signOuts, 1);
    EXPECT_EQ(statusOf(page), QStringLiteral("Not signed in."));

    // Signed in again, then out from a sibling program: no click here.
    fake.signedIn = true;
    account.announce();
    EXPECT_EQ(page->accountButton()->text(), QStringLiteral("Sign Out"));
    fake.signedIn = false;
    account.announce();
    EXPECT_EQ(statusOf(page), QStringLiteral("Not signed in."));
    // Losing the account elsewhere only changes the words; it must not ask the person to sign in
    // again.
    EXPECT_EQ(page->signInSheet(), nullptr);
}
