/*
 * Feeds links to LinkRouter::route with hooks that only log, then compares the log with the exact
 * calls expected, in order. FakeWorld holds the log and the switches that steer the router, and
 * its hooks keep a pointer to it, so it must outlive the queued work. The routed helper sends one
 * link, runs the event loop once and returns the log, because scan, drive and file requests start
 * on the next turn. The remaining tests call the sign-in text and the quiet check directly.
 */
#include "common/TestSupport.h"
#include "core/L.h"
#include "suite/LinkRouter.h"
#include "suite/VarnokPemberLink.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// A main window, services and an account that write down what they were asked.
struct FakeWorld {
    QStringList calls;
    bool window = true;
    bool signInAccepts = false;
    // Three states matter here: no value, a null string inside the optional, and a real address.
    // The sign-in test uses the last two.
    std::optional<QString> email;
    std::vector<LinkRouter::Sender> senders;

    LinkRouter::Hooks hooks()
    {
        LinkRouter::Hooks h;
        // Builds a hook that appends its label when the router runs it, not when the hook is made.
        // The label is copied into the closure, while the log is reached through this.
        const auto note = [this](const QString& what) { return [this, what] { calls << what; }; };
        h.hasWindow = [this] { return window; };
        h.bringForward = note("forward");
        h.openDownloads = note("downloads");
        h.openDesktop = note("desktop");
        h.confirmUndo = note("undo?");
        h.showStorage = note("storage");
        // Unlike cofra below, these hooks also keep the sender, so senders grows only for scan,
        // drive and file.
        const auto service = [this](const QString& what) {
            return [this, what](const QUrl&, const LinkRouter::Sender& sender) {
                calls << what;
                senders.push_back(sender);
                return true;
            };
        };
        h.scan = service("scan");
        h.drive = service("drive");
        h.file = service("file");
        h.cofra = [this](const QUrl&, const LinkRouter::Sender&) { calls << "cofra"; return true; };
        h.startSync = note("sync");
        // Accepts only when the switch is on and the host is "signed-in". Any other link that
        // falls through to here is logged as "account" and refused.
        h.signIn = [this](const QUrl& url) {
            calls << "account";
            return signInAccepts && url.host() == "signed-in";
        };
        h.email = [this] { return email; };
        h.publishSignedIn = [this](const QString& address) { calls << "publish " + address; };
        h.toast = [this](const QString& text, const QString& symbol) { calls << "toast " + TestSupport::seen(text) + " " + symbol; };
        return h;
    }
};

// The log is never cleared, so a second call with the same world would return the calls of both
// links.
QStringList routed(const QString& link, FakeWorld& world, const LinkRouter::Sender& sender = std::nullopt)
{
    LinkRouter::route(link, sender, world.hooks());
    QCoreApplication::processEvents();
    return world.calls;
}

} // namespace

TEST(LinkRouter, RoutesEachHostAsTheTableSays)
{
    struct Case {
        const char* link;
        QStringList calls;
    };
    // Folder names match in any case, but quiet counts only as "1": "quiet=true" still brings the
    // window forward. Unknown hosts and foreign schemes end at "account", while an empty or
    // unreadable link only brings the window forward. The three services log no "forward", even
    // with quiet=0.
    const std::vector<Case> cases {
        {"varnok-tresk://tidy?folder=Downloads&quiet=1", {"downloads"}},
        {"varnok-tresk://tidy?folder=desktop", {"forward", "desktop"}},
        {"varnok-tresk://tidy?folder=pictures", {"forward"}},
        {"varnok-tresk://tidy", {"forward"}},
        {"varnok-tresk://tidy?folder=downloads&quiet=true", {"forward", "downloads"}},
        {"varnok-tresk://undo", {"forward", "undo?"}},
        {"varnok-tresk://storage?quiet=1", {"storage"}},
        {"varnok-tresk://cofra?quiet=1", {"forward", "cofra", "sync"}},
        {"varnok-tresk://open", {"forward", "account"}},
        {"varnok-tresk://whatever?quiet=1", {"account"}},
        {"varnok-tresx://undo", {"forward", "account"}},
        {"https://example.com/undo", {"forward", "account"}},
        {"", {"forward"}},
        {"not a link at all", {"forward"}},
        {"varnok-tresk://scan?folder=/tmp", {"scan"}},
        {"varnok-tresk://drive?quiet=0", {"drive"}},
        {"varnok-tresk://file", {"file"}},
    };
    // A fresh world for each case keeps one link's calls out of the next comparison.
    for (const Case& c : cases) {
        FakeWorld world;
        EXPECT_EQ(routed(c.link, world), c.calls) << c.link;
    }
}

