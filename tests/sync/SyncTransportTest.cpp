/*
 * Exercises the in-memory sync server that stands in for the real service, and the two stores that
 * remember sync state. A put carries the version the sender last saw; the server accepts it only
 * if that matches its row, then stores the next version and stamps the time. Listing returns rows
 * changed after a cursor, and the time it reports serves as the cursor of the next call. The
 * fixture's clock drives the server, so tests move time by assigning to it.
 */
#include "core/Defaults.h"
#include "securerecords/VaultError.h"
#include "sync/SyncCoding.h"
#include "sync/SyncError.h"
#include "sync/SyncMemoryServer.h"
#include "sync/SyncPack.h"
#include "sync/SyncStates.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Without a version the key is left out altogether, which is not the same as sending 0 explicitly.
// The data is filler of the wanted size, used to reach the size limit.
nlohmann::json item(const QString& id, std::optional<qint64> version = std::nullopt, qsizetype dataSize = 8)
{
    nlohmann::json out {{"id", id.toStdString()}, {"space", "space-1"}, {"data", std::string(size_t(dataSize), 'd')}, {"key", "k"}};
    if (version)
        out["version"] = *version;
    return out;
}

// What a put threw, as words: "conflict", "400 Bad request." or "".
QString putFails(SyncMemoryServer& server, const nlohmann::json& sent)
{
    try {
        server.put(sent);
        return {};
    } catch (const SyncError& error) {
        // Conflicts get a short word, as the tests look for them often. A VaultError keeps its
        // status in front of the message.
        return error == SyncError::conflict() ? QStringLiteral("conflict") : error.description();
    } catch (const VaultError& error) {
        return QString::number(error.status) + QLatin1Char(' ') + error.message;
    }
}

class MemoryServer : public ::testing::Test {
protected:
    SyncStamp clock = 1000;
    // The lambda reads clock at each call, so a later assignment moves the server's time. It
    // captures this, and clock is declared first so that it has its value before the server is
    // built.
    SyncMemoryServer server {[this] { return clock; }};
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
};

} // namespace

TEST_F(MemoryServer, VersionsConflictsAndStamps)
{
    // A row that doesn't exist yet accepts any sent version, here 7, and is stored as 8. Sending 7
    // once more is then a conflict, while 8 matches and leads to 9.
    EXPECT_EQ(putFails(server, item(id, 7)), QString());
    EXPECT_EQ(server.rows.at(id)["version"], 8);
    const nlohmann::json created = server.rows.at(id)["created"];
    EXPECT_EQ(putFails(server, item(id, 7)), QStringLiteral("conflict"));
    EXPECT_EQ(putFails(server, item(id)), QStringLiteral("conflict")); // no version counts as 0
    EXPECT_EQ(putFails(server, item(id, 8)), QString());
    EXPECT_EQ(server.rows.at(id)["version"], 9);
    EXPECT_EQ(server.rows.at(id)["created"], created);
    // Two puts in one instant: "updated" a millisecond apart.
    EXPECT_EQ(server.rows.at(id)["updated"], "2001-01-01T00:16:40.001Z");
    EXPECT_EQ(created, "2001-01-01T00:16:40.000Z");

    // Two puts are refused although 9 is the right version, and the third goes through.
    server.conflictsToForce = 2;
    EXPECT_EQ(putFails(server, item(id, 9)), QStringLiteral("conflict"));
    EXPECT_EQ(putFails(server, item(id, 9)), QStringLiteral("conflict"));
    EXPECT_EQ(putFails(server, item(id, 9)), QString());
    // Refused puts count too: four before the forced conflicts and three after.
    EXPECT_EQ(server.puts, 7);
}

