/*
 * Drives the sign-in panel through its states and checks its texts, buttons and callbacks, in
 * English and Arabic. The fixture swaps in its own defaults and clock for the whole process and
 * replaces the single sign-on call with a fake that records each request and answers at once. A
 * test calls make() for a fresh panel, show() if it has to be on screen, then the panel's own
 * methods, and reads the result through look(). Single sign-on begins each test stopped, and only
 * tests that call startSso() turn it on.
 */
#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "design/FlatArea.h"
#include "design/VK.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKOrbLoader.h"
#include "panels/VKSignIn.h"
#include "suite/VarnokPemberSSO.h"

#include <QApplication>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using TestSupport::seen;

// The ten texts as the person must read them, with the host of the
// configured web site.
struct Expected {
    // Both constants below fill these by position, so a new or moved field must be changed in both
    // lists at the same place.
    QString signIn, signInTip, useAnother, useAnotherTip, continueAs, continueTip, waiting, openAgain, signedInAs, signedIn;
};
const Expected englishWords {"Sign in with Varnok", "Opens varnok.com in your browser to sign in", "Use another account",
    "Opens varnok.com in your browser to sign in with a different account", "Continue as Sam Jones",
    "Sign in as sam@example.com, the account Varnok Pember uses", "Finish signing in in your browser. This window updates by itself.",
    "Open the sign-in page again", "Signed in as sam@example.com", "Signed in"};
const Expected arabicWords {"سجّل الدخول عبر Varnok", "يفتح varnok.com في المتصفح لتسجيل الدخول", "استخدم حسابًا آخر",
    "يفتح varnok.com في المتصفح لتسجيل الدخول بحساب آخر", "تابع باسم Sam Jones",
    "سجّل الدخول باسم sam@example.com، الحساب الذي يستخدمه Varnok Pember",
    "أكمل تسجيل الدخول في المتصفح. ستتحدث هذه النافذة وحدها.", "افتح صفحة تسجيل الدخول مجددًا", "مسجّل الدخول باسم sam@example.com",
    "مسجّل الدخول"};

// The title of the main button uses the name, while its tip and the signed-in line use the
// address.
const VarnokPemberSSO::BarAccount sam {"sam@example.com", QStringLiteral("Sam Jones"), false};

// The panel in a window of its own, with single sign-on answering through a
// fake that counts what it was asked.
struct SignInPanel : ::testing::Test {
    Defaults own;
    FakeClock clock;
    std::vector<nlohmann::json> asked;
    // The fake reads these two replies when a request arrives, so a test can change them at any
    // point before the request it wants answered differently.
    nlohmann::json statusReply {{"ok", true}, {"signedIn", true}, {"email", "sam@example.com"}, {"name", "Sam Jones"}};
    nlohmann::json tokenReply {{"ok", true}, {"token", std::string(24, 'a')}, {"email", "sam@example.com"}};
    // Set when the fixture is constructed, before SetUp puts the fake in, so this holds the real
    // function for TearDown to restore.
    VarnokPemberSSO::Ask savedAsk = VarnokPemberSSO::ask;
    // Owns the panel that make() returned last.
    std::unique_ptr<FlatArea> host;

    void SetUp() override
    {
        Defaults::replaceStandard(&own);
        own.set(QStringLiteral("reduceMotion"), true);
        Clock::replace(&clock);
        VarnokPemberSSO::stop();
        // Anything but a status request gets the token reply. The callback runs before ask
        // returns, so a test can check the panel right after a click without waiting.
        VarnokPemberSSO::ask = [this](const nlohmann::json& request, std::function<void(VarnokPemberSSO::Reply)> done) {
            asked.push_back(request);
            done(request["op"] == "status" ? statusReply : tokenReply);
        };
    }
    void TearDown() override
    {
        // The panel goes first, while the clock, defaults and fake it may use are still in place.
        // The replacements must then be taken out, since they point at members that die with the
        // fixture.
        host.reset();
        VarnokPemberSSO::ask = savedAsk;
        VarnokPemberSSO::stop();
        Clock::replace(nullptr);
        Defaults::replaceStandard(nullptr);
        L::fixLanguageForRun(false);
        QApplication::setLayoutDirection(Qt::LeftToRight);
        VK::apply(VK::Look::system);
    }
    static void startSso() { VarnokPemberSSO::start(QStringLiteral("tresk"), VarnokPemberSSO::Hooks {}, false); }

