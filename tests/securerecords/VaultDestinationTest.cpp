/*
 * Plays both ends of a pairing inside one process: a VaultDestination issues a connect link,
 * answer() takes the part of the other app by sealing a JSON grant to the key in that link, and
 * handle() takes the reply back. The order connectLink(), answer(), handle() matters, because a
 * reply counts only against the request pending at that moment. Where a test holds on to the
 * MemoryGrantStore it passed in, it can check, edit or reload what was kept. The last two tests
 * pair with a fake server instead, to see what a 401 does to the grant.
 */
#include "common/FakeMakerService.h"
#include "common/TestSupport.h"
#include "securerecords/VaultTesting.h"
#include "securerecords/StrictBase64.h"
#include "securerecords/VaultConnectRequest.h"
#include "securerecords/VaultCrypto.h"
#include "securerecords/VaultDestination.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <atomic>
#include <gtest/gtest.h>

using nlohmann::json;
using VaultTesting::offThread;

namespace {

// Exactly 32 bytes, the length a grant's key must have: the 31-byte and 33-byte cases further down
// are refused.
const QByteArray grantKey(32, 'g');

// Builds a grant that passes every check, so a test can spoil one field and know that this field
// caused the refusal. The space has to equal the app name given to the VaultDestination, "tresk"
// throughout, and the key travels as base64 because JSON text can't hold raw bytes.
json grantFor(const QString& server, const QString& nonce)
{
    return {{"space", "tresk"}, {"server", server.toStdString()}, {"token", "test-token"},
            {"key", grantKey.toBase64().toStdString()}, {"nonce", nonce.toStdString()}, {"email", "ana@example.com"}};
}

// What the secure-records app does with a connect link: reads it, seals the
// grant to its key and answers on the reply scheme.
QUrl answer(const QUrl& connectLink, const std::function<void(json&)>& change = {}, const QString& server = QStringLiteral("https://cofra.example"))
{
    // Key, nonce, app and reply scheme are all taken from the link, which ties the reply to that
    // one request.
    const auto request = VaultConnectRequest::fromLink(connectLink);
    EXPECT_TRUE(request.has_value());
    json grant = grantFor(server, request->nonce);
    // The change is made before sealing, so the altered grant still opens and the refusal must
    // come from its contents. The default is an empty std::function, which would throw if called.
    if (change)
        change(grant);
    // The label ends in the app named by the link, so for these tests it is "grant:tresk".
    const QString sealed = VaultCrypto::sealTo(request->publicKey, QByteArray::fromStdString(grant.dump()),
                                               QStringLiteral("grant:") + request->app).value();
    // Base64 can contain '+', '/' and '='. Percent-encoding them, '+' as %2B for example, keeps
    // them from being taken for query syntax or a space.
    return QUrl(request->replyScheme + QStringLiteral("://cofra?grant=") + QString::fromLatin1(QUrl::toPercentEncoding(sealed)));
}

// Skips the sealing but keeps the right scheme and host, so that a refusal is down to the grant
// text alone.
QUrl rawReply(const QString& grant)
{
    return QUrl(QStringLiteral("varnok-tresk://cofra?grant=") + QString::fromLatin1(QUrl::toPercentEncoding(grant)));
}

// Each call makes a new store, so no grant leaks from one destination to another unless a test
// passes the same pointer twice.
std::shared_ptr<MemoryGrantStore> memory() { return std::make_shared<MemoryGrantStore>(); }

} // namespace

