#include "SyncFixture.h"

#include "core/Clock.h"

#include <QSemaphore>
#include <QThread>
#include <random>

using namespace SyncTesting;

namespace {

class SyncEngineTest : public ::testing::Test {
protected:
    // The service's clock moves a second at every look, so a row is always
    // stamped after the listing before it.
    void SetUp() override
    {
        service.memory.now = [tick = std::make_shared<std::atomic<double>>(800'000'000)] { return tick->fetch_add(1.0); };
    }
    void TearDown() override { pools.shutdown(); }

    // An engine over the in-memory server (or, with `loopback`, the real
    // client over HTTP) for this computer's `docs`.
    std::shared_ptr<SyncEngine> make(SyncDocuments& docs, const QString& device, bool loopback = false,
                                     std::shared_ptr<SyncStateStore> state = nullptr)
    {
        std::shared_ptr<SyncTransport> transport;
        if (!loopback)
            transport = std::shared_ptr<SyncTransport>(std::shared_ptr<void>(), &service.memory); // not owned
        auto engine = std::make_shared<SyncEngine>(space, device, whitelist(), pools.pool(WorkPools::Pool::sync), transport,
                                                   state ? state : std::make_shared<SyncMemoryState>());
        engine->read = [&docs](const QString& doc) { return docs.read(doc); };
        engine->apply = [&docs](const QString& doc, const SyncBody& body) { docs.apply(doc, body); };
        return engine;
    }

    // A row as another computer would have sent it, with any payload body.
    void plant(const QString& doc, const QByteArray& packed, bool deleted = false, const QString& spaceText = spaceID,
               std::optional<QUuid> id = std::nullopt)
    {
        VaultRecord record = VaultRecord::make(VaultRecord::Kind::appData, doc);
        record.sync = VaultRecord::SyncPayload {doc, QStringLiteral("elsewhere"), VaultTime {1}, deleted, packed};
        const QUuid itemID = id.value_or(SyncID::document(spaceID, doc));
        VaultResult<nlohmann::json> item = space->lockedBody(record, itemID, VaultCrypto::makeKey());
        ASSERT_TRUE(item.ok());
        nlohmann::json row = item.value();
        row["space"] = spaceText.toStdString();
        row["version"] = 4;
        row["updated"] = SyncCoding::iso(service.memory.now()).toStdString();
        service.memory.rows[itemID.toString(QUuid::WithoutBraces)] = row;
    }
    static QByteArray packed(const SyncBody& body) { return SyncPack::pack(*SyncCoding::encode(body.toJson())); }

    WorkPools pools;
    LoopbackRecords service;
    std::shared_ptr<VaultSpace> space = std::make_shared<VaultSpace>(
        spaceID, VaultCrypto::makeKey(), std::make_shared<VaultAPI>(QUrl(service.address()), QStringLiteral("tresk"), service.token));
};

} // namespace

// A first cycle asks for every row, sends what differs and remembers it; a
// second sends nothing; an engine made again over the same state sends
// nothing either.
TEST_F(SyncEngineTest, SendsOnlyWhatChanged)
{
    SyncDocuments docs;
    docs.bodies[QStringLiteral("rules")] = rules(3, QStringLiteral("a"));
    auto state = std::make_shared<SyncMemoryState>();
    auto engine = make(docs, QStringLiteral("a"), false, state);
    QStringList statuses;
    std::mutex statusMutex;
    engine->onStatus = [&](const QString& status) {
        std::lock_guard lock(statusMutex);
        statuses << status;
    };
    EXPECT_EQ(engine->status(), QStringLiteral("Not synced yet"));
    EXPECT_EQ(outcomeOf(cycle(*engine)), (SyncOutcome {0, 1, 0}));
    EXPECT_EQ(engine->status(), QStringLiteral("Synced 1 document"));
    EXPECT_EQ(service.memory.puts, 1);
    const std::optional<nlohmann::json> row = service.memory.row(spaceID, QStringLiteral("rules"));
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)["version"], 1); // the first send carried version 0
    EXPECT_FALSE(service.memory.row(spaceID, QStringLiteral("macs"))); // nothing to read: never sent
    ASSERT_TRUE(state->string(QStringLiteral("cursor")));
    EXPECT_TRUE(SyncCoding::stampFromIso(*state->string(QStringLiteral("cursor"))));
    EXPECT_EQ(state->string(QStringLiteral("version.rules")), QStringLiteral("1"));
    EXPECT_EQ(state->string(QStringLiteral("pushed.rules")), SyncCoding::fingerprint(docs.get(QStringLiteral("rules"))->capped()));

    EXPECT_EQ(outcomeOf(cycle(*engine)), (SyncOutcome {1, 0, 0})); // its own row comes back and changes nothing
    EXPECT_EQ(engine->status(), QStringLiteral("Up to date"));
    EXPECT_EQ(service.memory.puts, 1);

    auto again = make(docs, QStringLiteral("a"), false, state);
    EXPECT_EQ(outcomeOf(cycle(*again)), (SyncOutcome {0, 0, 0}));
    EXPECT_EQ(service.memory.puts, 1);
    std::lock_guard lock(statusMutex);
    EXPECT_EQ(statuses, (QStringList {"Synced 1 document", "Up to date"}));
}