    // Replaces the host and so deletes the panel made before, unless it was moved to another
    // parent: a pointer from an earlier call must not be used afterwards. With later false there
    // is no title for the later button, and no button either.
    VKSignIn* make(bool later = true)
    {
        host = std::make_unique<FlatArea>(VK::background());
        auto* panel = new VKSignIn(QStringLiteral("Varnok Dossa"), L::t(QStringLiteral("One sign-in for every Varnok app."),
                                                                      QStringLiteral("تسجيل دخول واحد لكل تطبيقات Varnok.")),
            QIcon(), later ? std::optional<QString>(L::t(QStringLiteral("Not now"), QStringLiteral("ليس الآن"))) : std::nullopt,
            L::signInWords());
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The layout sits on the host, so adding the panel makes the host its parent and owner.
        layout->addWidget(panel);
        host->resize(560, 560);
        return panel;
    }
    void show()
    {
        host->show();
        EXPECT_TRUE(TestSupport::waitFor([&] { return host->isVisible(); }));
        QApplication::processEvents();
    }
    // To be called before make(), because the panel is handed its words when it is constructed.
    // Both settings reach the whole application and are undone in TearDown.
    static void language(bool arabicText)
    {
        L::fixLanguageForRun(arabicText);
        QApplication::setLayoutDirection(arabicText ? Qt::RightToLeft : Qt::LeftToRight);
    }
};

struct PanelSeen {
    QString button, tip, another, anotherTip, status;
    bool anotherShown = false, statusShown = false;
};

// Visibility is asked relative to the panel, so it tells what would show even when the window was
// never opened. Most tests here therefore skip show().
PanelSeen look(const VKSignIn& panel)
{
    return {seen(panel.button()->text()), seen(panel.button()->toolTip()), seen(panel.anotherButton()->text()),
        seen(panel.anotherButton()->toolTip()), seen(panel.status()->text()), panel.anotherButton()->isVisibleTo(&panel),
        panel.status()->isVisibleTo(&panel)};
}

} // namespace

TEST_F(SignInPanel, EveryStateInBothLanguages)
{
    for (const bool inArabic : {false, true}) {
        language(inArabic);
        const Expected& t = inArabic ? arabicWords : englishWords;
        VKSignIn* panel = make();

        PanelSeen now = look(*panel);
        EXPECT_EQ(now.button, t.signIn);
        EXPECT_EQ(now.tip, t.signInTip);
        EXPECT_FALSE(now.anotherShown);
        EXPECT_FALSE(now.statusShown);
        EXPECT_EQ(panel->button()->kind(), VKButton::Kind::primary);

        // A known account turns the main button into Continue and brings up the second button for
        // choosing another.
        panel->setBar(sam);
        now = look(*panel);
        EXPECT_EQ(now.button, t.continueAs);
        EXPECT_EQ(now.tip, t.continueTip);
        EXPECT_TRUE(now.anotherShown);
        EXPECT_EQ(now.another, t.useAnother);
        EXPECT_EQ(now.anotherTip, t.useAnotherTip);

        // Waiting takes precedence over the account: the main button now reopens the page in a
        // quieter style, and the second one hides.
        panel->waiting(true);
        now = look(*panel);
        EXPECT_EQ(now.button, t.openAgain);
        EXPECT_EQ(panel->button()->kind(), VKButton::Kind::secondary);
        EXPECT_FALSE(now.anotherShown);
        EXPECT_TRUE(now.statusShown);
        EXPECT_EQ(now.status, t.waiting);
        EXPECT_EQ(panel->orb()->mode(), VKOrbLoader::Mode::spin);

        // Without an address the line falls back to the plain wording. The second call, with an
        // address, replaces it on the same panel.
        panel->signedIn(std::nullopt);
        EXPECT_EQ(look(*panel).status, t.signedIn);
        EXPECT_EQ(look(*panel).button, t.openAgain) << "the button keeps its title";
        panel->signedIn(QStringLiteral("sam@example.com"));
        EXPECT_EQ(look(*panel).status, t.signedInAs);
        EXPECT_EQ(look(*panel).button, t.openAgain) << "the buttons stay as they were";
        EXPECT_TRUE(panel->button()->isEnabled());

        // The account given by setBar outlives the wait, so the button goes back to Continue and
        // not to the first sign-in title.
        panel->waiting(false);
        now = look(*panel);
        EXPECT_TRUE(panel->button()->isEnabled());
        EXPECT_EQ(now.button, t.continueAs);
        EXPECT_TRUE(now.anotherShown);
        EXPECT_EQ(panel->orb()->mode(), VKOrbLoader::Mode::assemble);

        panel->failed(QStringLiteral("No connection."));
        now = look(*panel);
        EXPECT_TRUE(now.statusShown);
        EXPECT_EQ(now.status, "No connection.");
        // Both colours are resolved first, so the comparison is between the actual values under
        // the present look.
        EXPECT_EQ(panel->status()->resolvedColor(), VK::dangerText().resolved());
    }
}