TEST(VaultDestination, TheConnectLinkCarriesTheAppReplyKeyAndNonce)
{
    VaultDestination destination(QStringLiteral("tresk"), QStringLiteral("varnok-tresk"), memory());
    const QUrl link = destination.connectLink();
    EXPECT_EQ(link.scheme(), QStringLiteral("varnok-cofra"));
    EXPECT_EQ(link.host(), QStringLiteral("connect"));
    // Splitting the still encoded query means that an encoded '&' within a value can't add an
    // item.
    const QStringList items = link.query(QUrl::FullyEncoded).split(QLatin1Char('&'));
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], QStringLiteral("app=tresk"));
    EXPECT_EQ(items[1], QStringLiteral("reply=varnok-tresk"));
    const auto request = VaultConnectRequest::fromLink(link);
    ASSERT_TRUE(request.has_value());
    // Base64 writes each group of up to three bytes as four characters: 32 bytes make 11 groups
    // and so 44 characters. The nonce's 24 characters are six groups, enough for 16 bytes.
    EXPECT_EQ(StrictBase64::encode(request->publicKey).size(), 44);
    EXPECT_EQ(request->nonce.size(), 24);
    EXPECT_TRUE(destination.isPending());
    // Each connect link gets a nonce of its own, even from the same destination.
    EXPECT_NE(VaultConnectRequest::fromLink(destination.connectLink())->nonce, request->nonce);

    const QString key = StrictBase64::encode(QByteArray(32, 'k'));
    // The first link shows that a second app with its own reply scheme is known too. Each link
    // after it has a single part wrong: the app, the reply scheme, an empty nonce, a 31-byte key,
    // and last the host.
    const auto reads = [&](const QString& text) { return VaultConnectRequest::fromLink(QUrl(text)).has_value(); };
    EXPECT_TRUE(reads(QStringLiteral("varnok-cofra://connect?app=korvel&reply=varnok-korvel&key=%1&nonce=n").arg(key)));
    EXPECT_FALSE(reads(QStringLiteral("varnok-cofra://connect?app=other&reply=varnok-tresk&key=%1&nonce=n").arg(key)));
    EXPECT_FALSE(reads(QStringLiteral("varnok-cofra://connect?app=tresk&reply=http&key=%1&nonce=n").arg(key)));
    EXPECT_FALSE(reads(QStringLiteral("varnok-cofra://connect?app=tresk&reply=varnok-tresk&key=%1&nonce=").arg(key)));
    EXPECT_FALSE(reads(QStringLiteral("varnok-cofra://connect?app=tresk&reply=varnok-tresk&key=%1&nonce=n")
                           .arg(StrictBase64::encode(QByteArray(31, 'k')))));
    EXPECT_FALSE(reads(QStringLiteral("varnok-cofra://other?app=tresk&reply=varnok-tresk&key=%1&nonce=n").arg(key)));
}

TEST(VaultDestination, AGrantSealedToThePendingKeyIsAcceptedOnce)
{
    // Three destinations in turn use this store, which stands for the storage that outlives a run
    // of the app.
    const auto store = memory();
    VaultDestination destination(QStringLiteral("tresk"), QStringLiteral("varnok-tresk"), store);
    EXPECT_FALSE(destination.isConnected());
    const QUrl reply = answer(destination.connectLink());
    ASSERT_TRUE(destination.handle(reply));
    EXPECT_TRUE(destination.isConnected());
    EXPECT_FALSE(destination.isPending());
    EXPECT_EQ(destination.email(), QStringLiteral("ana@example.com"));
    // The space is put together from the grant: its key is decoded back to raw bytes, while from()
    // gives the app's name.
    const auto space = destination.connectedSpace();
    ASSERT_TRUE(space);
    EXPECT_EQ(space->space(), QStringLiteral("tresk"));
    EXPECT_EQ(space->key(), grantKey);
    EXPECT_EQ(space->api().server(), QUrl(QStringLiteral("https://cofra.example")));
    EXPECT_EQ(space->api().from(), QStringLiteral("tresk"));
    EXPECT_EQ(space->api().token(), QStringLiteral("test-token"));
    ASSERT_TRUE(store->load(QStringLiteral("tresk")));
    // The nonce is stored along with the grant, and the app name is what load() looks it up by.
    EXPECT_EQ(json::parse(store->load(QStringLiteral("tresk"))->toStdString())["nonce"].get<std::string>().size(), 24u);

    // The same answer again finds nothing pending.
    EXPECT_FALSE(destination.handle(reply));

    // A grant stored by an earlier run is picked up at creation.
    VaultDestination later(QStringLiteral("tresk"), QStringLiteral("varnok-tresk"), store);
    EXPECT_TRUE(later.isConnected());
    // The same bytes with another space are not, and stay stored.
    json changed = json::parse(store->load(QStringLiteral("tresk"))->toStdString());
    // Everything but the space is as it was when `later` connected, so this mismatch alone keeps
    // `edited` unconnected.
    changed["space"] = "korvel";
    store->save(QByteArray::fromStdString(changed.dump()), QStringLiteral("tresk"));
    VaultDestination edited(QStringLiteral("tresk"), QStringLiteral("varnok-tresk"), store);
    EXPECT_FALSE(edited.isConnected());
    // Refusing a stored grant at creation doesn't erase it, unlike a 401 from the server, which
    // does.
    EXPECT_TRUE(store->load(QStringLiteral("tresk")));
}

TEST(VaultDestination, OnlyAnAnswerToTheLatestRequestIsAccepted)
{
    VaultDestination destination(QStringLiteral("tresk"), QStringLiteral("varnok-tresk"), memory());
    const QUrl first = destination.connectLink();
    // The second link replaces the first as the pending request. An answer to the first is then
    // refused without using up the second, which is why the last line still succeeds.
    const QUrl second = destination.connectLink();
    EXPECT_FALSE(destination.handle(answer(first)));
    EXPECT_TRUE(destination.isPending());
    EXPECT_TRUE(destination.handle(answer(second)));
}

