/*
 * Exercises the list of linked accounts, the tokens stored for them and the clients handed out for
 * them. An account's id, derived from its provider and key, ties these together: it names the
 * folder below the cloud area, the keychain item and the list entry. Some tests add accounts
 * through RemoteAccounts and read the results back; others put damaged bytes directly into the
 * list file or the keychain item to see what reading makes of them.
 */
#include "CloudFixture.h"
#include "cloud/CloudService.h"
#include "common/TestSupport.h"
#include "core/KeychainItems.h"

#include <QFile>
#include <QThread>

namespace {

using Accounts = CloudFixture;

RemoteAccount google(const QString& key, const QString& label = QStringLiteral("someone@example.com"))
{
    return {RemoteAccount::idFor(CloudProvider::google, key), CloudProvider::google, label};
}

Tokens someTokens(const QString& access)
{
    return {access, QStringLiteral("refresh-") + access, QDateTime::currentDateTimeUtc().addSecs(3600)};
}

QString listFile() { return RemoteAccounts::listFile(); }

TEST_F(Accounts, ProvidersAndIds)
{
    // The id is the provider's raw name, a hyphen and the first 12 hex digits of the SHA-256 of
    // the key; for abc that digest starts with ba7816bf8f01.
    EXPECT_EQ(RemoteAccount::idFor(CloudProvider::google, QStringLiteral("abc")), QStringLiteral("google-ba7816bf8f01"));
    EXPECT_EQ(CloudProvider::fromRaw(QStringLiteral("dropbox")), CloudProvider(CloudProvider::dropbox));
    // Matching is exact: a capital letter or a trailing space is refused, and box has a logo but
    // is no account provider.
    for (const char* raw : {"box", "Google", "", "google "})
        EXPECT_FALSE(CloudProvider::fromRaw(QLatin1String(raw))) << raw;
    EXPECT_TRUE(CloudProvider(CloudProvider::microsoft).isAvailable());
    settings.setString(QStringLiteral("config.microsoftClientID"), QString());
    EXPECT_FALSE(CloudProvider(CloudProvider::microsoft).isAvailable());
    EXPECT_EQ(google(QStringLiteral("abc")).root(), support.path() + QStringLiteral("/Cloud accounts/google-ba7816bf8f01"));
}

TEST_F(Accounts, AddReplacesRemoveForgets)
{
    const RemoteAccount first = google(QStringLiteral("one"), QStringLiteral("old label"));
    const RemoteAccount second {RemoteAccount::idFor(CloudProvider::dropbox, QStringLiteral("two")), CloudProvider::dropbox, QStringLiteral("b")};
    RemoteAccounts::add(first, someTokens(QStringLiteral("a1")));
    RemoteAccounts::add(second, someTokens(QStringLiteral("b1")));
    RemoteAccount relabelled = first;
    relabelled.label = QStringLiteral("new label");
    RemoteAccounts::add(relabelled, someTokens(QStringLiteral("a2")));
    // Adding an id that is already listed drops the old entry and appends the new one, so first,
    // added before second, now comes after it.
    EXPECT_EQ(RemoteAccounts::all(), (std::vector {second, relabelled}));
    EXPECT_EQ(Keychain::load(first.id)->access, QStringLiteral("a2"));

    RemoteAccounts::remove(second);
    EXPECT_EQ(RemoteAccounts::all(), std::vector {relabelled});
    EXPECT_FALSE(Keychain::load(second.id));
    // An account that is not listed still loses its tokens; the list stays.
    const RemoteAccount stray = google(QStringLiteral("stray"));
    Keychain::save(someTokens(QStringLiteral("s")), stray.id);
    RemoteAccounts::remove(stray);
    EXPECT_FALSE(Keychain::load(stray.id));
    EXPECT_EQ(RemoteAccounts::all(), std::vector {relabelled});
    EXPECT_EQ(RemoteAccounts::accountWithID(relabelled.id), relabelled);
    EXPECT_EQ(RemoteAccounts::accountWithID(second.id), std::nullopt);
}

TEST_F(Accounts, AccountAtAPath)
{
    const RemoteAccount account = google(QStringLiteral("abc"));
    const QString root = account.root();
    const QString area = RemoteAccounts::rootFolder();
    // Without a list file nothing is linked, yet the area is still remote.
    EXPECT_EQ(RemoteAccounts::account(root), std::nullopt);
    EXPECT_TRUE(RemoteAccounts::isRemote(root + QStringLiteral("/Photos")));
    RemoteAccounts::add(account, someTokens(QStringLiteral("t")));
    struct Case {
        QString path;
        bool matches;
        bool remote;
    };
    // A match needs a listed account at or above the path; remote needs only a place below the
    // area. A plain prefix test would get the look-alike and the Cloud accountsX rows wrong, since
    // both begin with the text of a real folder. The area itself belongs to no account, so it is
    // neither.
    const std::vector<Case> cases {
        {root, true, true},
        {root + QLatin1Char('/'), true, true},
        {root + QStringLiteral("/Photos/2024"), true, true},
        {root + QStringLiteral("/Photos/../Docs"), true, true},
        {root + QLatin1Char('x'), false, true}, // the look-alike sibling
        {area + QStringLiteral("/dropbox-000000000000"), false, true},
        {area, false, false},
        {support.path() + QStringLiteral("/Cloud accountsX/") + account.id, false, false},
        {TestSupport::home() + QStringLiteral("/Documents"), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemoteAccounts::account(c.path).has_value(), c.matches) << c.path.toStdString();
        EXPECT_EQ(RemoteAccounts::isRemote(c.path), c.remote) << c.path.toStdString();
    }
}

TEST_F(Accounts, DamagedListsKeepTheirValidEntries)
{
    const RemoteAccount kept = google(QStringLiteral("kept"));
    const QByteArray good = R"({"id":")" + kept.id.toUtf8() + R"(","provider":"google","label":"someone@example.com"})";
    struct Case {
        const char* what;
        QByteArray file;
        std::vector<RemoteAccount> expected;
    };
    // Damage costs only the entries it touches: in the cut-off file the complete first entry is
    // still read. A repeated id counts once. When the top level is no array, nothing is kept and
    // the expected list is empty.
    const std::vector<Case> cases {
        {"an unknown provider", "[" + good + R"(,{"id":"box-1","provider":"box","label":"x"}])", {kept}},
        {"a missing key", "[" + good + R"(,{"id":"google-2","provider":"google"}])", {kept}},
        {"wrong types", "[" + good + R"(,{"id":7,"provider":"google","label":"x"},"text",3])", {kept}},
        {"a repeated id", "[" + good + "," + good + "]", {kept}},
        {"nested too deep", "[" + good + R"(,{"id":"google-3","provider":"google","label":)" + QByteArray(5000, '[')
             + QByteArray(5000, ']') + "}]",
         {kept}},
        {"cut off", "[" + good + R"(,{"id":"google-4","prov)", {kept}},
        {"not an array", R"({"id":"google-5","provider":"google","label":"x"})", {}},
        {"not JSON", "\x01\x02 nonsense", {}},
    };
    for (const Case& c : cases) {
        // Clears the copy left by the previous round, so the comparison at the end of the loop
        // sees one made in this round.
        QFile::remove(listFile() + QStringLiteral(".damaged"));
        ASSERT_TRUE(TestSupport::writeFile(listFile(), c.file));
        EXPECT_EQ(RemoteAccounts::all(), c.expected) << c.what;
        // The next change keeps the valid entries and a copy of what was there.
        const RemoteAccount added = google(QStringLiteral("added"));
        RemoteAccounts::add(added, someTokens(QStringLiteral("n")));
        std::vector<RemoteAccount> after = c.expected;
        after.push_back(added);
        EXPECT_EQ(RemoteAccounts::all(), after) << c.what;
        EXPECT_EQ(TestSupport::readFile(listFile() + QStringLiteral(".damaged")), c.file) << c.what;
    }
}

TEST_F(Accounts, TwoThreadsAddingAtOnceLoseNothing)
{
    std::vector<std::function<void()>> work;
    for (int t = 0; t < 2; ++t)
        work.push_back([t] {
            // The keys run from t0-0 to t1-9, 20 different ids, so no add replaces another. If
            // both threads read the same list and then wrote it back, one entry would vanish and
            // the count would fall below 20.
            for (int i = 0; i < 10; ++i)
                RemoteAccounts::add(google(QStringLiteral("t%1-%2").arg(t).arg(i)), someTokens(QStringLiteral("x")));
        });
    LoopbackHttpServer::whileServing(work);
    EXPECT_EQ(RemoteAccounts::all().size(), 20u);
    EXPECT_FALSE(QFile::exists(listFile() + QStringLiteral(".damaged")));
}

TEST_F(Accounts, OneClientPerAccountUntilRemoved)
{
    const RemoteAccount account = google(QStringLiteral("cache"));
    RemoteAccounts::add(account, someTokens(QStringLiteral("c")));
    const auto first = RemoteAccounts::service(account);
    ASSERT_TRUE(first);
    EXPECT_EQ(RemoteAccounts::service(account), first);
    EXPECT_NE(RemoteAccounts::service(google(QStringLiteral("other"))), first);
    RemoteAccounts::remove(account);
    // first still holds the old client, so a new one cannot land at the same address and pass for
    // it.
    EXPECT_NE(RemoteAccounts::service(account), first);

    // An override replaces the lookup and is never cached.
    int made = 0;
    // The counter is captured by reference, so the override must not be called after this test
    // returns. A cached client would leave the count at 1.
    RemoteAccounts::setServiceOverride([&](const RemoteAccount&) {
        ++made;
        return std::shared_ptr<CloudService>();
    });
    RemoteAccounts::service(account);
    RemoteAccounts::service(account);
    EXPECT_EQ(made, 2);
}

TEST_F(Accounts, TokensThatAreNotTheirJsonReadAsSignedOut)
{
    const KeychainItems store {QStringLiteral("com.varnok.tresk.cloud"), QStringLiteral("cloud.")};
    // The half second and the absent refresh token must both survive: the time keeps its
    // milliseconds, and the absent token is left out of the JSON instead of being written as null.
    const Tokens tokens {QStringLiteral("acc"), std::nullopt, QDateTime(QDate(2030, 5, 6), QTime(7, 8, 9, 500), Qt::UTC)};
    Keychain::save(tokens, QStringLiteral("google-1"));
    EXPECT_EQ(Keychain::load(QStringLiteral("google-1")), tokens);
    EXPECT_FALSE(store.string(QStringLiteral("google-1"))->contains(QStringLiteral("refresh")));
    // In turn: bytes that are no UTF-8, an array, a missing expiry, a number as access token and a
    // text as expiry. Each must read as no tokens.
    for (const QByteArray& bad : {QByteArray("\xff\xfe"), QByteArray("[]"), QByteArray(R"({"access":"a"})"),
                                  QByteArray(R"({"access":1,"expires":2})"), QByteArray(R"({"access":"a","expires":"soon"})")}) {
        store.set(QStringLiteral("google-1"), bad);
        EXPECT_EQ(Keychain::load(QStringLiteral("google-1")), std::nullopt) << bad.toStdString();
    }
}

} // namespace