TEST_F(SignInPanel, NamesAreShownAsTheyAreAndEmptyNamesFallBack)
{
    VKSignIn* panel = make();
    // With no name, the address takes its place in the title.
    panel->setBar(VarnokPemberSSO::BarAccount {"sam@example.com", std::nullopt, false});
    EXPECT_EQ(look(*panel).button, "Continue as sam@example.com");
    // Tags in a name or address must come out as typed and not as formatting.
    panel->setBar(VarnokPemberSSO::BarAccount {"<b>x</b>@example.com", QStringLiteral("<i>Sam</i>"), false});
    EXPECT_EQ(look(*panel).button, "Continue as <i>Sam</i>");
    EXPECT_EQ(look(*panel).tip, "Sign in as <b>x</b>@example.com, the account Varnok Pember uses");
    EXPECT_EQ(panel->status()->textFormat(), Qt::PlainText);
}

TEST_F(SignInPanel, ButtonsCallTheirCallbacks)
{
    VKSignIn* panel = make();
    int signIns = 0, laters = 0, continues = 0;
    panel->onSignIn = [&] { ++signIns; };
    panel->onLater = [&] { ++laters; };
    panel->button()->click();
    panel->laterButton()->click();
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(laters, 1);
    panel->setBar(sam);
    panel->onContinue = [&] { ++continues; };
    panel->button()->click();
    // The second button shares onSignIn with the plain sign-in, which takes that count from 1 to 2
    // and leaves continues at 1.
    panel->anotherButton()->click();
    EXPECT_EQ(continues, 1);
    EXPECT_EQ(signIns, 2);
    // While waiting, the main button opens the browser again, never single sign-on.
    panel->waiting(true);
    panel->button()->click();
    EXPECT_EQ(signIns, 3);
    EXPECT_EQ(continues, 1);

    // This deletes the first panel, so only the new one may be touched from here.
    VKSignIn* plain = make(false);
    EXPECT_EQ(plain->laterButton(), nullptr);
}

