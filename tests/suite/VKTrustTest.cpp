/*
 * Checks which callers count as the maker's own apps and how the stored lists of connected and
 * turned-off apps behave. The checker, the store and the announcer are process-wide hooks;
 * TrustScope swaps them, so a test dictates the signature and reads back what was stored and
 * announced. The last test leaves the announcer alone and listens for its message on the D-Bus
 * session bus.
 */
#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "platform/PeerProcess.h"
#include "suite/SignedManifest.h"
#include "suite/VKTrust.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Swaps the checker, the store and the announcer for one test.
struct TrustScope {
    Defaults store;
    QStringList announced;
    // Member initialisers run before the constructor's body, so this and the next field hold the
    // hooks as they were.
    VKTrust::Checker oldChecker = VKTrust::checker;
    std::function<void(const QString&)> oldAnnounce = VKTrust::announce;
    TrustScope()
    {
        VKTrust::defaults = &store;
        // Captures this scope, so the destructor must take the hook out before the list goes away.
        VKTrust::announce = [this](const QString& id) { announced << id; };
    }
    ~TrustScope()
    {
        VKTrust::defaults = nullptr;
        VKTrust::checker = oldChecker;
        VKTrust::announce = oldAnnounce;
    }
    // Every caller gets this same answer, whatever its path; nullopt plays a caller without a
    // signature.
    void signs(const std::optional<VKTrust::Signature>& signature)
    {
        VKTrust::checker = [signature](const VKTrust::Caller&) { return signature; };
    }
};

const VKTrust::Caller someone = VKTrust::Caller::bundle("/opt/someone/bin/app");

} // namespace

TEST(VKTrust, ASiblingPassesEverySixRules)
{
    TrustScope scope;
    using S = VKTrust::Signature;
    struct Case {
        const char* what;
        std::optional<VKTrust::Caller> caller;
        std::optional<S> signature;
        std::optional<VKTrust::App> app;
    };
    // The first two rows pass. Each later row changes one thing about the sibling, so a failure
    // points at a single rule; the other team, for instance, differs only in its last letter. The
    // tool is listed under its own identifier but carries the code app's name.
    const std::vector<Case> cases {
        {"a sibling", someone, S {"com.varnok.glimra", "K4WQ7ZN2VB", true}, VKTrust::App {"com.varnok.glimra", "Varnok Glimra"}},
        {"the code app's tool", someone, S {"com.varnok.git.git-remote-varnok", "K4WQ7ZN2VB", true},
            VKTrust::App {"com.varnok.git.git-remote-varnok", "Varnok Korvel"}},
        {"no caller", std::nullopt, S {"com.varnok.glimra", "K4WQ7ZN2VB", true}, std::nullopt},
        {"no signature", someone, std::nullopt, std::nullopt},
        {"not signed by the maker's key", someone, S {"com.varnok.glimra", "K4WQ7ZN2VB", false}, std::nullopt},
        {"no team", someone, S {"com.varnok.glimra", std::nullopt, true}, std::nullopt},
        {"another team", someone, S {"com.varnok.glimra", "K4WQ7ZN2VC", true}, std::nullopt},
        {"a team in other case", someone, S {"com.varnok.glimra", "k4wq7zn2vb", true}, std::nullopt},
        {"an unlisted identifier of the maker", someone, S {"com.varnok.newcomer", "K4WQ7ZN2VB", true}, std::nullopt},
    };
    for (const Case& c : cases) {
        scope.signs(c.signature);
        EXPECT_EQ(VKTrust::varnokApp(c.caller), c.app) << c.what;
    }
}

// varnokApp tells who the caller is, while verifiedApp also requires that the app is not turned
// off. Turning off drops the connection as well, and turning on again restores the trust but not
// the connection.
TEST(VKTrust, TurningOffDisconnectsAndTurningOnAsksAgain)
{
    TrustScope scope;
    scope.signs(VKTrust::Signature {"com.varnok.mestra", "K4WQ7ZN2VB", true});
    VKTrust::setConnected("com.varnok.mestra", true);
    EXPECT_TRUE(VKTrust::hasConnected("com.varnok.mestra"));
    VKTrust::setTurnedOff("com.varnok.mestra", true);
    EXPECT_FALSE(VKTrust::verifiedApp(someone));
    EXPECT_TRUE(VKTrust::varnokApp(someone));
    EXPECT_FALSE(VKTrust::hasConnected("com.varnok.mestra"));
    VKTrust::setTurnedOff("com.varnok.mestra", false);
    EXPECT_TRUE(VKTrust::verifiedApp(someone));
    EXPECT_FALSE(VKTrust::hasConnected("com.varnok.mestra"));

    // Turning the code app off leaves its tool alone.
    VKTrust::setTurnedOff("com.varnok.korvel", true);
    scope.signs(VKTrust::Signature {"com.varnok.git.git-remote-varnok", "K4WQ7ZN2VB", true});
    EXPECT_TRUE(VKTrust::verifiedApp(someone));
}