TEST(LinkRouter, WithoutAWindowOnlyTheAccountAndServicesAct)
{
    FakeWorld world;
    world.window = false;
    // Without a window even "forward" is missing, and the tidy link goes to the sign-in hook
    // instead of being dropped.
    EXPECT_EQ(routed("varnok-tresk://tidy?folder=downloads", world), QStringList {"account"});
}

TEST(LinkRouter, SiblingRequestsRunOnTheNextTurnWithTheirSender)
{
    FakeWorld world;
    const VKTrust::Caller caller = VKTrust::Caller::bundle("/opt/sibling/bin/glimra");
    for (const char* link : {"varnok-tresk://scan?folder=a", "varnok-tresk://drive", "varnok-tresk://file?quiet=0"})
        LinkRouter::route(link, caller, world.hooks());
    // Checked before the event loop turns: a service called straight from route would already be
    // in the log.
    EXPECT_TRUE(world.calls.isEmpty()) << "a sibling's request ran before its caller had its answer";
    QCoreApplication::processEvents();
    EXPECT_EQ(world.calls, (QStringList {"scan", "drive", "file"}));
    ASSERT_EQ(world.senders.size(), 3u);
    for (const auto& sender : world.senders)
        EXPECT_EQ(sender, caller);
}

TEST(LinkRouter, ASignInReturnPublishesTheAddressAndToastsUnlessQuiet)
{
    // The expected toasts are English text, so the language is pinned first.
    L::fixLanguageForRun(false);
    {
        FakeWorld world;
        world.signInAccepts = true;
        world.email = "sam@example.com";
        EXPECT_EQ(routed("varnok-tresk://signed-in?state=s&token=t", world),
            (QStringList {"forward", "account", "publish sam@example.com",
                "toast Signed in as sam@example.com. person.crop.circle.badge.checkmark"}));
    }
    {
        // Quiet drops "forward" and the toast, but the address is still published.
        FakeWorld world;
        world.signInAccepts = true;
        world.email = "sam@example.com";
        EXPECT_EQ(routed("varnok-tresk://signed-in?state=s&quiet=1", world), (QStringList {"account", "publish sam@example.com"}));
    }
    {
        // The optional has a value, but the string in it is null. Nothing is published and the
        // toast uses the general account wording.
        FakeWorld world;
        world.signInAccepts = true;
        world.email = QString();
        EXPECT_EQ(routed("varnok-tresk://signed-in?state=s", world),
            (QStringList {"forward", "account", "toast Signed in as your Varnok Account. person.crop.circle.badge.checkmark"}));
    }
    {
        FakeWorld world; // refused: no toast, nothing published
        world.email = "sam@example.com";
        EXPECT_EQ(routed("varnok-tresk://signed-in?state=old", world), (QStringList {"forward", "account"}));
    }
}

TEST(LinkRouter, TheSignInToastSpeaksArabic)
{
    L::fixLanguageForRun(true);
    EXPECT_EQ(TestSupport::seen(LinkRouter::signedInText(QString("sam@example.com"))), "مسجّل الدخول باسم sam@example.com.");
    EXPECT_EQ(TestSupport::seen(LinkRouter::signedInText(std::nullopt)), "مسجّل الدخول باسم حساب Varnok.");
    // Puts English back for the tests that run after this one. The checks above are EXPECTs, so
    // this line is reached even when they fail.
    L::fixLanguageForRun(false);
}

TEST(LinkRouter, QuietMeansExactlyOne)
{
    struct Case {
        const char* link;
        bool quiet;
    };
    // The value is compared after percent-decoding, so "%31" counts as "1". A trailing space, a
    // capital in the key or a missing value makes the link not quiet.
    for (const Case& c : std::vector<Case> {{"varnok-tresk://tidy?quiet=1", true}, {"varnok-tresk://tidy?a=b&quiet=1", true},
             {"varnok-tresk://tidy?quiet=true", false}, {"varnok-tresk://tidy?quiet=1 ", false}, {"varnok-tresk://tidy?Quiet=1", false},
             {"varnok-tresk://tidy", false}, {"varnok-tresk://tidy?quiet", false}, {"varnok-tresk://tidy?quiet=%31", true}})
        EXPECT_EQ(VarnokPemberLink::isQuiet(QUrl(c.link)), c.quiet) << c.link;
}