TEST(VaultDestination, BadAnswersAreRefusedAndThePairingStays)
{
    struct Case {
        const char* name;
        // Gets the link of the destination under test, so a row can start from a correct answer to
        // the live request and spoil it.
        std::function<QUrl(const QUrl& link)> reply;
    };
    // The change is captured by value because the returned lambda outlives this call; a reference
    // would dangle by the time the row is used.
    const auto changed = [](std::function<void(json&)> change) {
        return [change](const QUrl& link) { return answer(link, change); };
    };
    // Keeps only the pointer, which is enough as long as callers pass string literals.
    const auto served = [](const char* server) {
        return [server](const QUrl& link) { return answer(link, {}, QString::fromLatin1(server)); };
    };
    // The first two rows send a good answer to the wrong place, and the next four hold no sealed
    // grant at all. Then comes a grant sealed for another request, and the remaining rows open
    // correctly but carry one unacceptable field.
    const std::vector<Case> cases {
        {"another scheme", [](const QUrl& link) { return QUrl(answer(link).toString().replace(QStringLiteral("varnok-tresk:"), QStringLiteral("varnok-korvel:"))); }},
        {"another host", [](const QUrl& link) { return QUrl(answer(link).toString().replace(QStringLiteral("//cofra?"), QStringLiteral("//scan?"))); }},
        {"no grant", [](const QUrl&) { return QUrl(QStringLiteral("varnok-tresk://cofra")); }},
        {"empty grant", [](const QUrl&) { return QUrl(QStringLiteral("varnok-tresk://cofra?grant=")); }},
        {"bad base64", [](const QUrl&) { return rawReply(QStringLiteral("not base64!")); }},
        {"32 bytes", [](const QUrl&) { return rawReply(StrictBase64::encode(QByteArray(32, 'x'))); }},
        {"sealed to another key", [](const QUrl&) {
             // Only the link of this destination is needed; its key and nonce both differ from
             // those of the pending request.
             VaultDestination other(QStringLiteral("tresk"), QStringLiteral("varnok-tresk"), memory());
             return answer(other.connectLink());
         }},
        {"another nonce", changed([](json& grant) { grant["nonce"] = "AAAAAAAAAAAAAAAAAAAAAA=="; })},
        {"another space", changed([](json& grant) { grant["space"] = "korvel"; })},
        {"31-byte key", changed([](json& grant) { grant["key"] = QByteArray(31, 'k').toBase64().toStdString(); })},
        {"33-byte key", changed([](json& grant) { grant["key"] = QByteArray(33, 'k').toBase64().toStdString(); })},
        {"key not base64", changed([](json& grant) { grant["key"] = "****"; })},
        {"no token", changed([](json& grant) { grant.erase("token"); })},
        {"token not text", changed([](json& grant) { grant["token"] = 5; })},
        {"server over plain http", served("http://cofra.example")},
        {"server a file", served("file:///tmp/x")},
        {"server not an address", served("::")},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A new store and destination for each row keep one case from affecting the next.
        const auto store = memory();
        VaultDestination destination(QStringLiteral("tresk"), QStringLiteral("varnok-tresk"), store);
        const QUrl link = destination.connectLink();
        EXPECT_FALSE(destination.handle(each.reply(link)));
        EXPECT_TRUE(destination.isPending());
        EXPECT_FALSE(destination.isConnected());
        EXPECT_FALSE(store->load(QStringLiteral("tresk")));
        // The proper answer to the same link still works, which shows that the refusal left the
        // pending key and nonce untouched.
        EXPECT_TRUE(destination.handle(answer(link)));
    }

    // This one never issued a link, so even a well-formed answer made for `asker` has no request
    // to match.
    VaultDestination idle(QStringLiteral("tresk"), QStringLiteral("varnok-tresk"), memory());
    VaultDestination asker(QStringLiteral("tresk"), QStringLiteral("varnok-tresk"), memory());
    EXPECT_FALSE(idle.handle(answer(asker.connectLink())));

    // A grant without an e-mail is accepted; there is then none.
    VaultDestination quiet(QStringLiteral("tresk"), QStringLiteral("varnok-tresk"), memory());
    EXPECT_TRUE(quiet.handle(answer(quiet.connectLink(), [](json& grant) { grant.erase("email"); })));
    EXPECT_EQ(quiet.email(), std::nullopt);
}