TEST(VKTrust, ListsStaySortedWithoutDuplicatesAndEveryConnectionIsAnnounced)
{
    TrustScope scope;
    // Unsorted and with a duplicate on purpose. Adding one app rewrites the whole list, so sarnet,
    // cofra, sarnet plus glimra ends as cofra, glimra, sarnet.
    scope.store.set(VKTrust::connectedKey, nlohmann::json::array({"com.varnok.sarnet", "com.varnok.cofra", "com.varnok.sarnet"}));
    VKTrust::setConnected("com.varnok.glimra", true);
    VKTrust::setConnected("com.varnok.glimra", true);
    EXPECT_EQ(scope.store.value(VKTrust::connectedKey),
        nlohmann::json::array({"com.varnok.cofra", "com.varnok.glimra", "com.varnok.sarnet"}));
    // The second call leaves the list as it was and is announced all the same.
    EXPECT_EQ(scope.announced, (QStringList {"com.varnok.glimra", "com.varnok.glimra"}));
    VKTrust::setConnected("com.varnok.cofra", false);
    // Still two: disconnecting announces nothing.
    EXPECT_EQ(scope.announced.size(), 2);

    // Anything but an array of texts reads as empty and is rewritten whole.
    for (const nlohmann::json& damaged : {nlohmann::json("com.varnok.glimra"), nlohmann::json::array({"com.varnok.glimra", 7}),
             nlohmann::json::object({{"a", "b"}}), nlohmann::json(nullptr)}) {
        scope.store.set(VKTrust::offKey, damaged);
        // One wrong element spoils the whole list: glimra stands next to the 7 and still does not
        // read as turned off.
        EXPECT_FALSE(VKTrust::isTurnedOff("com.varnok.glimra")) << damaged.dump();
        VKTrust::setTurnedOff("com.varnok.pember", true);
        EXPECT_EQ(scope.store.value(VKTrust::offKey), nlohmann::json::array({"com.varnok.pember"})) << damaged.dump();
    }
}

TEST(VKTrust, NamesByIdentifierAndByTag)
{
    // The name comes from a list and cannot be derived from the identifier, as this pair shows; an
    // unlisted identifier or tag gives no value.
    EXPECT_EQ(VKTrust::name("com.varnok.tresk"), "Varnok Dossa");
    EXPECT_EQ(VKTrust::nameForTag("git"), "Varnok Korvel");
    EXPECT_FALSE(VKTrust::nameForTag("nobody"));
    EXPECT_FALSE(VKTrust::name("com.example.app"));
}

namespace {

// Receives bus signals. QtDBus connects to a slot by its signature text, so the class needs
// Q_OBJECT, and the moc file included at the end because it is declared in a source file.
class AppsChangedListener : public QObject {
    Q_OBJECT
public:
    QStringList payloads;
public Q_SLOTS:
    // The signal is shared by notifications of different names, so others on the bus are left out
    // here.
    void posted(const QString& name, const QString& payload)
    {
        if (name == VKTrust::appsChanged)
            payloads << payload;
    }
};

} // namespace

TEST(VKTrust, AConnectionIsAnnouncedOnTheBus)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus (the test script starts a private one)";
    AppsChangedListener listener;
    // The empty service name accepts the signal from any sender. The listener is connected before
    // the announcement, since a bus signal is not kept for late subscribers.
    ASSERT_TRUE(bus.connect(QString(), "/com/varnok", "com.varnok.Notifications", "Posted", &listener, SLOT(posted(QString, QString))));
    Defaults store;
    VKTrust::defaults = &store;
    VKTrust::setConnected("com.varnok.cofra", true);
    VKTrust::defaults = nullptr;
    EXPECT_TRUE(TestSupport::waitFor([&] { return !listener.payloads.isEmpty(); }, 5000));
    // The payload is JSON text, hence the quotation marks inside the string.
    EXPECT_EQ(listener.payloads, QStringList {"\"com.varnok.cofra\""});
}

#include "VKTrustTest.moc"