// With the owner's generation numbers a cycle reads only the documents that
// changed since the last one, whoever changed them.
TEST_F(SyncEngineTest, UnchangedGenerationsAreNotReadAgain)
{
    SyncDocuments docs, other;
    docs.bodies[QStringLiteral("rules")] = rules(3, QStringLiteral("a"));
    auto engine = make(docs, QStringLiteral("a"));
    engine->generation = [&docs](const QString&) { return std::optional<quint64>(docs.generation); };
    EXPECT_EQ(outcomeOf(cycle(*engine)), (SyncOutcome {0, 1, 0}));
    outcomeOf(cycle(*engine)); // its own row comes back
    docs.reads = 0;
    EXPECT_EQ(outcomeOf(cycle(*engine)), (SyncOutcome {0, 0, 0}));
    EXPECT_EQ(docs.reads, 0);

    // Typed here: the owner's number moves and the change leaves.
    docs.apply(QStringLiteral("rules"), rules(4, QStringLiteral("a")));
    EXPECT_EQ(outcomeOf(cycle(*engine)), (SyncOutcome {0, 1, 0}));
    EXPECT_EQ(service.memory.puts, 2);

    // Merged in from another computer: nothing goes back, and once settled nothing is read.
    other.bodies[QStringLiteral("rules")] = rules(1, QStringLiteral("b"), 786931300, 10);
    auto elsewhere = make(other, QStringLiteral("b"));
    outcomeOf(cycle(*elsewhere));
    const int puts = service.memory.puts;
    EXPECT_EQ(outcomeOf(cycle(*engine)).applied, 1);
    EXPECT_EQ(docs.get(QStringLiteral("rules"))->list.size(), 5u);
    outcomeOf(cycle(*engine));
    EXPECT_EQ(service.memory.puts, puts);
    docs.reads = 0;
    EXPECT_EQ(outcomeOf(cycle(*engine)), (SyncOutcome {0, 0, 0}));
    EXPECT_EQ(docs.reads, 0);
}

// Two computers with different rules end with the same rules, both ways, on
// the in-memory server and through the real client over HTTP.
TEST_F(SyncEngineTest, TwoComputersConverge)
{
    for (const bool loopback : {false, true}) {
        service.memory.rows.clear();
        SyncDocuments first, second;
        first.bodies[QStringLiteral("rules")] = rules(3, QStringLiteral("dev-a"), 100, 0);
        second.bodies[QStringLiteral("rules")] = rules(2, QStringLiteral("dev-b"), 200, 2); // rule-0002 newer here
        auto a = make(first, QStringLiteral("dev-a"), loopback);
        auto b = make(second, QStringLiteral("dev-b"), loopback);
        EXPECT_EQ(outcomeOf(cycle(*a)).pushed, 1);
        const SyncOutcome secondOutcome = outcomeOf(cycle(*b));
        EXPECT_EQ(secondOutcome.applied, 1);
        EXPECT_EQ(secondOutcome.pushed, 1);
        EXPECT_EQ(outcomeOf(cycle(*a)).applied, 1);
        ASSERT_TRUE(first.get(QStringLiteral("rules")) && second.get(QStringLiteral("rules")));
        EXPECT_EQ(*first.get(QStringLiteral("rules")), *second.get(QStringLiteral("rules"))) << (loopback ? "over HTTP" : "in memory");
        EXPECT_EQ(first.get(QStringLiteral("rules"))->list.size(), 4u);
        EXPECT_EQ(first.get(QStringLiteral("rules"))->list.at(QStringLiteral("rule-0002")).device, QStringLiteral("dev-b"));
        EXPECT_EQ(outcomeOf(cycle(*a)), (SyncOutcome {0, 0, 0}));
        EXPECT_EQ(outcomeOf(cycle(*b)), (SyncOutcome {1, 0, 0}));
    }
}

