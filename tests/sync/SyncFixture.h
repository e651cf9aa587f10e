#pragma once

#include "common/LoopbackRecords.h"
#include "common/TestSupport.h"
#include "run/WorkPools.h"
#include "securerecords/VaultAPI.h"
#include "securerecords/VaultCrypto.h"
#include "securerecords/VaultSpace.h"
#include "sync/SyncCoding.h"
#include "sync/SyncEngine.h"
#include "sync/SyncError.h"
#include "sync/SyncMemoryServer.h"
#include "sync/SyncPack.h"
#include "sync/SyncStates.h"

#include <QUrl>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

// This computer's documents as an owner keeps them, guarded by a lock: the
// engine reads and applies them on its own thread.
struct SyncDocuments {
    std::map<QString, SyncBody> bodies;
    mutable std::mutex mutex;
    std::atomic<int> applied = 0;
    std::atomic<int> reads = 0;
    // Changes with every change of any body, for an engine that asks.
    std::atomic<quint64> generation = 0;
    // Called inside every read, the lock held; may hand out another body.
    std::function<std::optional<SyncBody>(const QString& doc, std::optional<SyncBody> body)> onRead;

    std::optional<SyncBody> read(const QString& doc)
    {
        std::lock_guard lock(mutex);
        ++reads;
        const auto it = bodies.find(doc);
        std::optional<SyncBody> body = it == bodies.end() ? std::nullopt : std::optional(it->second);
        return onRead ? onRead(doc, body) : body;
    }
    void apply(const QString& doc, const SyncBody& body)
    {
        std::lock_guard lock(mutex);
        bodies.insert_or_assign(doc, body);
        ++applied;
        ++generation;
    }
    std::optional<SyncBody> get(const QString& doc) const
    {
        std::lock_guard lock(mutex);
        const auto it = bodies.find(doc);
        return it == bodies.end() ? std::nullopt : std::optional(it->second);
    }
};

namespace SyncTesting {

inline const QString spaceID = QStringLiteral("space-1");

// The two documents this program syncs, each a list; rules with three keys.
inline SyncWhitelist whitelist()
{
    return {QStringLiteral("tresk"),
        {{QStringLiteral("macs"), SyncRule {SyncBody::Kind::list, std::nullopt}},
            {QStringLiteral("rules"), SyncRule {SyncBody::Kind::list, QSet<QString> {"folder", "pattern", "enabled"}}}}};
}

// A rules body of `count` entries made by `device`.
inline SyncBody rules(int count, const QString& device, SyncStamp stamp = 786931200, int first = 0)
{
    SyncBody body;
    body.kind = SyncBody::Kind::list;
    for (int i = first; i < first + count; ++i) {
        const SyncJSON value(SyncJSON::Object {{QStringLiteral("folder"), SyncJSON(QStringLiteral("~/Documents/Bills %1").arg(i))},
            {QStringLiteral("pattern"), SyncJSON(QStringLiteral("invoice %1").arg(i))}, {QStringLiteral("enabled"), SyncJSON(true)}});
        body.list.emplace(QStringLiteral("rule-%1").arg(i, 4, 10, QLatin1Char('0')), SyncItem {value, stamp, device});
    }
    return body;
}

// Runs one cycle on the engine's pool while this thread serves the loopback.
inline SyncEngine::Result cycle(SyncEngine& engine)
{
    std::mutex mutex;
    std::optional<SyncEngine::Result> result;
    engine.sync([&](const SyncEngine::Result& outcome) {
        std::lock_guard lock(mutex);
        result = outcome;
    });
    EXPECT_TRUE(TestSupport::waitFor([&] {
        std::lock_guard lock(mutex);
        return result.has_value();
    }, 60000));
    std::lock_guard lock(mutex);
    return result.value_or(SyncFailure {QStringLiteral("no answer")});
}

inline SyncOutcome outcomeOf(const SyncEngine::Result& result)
{
    if (const auto* failure = std::get_if<SyncFailure>(&result)) {
        ADD_FAILURE() << "the cycle failed: " << failure->words().toStdString();
        return {};
    }
    return std::get<SyncOutcome>(result);
}

inline QString failureOf(const SyncEngine::Result& result)
{
    const auto* failure = std::get_if<SyncFailure>(&result);
    return failure ? failure->words() : QString();
}

} // namespace SyncTesting
