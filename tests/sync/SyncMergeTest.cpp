/*
 * Merges pairs of small documents built in memory and checks which side wins. Both bodies must
 * have the same kind, and that kind decides the rule: entry by entry for lists, settings, sets and
 * counters, whole for ordered and blob values, and newest entries up to a cap for append-only
 * ones. The third argument of merge is the current time in seconds, against which the age of
 * tombstones is measured. Tests that hold no tombstones can pass a small number such as 0.
 */
#include "sync/SyncError.h"
#include "sync/SyncMerge.h"

#include <gtest/gtest.h>

namespace {

SyncBody listOf(std::map<QString, SyncItem> items)
{
    SyncBody body;
    body.kind = SyncBody::Kind::list;
    body.list = std::move(items);
    return body;
}

// The default device is the same for both sides, so unless a test names another device the stamp
// alone decides the winner.
SyncItem live(const char* value, SyncStamp stamp, const char* device = "d")
{
    return {SyncJSON(QString::fromUtf8(value)), stamp, QString::fromUtf8(device)};
}

SyncStamped stamped(const char* value, SyncStamp stamp, const char* device = "d")
{
    return {SyncJSON(QString::fromUtf8(value)), stamp, QString::fromUtf8(device)};
}

} // namespace

TEST(SyncMerge, DifferentKindsAreRefused)
{
    SyncBody settings;
    settings.kind = SyncBody::Kind::settings;
    try {
        // The list is empty, so the refusal comes from the kinds and not from any entry. A return
        // without a throw runs into FAIL.
        SyncMerge::merge(listOf({}), settings, 0);
        FAIL() << "merged a list with settings";
    } catch (const SyncError& error) {
        // The kinds are named in argument order, first the list and then the settings.
        EXPECT_EQ(error, SyncError::kindMismatch(QStringLiteral("list"), QStringLiteral("settings")));
        EXPECT_EQ(error.description(), QStringLiteral("Two Macs disagree about a document's shape (list and settings)."));
    }
}

TEST(SyncMerge, SettingsKeyByKey)
{
    SyncBody a, b;
    a.kind = b.kind = SyncBody::Kind::settings;
    // Four cases in one body: x has a later stamp on the other side (10 against 20), y exists only
    // here, t ties on both stamp and device, and u ties on the stamp but has the smaller device
    // ("aa" against "bb").
    a.settings = {{QStringLiteral("x"), stamped("a", 10)}, {QStringLiteral("y"), stamped("only a", 1)},
        {QStringLiteral("t"), stamped("a's", 5, "same")}, {QStringLiteral("u"), stamped("a's", 5, "aa")}};
    b.settings = {{QStringLiteral("x"), stamped("b", 20)}, {QStringLiteral("z"), stamped("only b", 1)},
        {QStringLiteral("t"), stamped("b's", 5, "same")}, {QStringLiteral("u"), stamped("b's", 5, "bb")}};
    const SyncBody merged = SyncMerge::merge(a, b, 100);
    EXPECT_EQ(merged.settings.at(QStringLiteral("x")).value, SyncJSON(QStringLiteral("b")));
    EXPECT_EQ(merged.settings.at(QStringLiteral("y")).value, SyncJSON(QStringLiteral("only a")));
    EXPECT_EQ(merged.settings.at(QStringLiteral("z")).value, SyncJSON(QStringLiteral("only b")));
    EXPECT_EQ(merged.settings.at(QStringLiteral("t")).value, SyncJSON(QStringLiteral("a's"))); // a complete tie keeps this computer's
    EXPECT_EQ(merged.settings.at(QStringLiteral("u")).value, SyncJSON(QStringLiteral("b's"))); // the greater device, whichever side
    // Swapped arguments must give the same winner for u, or two computers merging the same pair
    // would end up with different documents. A complete tie like t has no such guarantee, as it
    // goes to the first argument.
    EXPECT_EQ(SyncMerge::merge(b, a, 100).settings.at(QStringLiteral("u")).value, SyncJSON(QStringLiteral("b's")));
}