// A cycle asked for during one returns zeros at once; exactly one more cycle
// follows, and the first caller gets its outcome.
TEST_F(SyncEngineTest, ACycleDuringACycleRunsOnceMoreAfterIt)
{
    SyncDocuments docs;
    docs.bodies[QStringLiteral("rules")] = rules(1, QStringLiteral("a"));
    QSemaphore entered, gate;
    std::atomic<int> reads = 0;
    docs.onRead = [&](const QString& doc, std::optional<SyncBody> body) {
        if (doc == QLatin1String("macs") && reads++ == 0) {
            entered.release();
            gate.acquire();
        }
        return body;
    };
    auto engine = make(docs, QStringLiteral("a"));
    std::optional<SyncEngine::Result> first;
    std::mutex mutex;
    engine->sync([&](const SyncEngine::Result& result) {
        std::lock_guard lock(mutex);
        first = result;
    });
    ASSERT_TRUE(entered.tryAcquire(1, 20000));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(outcomeOf(engine->syncHere()), (SyncOutcome {0, 0, 0}));
    gate.release();
    ASSERT_TRUE(TestSupport::waitFor([&] {
        std::lock_guard lock(mutex);
        return first.has_value();
    }));
    EXPECT_EQ(outcomeOf(*first), (SyncOutcome {1, 0, 0})); // the second cycle's: its own row came back
    EXPECT_EQ(service.memory.pulls, 2);
}

// Stopped: nothing is asked; paused: refused with the reason, which is the
// status, and nothing is reported as an error.
TEST_F(SyncEngineTest, StoppedAndPaused)
{
    SyncDocuments docs;
    auto engine = make(docs, QStringLiteral("a"));
    std::atomic<int> errors = 0;
    engine->onError = [&](const SyncFailure&) { ++errors; };
    const std::optional<QString> reason = SyncEngine::mismatch(QStringLiteral(" Ann@Example.com\t"), QStringLiteral("bo@example.com"));
    ASSERT_TRUE(reason);
    EXPECT_EQ(*reason, QStringLiteral("Your Varnok account is ann@example.com but your Cofra is bo@example.com."));
    engine->setPausedBecause(reason);
    EXPECT_EQ(engine->status(), *reason);
    EXPECT_EQ(failureOf(cycle(*engine)), *reason);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(service.memory.pulls, 0);
    engine->setPausedBecause(std::nullopt);
    EXPECT_EQ(engine->status(), *reason);
    EXPECT_EQ(outcomeOf(cycle(*engine)), (SyncOutcome {0, 0, 0}));
    EXPECT_EQ(service.memory.pulls, 1);

    engine->stop();
    EXPECT_EQ(outcomeOf(cycle(*engine)), (SyncOutcome {0, 0, 0}));
    EXPECT_EQ(service.memory.pulls, 1);

    EXPECT_FALSE(SyncEngine::mismatch(QStringLiteral("A@x.org "), QStringLiteral("a@X.org")));
    EXPECT_FALSE(SyncEngine::mismatch(std::nullopt, QStringLiteral("a@x.org")));
    EXPECT_FALSE(SyncEngine::mismatch(QStringLiteral("  "), QStringLiteral("a@x.org")));
    const QString id = SyncEngine::newDeviceID();
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toLower());
    EXPECT_NE(id, SyncEngine::newDeviceID());
    EXPECT_EQ(SyncEngine::defaultWords(2), QStringLiteral("Synced 2 documents"));
}