TEST(VaultDestination, A401DropsTheGrantAndTheNextSaveAsksNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(TestSupport::writeFile(file, "hello"));
    FakeMakerService fake;
    const auto store = memory();
    VaultDestination destination(QStringLiteral("tresk"), QStringLiteral("varnok-tresk"), store);
    ASSERT_TRUE(destination.handle(answer(destination.connectLink(), {}, fake.address())));

    const auto saved = offThread([&] { return destination.save(file, std::nullopt, {}); });
    ASSERT_TRUE(saved.ok()) << saved.error().description().toStdString();

    // The grant still says "test-token", so from here on the server turns the same save down with
    // a 401.
    fake.token = QStringLiteral("another");
    const auto refused = offThread([&] { return destination.save(file, std::nullopt, {}); });
    EXPECT_EQ(refused.error(), VaultError::server(401, QStringLiteral("Sign in again.")));
    EXPECT_FALSE(destination.isConnected());
    EXPECT_FALSE(store->load(QStringLiteral("tresk")));

    // Counted before the third save: an unchanged count afterwards proves that the missing grant
    // is noticed before any request goes out.
    const size_t requests = fake.requests().size();
    const auto next = offThread([&] { return destination.save(file, std::nullopt, {}); });
    EXPECT_EQ(next.error(), VaultError::notConnected());
    EXPECT_EQ(next.error().description(), QStringLiteral("Connect Varnok Cofra first."));
    EXPECT_EQ(fake.requests().size(), requests);

    // Forgetting with nothing stored is harmless, and a waiting pairing survives it.
    const QUrl link = destination.connectLink();
    // The 401 has already removed the stored grant, so both calls find nothing. They must not
    // clear the pending request either, or the answer below would be refused.
    destination.forget();
    destination.forget();
    EXPECT_TRUE(destination.isPending());
    EXPECT_TRUE(destination.handle(answer(link, {}, fake.address())));
}

TEST(VaultDestination, RefusalsOnWorkersWhileTheWindowReadsAndPairsAgain)
{
    FakeMakerService fake;
    // Set before the workers start, so list() fails either way: with a server error while a grant
    // is held, or as not connected once it has been dropped.
    fake.refuse[QStringLiteral("items")] = FakeMakerService::status(401, {{"error", "Sign in again."}});
    const auto store = memory();
    VaultDestination destination(QStringLiteral("tresk"), QStringLiteral("varnok-tresk"), store);
    ASSERT_TRUE(destination.handle(answer(destination.connectLink(), {}, fake.address())));

    // Atomic because six workers count at the same time.
    std::atomic<int> refusals = 0;
    std::atomic<int> unconnected = 0;
    std::vector<std::function<void()>> workers;
    for (int worker = 0; worker < 6; ++worker) {
        workers.push_back([&] {
            for (int round = 0; round < 25; ++round) {
                const auto listed = destination.list();
                // Any error of another kind counts as unconnected, so each round adds exactly one
                // to one of the two totals.
                if (listed.error().kind == VaultError::Case::server)
                    ++refusals;
                else
                    ++unconnected;
            }
        });
    }
    int pairings = 0;
    QTimer window;
    QObject::connect(&window, &QTimer::timeout, [&] {
        // What the window does meanwhile: read the connection and pair again.
        const auto space = destination.connectedSpace();
        // Null whenever a worker's 401 has just dropped the grant. The result is held in a local,
        // so the check and the use concern the same space even if the connection goes meanwhile.
        if (space) {
            EXPECT_EQ(space->space(), QStringLiteral("tresk"));
        }
        (void)destination.email();
        // Only this callback issues links, so no other request can replace the pending one between
        // connectLink() and handle(). A worker may drop the new grant at once, and a later tick
        // then pairs again.
        if (!destination.isConnected() && destination.handle(answer(destination.connectLink(), {}, fake.address())))
            ++pairings;
    });
    // An interval of 0 fires each time the event loop has dealt with its waiting events, which
    // makes as many overlaps with the workers as possible.
    window.start(0);
    LoopbackHttpServer::whileServing(workers);
    window.stop();
    // Six workers of 25 rounds make 150, a total that needs every worker to have finished. The two
    // checks after it make sure that refusals and new pairings really took place, since the sum
    // would also hold without them.
    EXPECT_EQ(refusals + unconnected, 150);
    EXPECT_GT(refusals, 0);
    EXPECT_GT(pairings, 0);
    // The store and the connection agree at the end.
    EXPECT_EQ(destination.isConnected(), store->load(QStringLiteral("tresk")).has_value());
}