// Deletions and revivals travel; tombstones are forgotten after 90 days,
// counted to the second; live items never expire.
TEST(SyncMerge, ListTombstones)
{
    const SyncStamp now = 10'000'000;
    // 7'776'000 seconds are 90 times 86'400, so expiry is 2'224'000. The tombstone "edge" with
    // exactly this stamp is dropped, while "young", one second later, stays.
    const SyncStamp expiry = now - 7'776'000;
    // The live item "old" gets a negative stamp, 10'000'000 - 31'536'000 = -21'536'000, and is
    // still kept.
    const SyncBody a = listOf({{QStringLiteral("gone"), live("v", 10)}, {QStringLiteral("back"), SyncItem::tombstone(10, QStringLiteral("d"))},
        {QStringLiteral("edge"), SyncItem::tombstone(expiry, QStringLiteral("d"))}, {QStringLiteral("young"), SyncItem::tombstone(expiry + 1, QStringLiteral("d"))},
        {QStringLiteral("old"), live("kept", now - 365 * 86400.0)}, {QStringLiteral("expired"), live("older", 1)}});
    const SyncBody b = listOf({{QStringLiteral("gone"), SyncItem::tombstone(now - 5, QStringLiteral("d"))}, {QStringLiteral("back"), live("again", 20)},
        {QStringLiteral("expired"), SyncItem::tombstone(5, QStringLiteral("d"))}});
    // The winner has to be picked before old tombstones are dropped. For "expired" the tombstone
    // at 5 beats the live item at 1 and then goes; dropped first, it would let the deleted item
    // return.
    const SyncBody merged = SyncMerge::merge(a, b, now);
    EXPECT_TRUE(merged.list.at(QStringLiteral("gone")).deleted);
    EXPECT_EQ(merged.list.at(QStringLiteral("back")), live("again", 20));
    EXPECT_FALSE(merged.list.count(QStringLiteral("edge")));
    EXPECT_TRUE(merged.list.count(QStringLiteral("young")));
    EXPECT_TRUE(merged.list.count(QStringLiteral("old")));
    EXPECT_FALSE(merged.list.count(QStringLiteral("expired"))); // an expired tombstone that won takes the key away
}

TEST(SyncMerge, SetsCountersSingleValuesAndAppendOnly)
{
    SyncBody a, b;
    a.kind = b.kind = SyncBody::Kind::set;
    a.set = {{QStringLiteral("m"), 5}, {QStringLiteral("a"), 1}};
    b.set = {{QStringLiteral("m"), 9}, {QStringLiteral("b"), 2}};
    // A set is the union of its members, each with its later stamp: m has 5 and 9 and keeps 9.
    EXPECT_EQ(SyncMerge::merge(a, b, 0).set, (std::map<QString, SyncStamp> {{"a", 1}, {"b", 2}, {"m", 9}}));

    a.kind = b.kind = SyncBody::Kind::counters;
    a.counters = {{QStringLiteral("k"), 4}};
    b.counters = {{QStringLiteral("k"), 7}, {QStringLiteral("j"), 1}};
    // Counters take the larger number and not the sum, so k is 7 and not 11. Merging the same
    // copies again therefore doesn't count anything twice.
    EXPECT_EQ(SyncMerge::merge(a, b, 0).counters, (std::map<QString, qint64> {{"j", 1}, {"k", 7}}));

    for (const SyncBody::Kind kind : {SyncBody::Kind::ordered, SyncBody::Kind::blob}) {
        a.kind = b.kind = kind;
        a.value = {SyncJSON(SyncJSON::Array {SyncJSON(1.0)}), 1, QStringLiteral("d")};
        b.value = {SyncJSON(SyncJSON::Array {SyncJSON(2.0)}), 2, QStringLiteral("d")};
        EXPECT_EQ(SyncMerge::merge(a, b, 0).value, b.value); // whole, not combined
    }

    a.kind = b.kind = SyncBody::Kind::appendOnly;
    a.cap = 5;
    b.cap = 3;
    a.items = {{QStringLiteral("a1"), stamped("", 1)}, {QStringLiteral("a2"), stamped("", 4)}, {QStringLiteral("s"), stamped("old", 2)}};
    b.items = {{QStringLiteral("b1"), stamped("", 3)}, {QStringLiteral("b2"), stamped("", 5)}, {QStringLiteral("s"), stamped("new", 6)}};
    // The smaller cap wins, 3 against 5. The union holds a1 at 1, b1 at 3, a2 at 4, b2 at 5 and s
    // at 6, and the newest three stay. The duplicate s must be settled first: with its old stamp 2
    // it would lose its place to b1.
    const SyncBody merged = SyncMerge::merge(a, b, 0);
    EXPECT_EQ(merged.cap, 3);
    QStringList kept;
    for (const auto& entry : merged.items)
        kept << entry.first;
    // The names come out in key order, not by stamp.
    EXPECT_EQ(kept, (QStringList {"a2", "b2", "s"}));
    EXPECT_EQ(merged.items.at(QStringLiteral("s")).value, SyncJSON(QStringLiteral("new")));
}