// changed() waits for quiet on the shared clock: three calls, one cycle, the
// debounce after the last; a debounce that is not a number waits not at all,
// a huge one at most a day; after stop() it does nothing.
TEST_F(SyncEngineTest, ChangedWaitsForQuiet)
{
    FakeClock clock;
    Clock::replace(&clock);
    SyncDocuments docs;
    auto engine = make(docs, QStringLiteral("a"));
    const auto settledPulls = [&](int pulls) {
        return TestSupport::waitFor([&] {
            pools.pool(WorkPools::Pool::sync).waitForDone(10);
            return service.memory.pulls == pulls;
        }, 10000);
    };
    engine->changed();
    clock.advance(2000);
    engine->changed();
    clock.advance(2000);
    engine->changed();
    clock.advance(2999);
    pools.pool(WorkPools::Pool::sync).waitForDone();
    EXPECT_EQ(service.memory.pulls, 0);
    clock.advance(1);
    EXPECT_TRUE(settledPulls(1));

    engine->setDebounce(std::nan(""));
    engine->changed();
    clock.advance(0);
    EXPECT_TRUE(settledPulls(2));
    engine->setDebounce(1e30);
    engine->changed();
    clock.advance(86'399'999);
    pools.pool(WorkPools::Pool::sync).waitForDone();
    EXPECT_EQ(service.memory.pulls, 2);
    clock.advance(1);
    EXPECT_TRUE(settledPulls(3));

    engine->setDebounce(0);
    engine->stop();
    engine->changed();
    clock.advance(10);
    pools.pool(WorkPools::Pool::sync).waitForDone();
    EXPECT_EQ(service.memory.pulls, 3);
    Clock::replace(nullptr);
}

// Rows another computer sent: a tombstone counts and changes nothing here;
// rows of another space, another document, under another id, of another
// kind, or whose body is damaged are left out without a word.
TEST_F(SyncEngineTest, ReceivedRowsThatDoNotBelongAreLeftOut)
{
    SyncDocuments docs;
    docs.bodies[QStringLiteral("macs")] = rules(1, QStringLiteral("here"));
    SyncBody settings;
    settings.kind = SyncBody::Kind::settings;
    SyncBody negativeCap;
    negativeCap.kind = SyncBody::Kind::list;
    QByteArray bomb = SyncPack::pack(QByteArray(8 * 1024 * 1024, ' '));
    bomb.replace(0, 4, QByteArray::fromHex("00400000"));
    const QByteArray deep = QByteArray(R"({"kind":"list","list":{"a":{"deleted":false,"device":"d","stamp":1,"value":)") + QByteArray(100000, '[')
        + QByteArray(100000, ']') + "}}}";
    struct Case {
        const char* what;
        QString doc;
        QByteArray body;
        QString spaceText = spaceID;
        std::optional<QUuid> id;
    };
    const Case cases[] = {
        {"another space", QStringLiteral("rules"), packed(rules(1, QStringLiteral("x"))), QStringLiteral("space-2"), std::nullopt},
        {"a document not listed", QStringLiteral("notes"), packed(rules(1, QStringLiteral("x"))), spaceID, std::nullopt},
        {"another id", QStringLiteral("rules"), packed(rules(1, QStringLiteral("x"))), spaceID, QUuid::createUuid()},
        {"another kind", QStringLiteral("rules"), packed(settings), spaceID, std::nullopt},
        {"cut short", QStringLiteral("rules"), packed(rules(1, QStringLiteral("x"))).chopped(3), spaceID, std::nullopt},
        {"flag 2 over stored bytes", QStringLiteral("rules"), QByteArray::fromHex("0000000202") + "{}", spaceID, std::nullopt},
        {"a bomb", QStringLiteral("rules"), bomb, spaceID, std::nullopt},
        {"nested 100,000 deep", QStringLiteral("rules"), SyncPack::pack(deep), spaceID, std::nullopt},
        {"not JSON", QStringLiteral("rules"), SyncPack::pack("\xff\xfe"), spaceID, std::nullopt},
    };
    auto engine = make(docs, QStringLiteral("here"));
    for (const Case& c : cases) {
        service.memory.rows.clear();
        plant(c.doc, c.body, false, c.spaceText, c.id);
        EXPECT_EQ(outcomeOf(cycle(*engine)).pulled, 0) << c.what;
        EXPECT_FALSE(docs.get(QStringLiteral("rules"))) << c.what;
    }

    service.memory.rows.clear();
    plant(QStringLiteral("macs"), {}, true);
    const SyncBody before = *docs.get(QStringLiteral("macs"));
    const SyncOutcome outcome = outcomeOf(cycle(*engine));
    EXPECT_EQ(outcome.pulled, 1);
    EXPECT_EQ(outcome.applied, 0);
    EXPECT_EQ(*docs.get(QStringLiteral("macs")), before);
    EXPECT_EQ(engine->version(QStringLiteral("macs")), 4);
}