TEST_F(MemoryServer, RefusesMalformedItems)
{
    nlohmann::json noKey = item(id);
    noKey.erase("key");
    nlohmann::json numberID = item(id);
    numberID["id"] = 12;
    // The first case is exactly at the size limit and is stored. The item without a key reuses its
    // id and has no version, which would be a conflict by now; the answer 400 shows that the form
    // is checked before the version.
    const std::pair<nlohmann::json, QString> cases[] = {
        {item(id, 0, SyncMemoryServer::maxData), QString()},
        {item(QUuid::createUuid().toString(QUuid::WithoutBraces), 0, SyncMemoryServer::maxData + 1), QStringLiteral("400 Bad request.")},
        {item(QStringLiteral("not-a-uuid")), QStringLiteral("400 Bad request.")},
        {noKey, QStringLiteral("400 Bad request.")},
        {numberID, QStringLiteral("400 Bad request.")},
        {nlohmann::json::array(), QStringLiteral("400 Bad request.")},
    };
    for (const auto& [sent, words] : cases)
        EXPECT_EQ(putFails(server, sent), words) << sent.dump();
    EXPECT_EQ(server.rows.size(), 1u);
}

TEST_F(MemoryServer, ListsWhatChangedSinceTheCursor)
{
    server.put(item(id));
    // Written straight into the rows, past put, so it has no "updated" time. Such a row is left
    // out of the listings below.
    server.rows[QStringLiteral("no-time")] = nlohmann::json {{"id", "no-time"}};
    SyncTransport::Listing first = server.items(std::nullopt);
    EXPECT_EQ(first.items.size(), 1u);
    EXPECT_EQ(first.now, QStringLiteral("2001-01-01T00:16:40.000Z"));
    // A row stamped exactly at the cursor is not listed again.
    EXPECT_TRUE(server.items(first.now).items.empty());
    // Past the first cursor, so the new row is later than it and the old one isn't.
    clock = 2000;
    const QString other = QUuid::createUuid().toString(QUuid::WithoutBraces);
    server.put(item(other));
    const SyncTransport::Listing second = server.items(first.now);
    ASSERT_EQ(second.items.size(), 1u);
    EXPECT_EQ(second.items[0]["id"], other.toStdString());
    // A cursor that can't be read counts as none, and both timed rows are listed again.
    EXPECT_EQ(server.items(QStringLiteral("not a time")).items.size(), 2u);
    EXPECT_EQ(server.pulls, 4);

    const QString macs = SyncID::document(QStringLiteral("tresk"), QStringLiteral("macs")).toString(QUuid::WithoutBraces);
    // The id is sent in upper case, and the row is still found by its document name: the case of
    // an id must not matter.
    server.put(item(macs.toUpper()));
    ASSERT_TRUE(server.row(QStringLiteral("tresk"), QStringLiteral("macs")));
    EXPECT_FALSE(server.row(QStringLiteral("tresk"), QStringLiteral("rules")));
}

TEST(SyncStates, MemoryAndDefaults)
{
    Defaults defaults;
    SyncDefaultsState stored(defaults, QStringLiteral("tresk"));
    SyncMemoryState memory;
    // Both stores run through the same steps by way of their common interface, so they must be
    // interchangeable. The value comes first in set and the key second; swapped strings would
    // still compile.
    for (SyncStateStore* store : std::initializer_list<SyncStateStore*> {&stored, &memory}) {
        EXPECT_FALSE(store->string(QStringLiteral("cursor")));
        store->set(QStringLiteral("2025-12-09T00:00:00.250Z"), QStringLiteral("cursor"));
        store->set(QStringLiteral("3"), QStringLiteral("version.rules"));
        EXPECT_EQ(store->string(QStringLiteral("cursor")), QStringLiteral("2025-12-09T00:00:00.250Z"));
    }
    // In Defaults the key becomes "sync.", the name given to the store, a dot and the key, so
    // stores with different names don't overwrite each other.
    EXPECT_EQ(defaults.string(QStringLiteral("sync.tresk.cursor")), QStringLiteral("2025-12-09T00:00:00.250Z"));
    EXPECT_EQ(defaults.string(QStringLiteral("sync.tresk.version.rules")), QStringLiteral("3"));
    // Setting nothing removes the key rather than storing an empty text.
    stored.set(std::nullopt, QStringLiteral("cursor"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("sync.tresk.cursor")));
    memory.set(std::nullopt, QStringLiteral("cursor"));
    EXPECT_FALSE(memory.string(QStringLiteral("cursor")));
}