TEST_F(SignInPanel, AsksTheMenuBarAppOnceAndOnlyOnceStarted)
{
    VKSignIn* panel = make();
    show();
    EXPECT_TRUE(asked.empty()) << "single sign-on is not started";
    EXPECT_EQ(look(*panel).button, englishWords.signIn);

    startSso();
    // Changed before the panel exists, so its first question already gets this answer and the
    // title stays the plain one.
    statusReply["signedIn"] = false;
    panel = make();
    show();
    // An assertion that stops the test, as the next line would otherwise read from an empty list.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (nlohmann::json {{"v", 1}, {"op", "status"}}));
    EXPECT_EQ(look(*panel).button, englishWords.signIn);
    // Into another window: not asked again.
    auto* other = new FlatArea(VK::background());
    // The new parent takes over ownership from the host, so deleting it below deletes the panel
    // too.
    panel->setParent(other);
    other->show();
    QApplication::processEvents();
    // Even a direct call adds no request once this panel has asked.
    panel->askBar();
    EXPECT_EQ(asked.size(), 1u);
    delete other;

    // The earlier answer is not carried over: a new panel asks for itself and now finds an
    // account.
    statusReply["signedIn"] = true;
    panel = make();
    show();
    EXPECT_EQ(look(*panel).button, englishWords.continueAs);
}

TEST_F(SignInPanel, ContinuesThroughSingleSignOnItself)
{
    startSso();
    // An opt-out left from before. Pressing Continue is a clear choice by the person, so the key
    // must be gone afterwards.
    own.set(VarnokPemberSSO::optOutKey(QStringLiteral("tresk")), true);
    VKSignIn* panel = make();
    panel->setBar(sam);
    // Starts empty, so the comparison below also fails if the callback never runs.
    std::optional<QString> barSignedIn;
    panel->onBarSignedIn = [&](const QString& email) { barSignedIn = email; };
    panel->button()->click();
    // The latest request is the one the click made, marked as coming from a person's action.
    EXPECT_EQ(asked.back()["interactive"], true);
    EXPECT_FALSE(own.contains(VarnokPemberSSO::optOutKey(QStringLiteral("tresk"))));
    EXPECT_EQ(barSignedIn, "sam@example.com");
    EXPECT_EQ(look(*panel).status, englishWords.signedInAs);

    // Refused: the browser takes over, without a word of why.
    tokenReply = {{"ok", false}, {"error", "notAllowed"}};
    int signIns = 0;
    // A fresh panel, so the signed-in line of the first cannot be mistaken for a message here.
    panel = make();
    panel->setBar(sam);
    panel->onSignIn = [&] { ++signIns; };
    panel->button()->click();
    EXPECT_EQ(signIns, 1);
    EXPECT_FALSE(panel->status()->isVisibleTo(panel));
}

TEST_F(SignInPanel, Screenshots)
{
    const QString folder = TestSupport::screenshotFolder(QStringLiteral("account"));
    for (const bool inArabic : {false, true}) {
        language(inArabic);
        for (const VK::Look shade : {VK::Look::light, VK::Look::dark}) {
            VK::apply(shade);
            // Joined to the state's name below, as in waiting-dark-ar.png.
            const QString suffix = QStringLiteral("-%1-%2.png").arg(shade == VK::Look::dark ? "dark" : "light", inArabic ? "ar" : "en");
            // Four states in two looks and two languages give 16 pictures.
            const std::vector<std::pair<QString, std::function<void(VKSignIn&)>>> states {
                {QStringLiteral("ready"), [](VKSignIn&) {}},
                {QStringLiteral("account"), [](VKSignIn& p) { p.setBar(sam); }},
                {QStringLiteral("waiting"), [](VKSignIn& p) { p.waiting(true); }},
                // As the settings sheet gets there: the browser was opened, then the account came back.
                {QStringLiteral("signed-in"), [](VKSignIn& p) {
                     p.waiting(true);
                     p.signedIn(QStringLiteral("sam@example.com"));
                 }},
            };
            for (const auto& [name, state] : states) {
                // A new panel for each picture, so no state carries over into the next.
                VKSignIn* panel = make();
                show();
                state(*panel);
                // Moves the fake clock well ahead, so whatever the panel times by it is over
                // before the picture is taken.
                clock.advance(5000);
                QApplication::processEvents();
                EXPECT_TRUE(host->grab().save(folder + QLatin1Char('/') + name + suffix));
            }
        }
    }
}