// A received time more than 600 s past the service's time becomes the
// service's time; a local body with entries the service lacks is applied and
// sent in the same cycle.
TEST_F(SyncEngineTest, MergesWhatComesInAndSendsTheRest)
{
    const SyncStamp serverNow = 800'000'000;
    service.memory.now = [serverNow] { return serverNow; };
    SyncBody incoming = rules(2, QStringLiteral("elsewhere"), serverNow + 700, 0);
    incoming.list.at(QStringLiteral("rule-0001")).stamp = serverNow + 500;
    plant(QStringLiteral("rules"), packed(incoming));

    SyncDocuments docs;
    docs.bodies[QStringLiteral("rules")] = rules(1, QStringLiteral("here"), 100, 7);
    auto engine = make(docs, QStringLiteral("here"));
    EXPECT_EQ(outcomeOf(cycle(*engine)), (SyncOutcome {1, 1, 1}));
    const SyncBody merged = *docs.get(QStringLiteral("rules"));
    EXPECT_EQ(merged.list.size(), 3u);
    EXPECT_EQ(merged.list.at(QStringLiteral("rule-0000")).stamp, serverNow);
    EXPECT_EQ(merged.list.at(QStringLiteral("rule-0001")).stamp, serverNow + 500);
    EXPECT_EQ((*service.memory.row(spaceID, QStringLiteral("rules")))["version"], 5); // sent over version 4

    // No local body: the received one is applied as it is, and not sent back.
    SyncDocuments empty;
    auto fresh = make(empty, QStringLiteral("new"));
    EXPECT_EQ(outcomeOf(cycle(*fresh)), (SyncOutcome {1, 0, 1}));
    EXPECT_EQ(*empty.get(QStringLiteral("rules")), merged);
}

// What the whitelist refuses, what is too big and what keeps conflicting
// ends the cycle with its words; documents after it wait.
TEST_F(SyncEngineTest, RefusalsEndTheCycle)
{
    std::atomic<int> errors = 0;
    // Text that does not compress, in words (so no token), sized to a packed length.
    std::mt19937 random(7);
    QString words;
    while (words.size() < 120000) {
        for (int i = 0; i < 7; ++i)
            words += QChar(u'a' + char16_t(random() % 26));
        words += QLatin1Char(' ');
    }
    const auto bodyOf = [&](qsizetype length) {
        SyncBody body = rules(0, {});
        body.list.emplace(QStringLiteral("big"), SyncItem {SyncJSON(SyncJSON::Object {{QStringLiteral("pattern"), SyncJSON(words.left(length))}}), 1, QStringLiteral("a")});
        return body;
    };
    const auto packedSize = [&](qsizetype length) { return packed(bodyOf(length)).size(); };
    qsizetype low = 1000, high = words.size();
    while (low < high) { // about where the packed body passes the limit
        const qsizetype mid = (low + high) / 2;
        if (packedSize(mid) > SyncPack::limit)
            high = mid;
        else
            low = mid + 1;
    }
    // The texts that pack to exactly the limit and to one byte over it.
    std::optional<qsizetype> fits, over;
    for (qsizetype length = low - 200; length < low + 200; ++length) {
        const qsizetype size = packedSize(length);
        if (size == SyncPack::limit && !fits)
            fits = length;
        if (size == SyncPack::limit + 1 && !over)
            over = length;
    }
    ASSERT_TRUE(fits && over) << "no text packs to the limit exactly";

    SyncDocuments docs;
    auto engine = make(docs, QStringLiteral("a"));
    engine->onError = [&](const SyncFailure&) { ++errors; };
    docs.bodies[QStringLiteral("macs")] = bodyOf(*over);
    docs.bodies[QStringLiteral("rules")] = rules(1, QStringLiteral("a"));
    EXPECT_EQ(failureOf(cycle(*engine)), QStringLiteral("macs is too big to sync (48 KB)."));
    EXPECT_EQ(engine->status(), QStringLiteral("macs is too big to sync (48 KB)."));
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(service.memory.puts, 0); // "rules" comes after "macs" and waits
    docs.bodies[QStringLiteral("macs")] = bodyOf(*fits);
    EXPECT_EQ(outcomeOf(cycle(*engine)).pushed, 2);

    docs.bodies[QStringLiteral("rules")].list.begin()->second.value = SyncJSON(SyncJSON::Object {{QStringLiteral("colour"), SyncJSON(1.0)}});
    EXPECT_EQ(failureOf(cycle(*engine)), QStringLiteral("colour in rules isn't on the sync list, so nothing was sent."));
    docs.bodies[QStringLiteral("rules")] = rules(2, QStringLiteral("a"));

    service.memory.conflictsToForce = 1; // one conflict: a pull, then the put goes through
    const int pullsBefore = service.memory.pulls;
    EXPECT_EQ(outcomeOf(cycle(*engine)).pushed, 1);
    EXPECT_EQ(service.memory.pulls, pullsBefore + 2);
    docs.bodies[QStringLiteral("rules")] = rules(3, QStringLiteral("a"));
    service.memory.conflictsToForce = 2;
    EXPECT_EQ(failureOf(cycle(*engine)), QStringLiteral("rules kept changing on another Mac. It will sync next time."));
}

// The body read again after a conflict is checked like the first: a token
// typed meanwhile never leaves.
TEST_F(SyncEngineTest, TheRetryAfterAConflictIsCheckedToo)
{
    SyncDocuments docs;
    docs.bodies[QStringLiteral("rules")] = rules(1, QStringLiteral("a"));
    std::atomic<int> reads = 0;
    docs.onRead = [&](const QString& doc, std::optional<SyncBody> body) {
        if (doc == QLatin1String("rules") && ++reads >= 2 && body)
            body->list.begin()->second.value = SyncJSON(SyncJSON::Object {{QStringLiteral("pattern"), SyncJSON(QStringLiteral("ghp_AbCdEfGhIjKlMnOpQrStUvWxYz0123456789"))}});
        return body;
    };
    auto engine = make(docs, QStringLiteral("a"));
    service.memory.conflictsToForce = 1;
    EXPECT_EQ(failureOf(cycle(*engine)), QStringLiteral("Something in rules looks like a key or token, so nothing was sent."));
    EXPECT_EQ(service.memory.puts, 1);
    EXPECT_TRUE(service.memory.rows.empty());
}

// A merge that fails leaves the cursor where it was, so the same rows come again.
TEST_F(SyncEngineTest, AFailedMergeKeepsTheCursor)
{
    plant(QStringLiteral("rules"), packed(rules(1, QStringLiteral("elsewhere"))));
    SyncDocuments docs;
    SyncBody wrong;
    wrong.kind = SyncBody::Kind::settings;
    docs.bodies[QStringLiteral("rules")] = wrong;
    auto engine = make(docs, QStringLiteral("a"));
    EXPECT_EQ(failureOf(cycle(*engine)), QStringLiteral("Two Macs disagree about a document's shape (settings and list)."));
    EXPECT_FALSE(engine->cursor());
    docs.bodies[QStringLiteral("rules")] = rules(1, QStringLiteral("a"));
    EXPECT_EQ(outcomeOf(cycle(*engine)).pulled, 1); // the row came again
}

// Answers of the service the engine must survive, through the real client:
// each ends in the service's words or a row left out, and never moves the cursor.
TEST_F(SyncEngineTest, ServiceAnswersOverHttp)
{
    SyncDocuments docs;
    docs.bodies[QStringLiteral("rules")] = rules(1, QStringLiteral("a"));
    auto engine = make(docs, QStringLiteral("a"), true);
    ASSERT_EQ(outcomeOf(cycle(*engine)).pushed, 1);
    const std::optional<QString> cursor = engine->cursor();
    ASSERT_TRUE(cursor);

    struct Case {
        const char* what;
        std::optional<LoopbackHttpServer::Response> refuse;
        std::function<nlohmann::json(nlohmann::json)> reshape;
        bool fails;
        bool cursorStays = true;
    };
    const Case cases[] = {
        {"401", LoopbackHttpServer::Response {401, R"({"error":"Sign in again."})"}, {}, true},
        {"503", LoopbackHttpServer::Response {503, "busy", "text/plain"}, {}, true},
        {"not an object", LoopbackHttpServer::Response {200, "[1,2]"}, {}, false},
        {"items not an array", std::nullopt, [](nlohmann::json answer) { answer["items"] = "none"; return answer; }, true},
        {"a now that does not read", std::nullopt, [](nlohmann::json answer) { answer["now"] = "tomorrow"; return answer; }, false},
        {"rows of another shape", std::nullopt, [](nlohmann::json answer) { answer["items"] = {1, "two", nullptr, {{"space", 3}}}; return answer; }, false, false},
    };
    for (const Case& c : cases) {
        service.refuse = c.refuse;
        service.reshapeListing = c.reshape;
        const SyncEngine::Result result = cycle(*engine);
        EXPECT_EQ(std::holds_alternative<SyncFailure>(result), c.fails) << c.what << ": " << failureOf(result).toStdString();
        EXPECT_EQ(engine->cursor() == cursor, c.cursorStays) << c.what;
    }
    service.refuse = LoopbackHttpServer::Response {503, "busy", "text/plain"};
    EXPECT_EQ(failureOf(cycle(*engine)), QStringLiteral("Varnok Cofra is coming soon."));
    service.refuse.reset();
    service.reshapeListing = {};
    const std::optional<QString> before = engine->cursor();
    EXPECT_TRUE(std::holds_alternative<SyncOutcome>(cycle(*engine)));
    EXPECT_NE(engine->cursor(), before);
}

// An old row replayed in a listing leaves this computer with an old version:
// the next send meets a conflict, and the pull after it finds the current row.
TEST_F(SyncEngineTest, AReplayedOldRowResolvesAtTheNextSend)
{
    SyncDocuments docs;
    docs.bodies[QStringLiteral("rules")] = rules(1, QStringLiteral("a"));
    auto engine = make(docs, QStringLiteral("a"), true);
    ASSERT_EQ(outcomeOf(cycle(*engine)).pushed, 1);
    const nlohmann::json old = *service.memory.row(spaceID, QStringLiteral("rules"));
    docs.bodies[QStringLiteral("rules")] = rules(2, QStringLiteral("a"));
    ASSERT_EQ(outcomeOf(cycle(*engine)).pushed, 1);

    bool replayed = false;
    service.reshapeListing = [&](nlohmann::json answer) {
        if (!replayed) {
            replayed = true;
            nlohmann::json row = old;
            row["updated"] = SyncCoding::iso(service.memory.now()).toStdString();
            answer["items"].push_back(row);
        }
        return answer;
    };
    EXPECT_EQ(outcomeOf(cycle(*engine)), (SyncOutcome {2, 0, 0})); // its own row and the replayed one
    EXPECT_EQ(engine->version(QStringLiteral("rules")), 1);
    EXPECT_EQ(*docs.get(QStringLiteral("rules")), rules(2, QStringLiteral("a")));

    docs.bodies[QStringLiteral("rules")] = rules(3, QStringLiteral("a"));
    const int puts = service.memory.puts;
    EXPECT_EQ(outcomeOf(cycle(*engine)).pushed, 1);
    EXPECT_EQ(service.memory.puts, puts + 2);
    EXPECT_EQ((*service.memory.row(spaceID, QStringLiteral("rules")))["version"], 3);
}
