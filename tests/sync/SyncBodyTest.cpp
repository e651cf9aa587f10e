/*
 * Checks the rules a SyncBody keeps for each of its kinds: trimming to a cap, counting, pulling
 * future stamps back, and the trip through JSON. The helpers build stamped values, fill an
 * append-only body, list a map's keys and parse JSON text into a body. A test sets the kind first
 * and then fills the member that belongs to it, since the results depend on the kind. The cases
 * sit mostly on boundaries, so a changed comparison or tie-break shows up as a failure.
 */
#include "sync/SyncBody.h"
#include "sync/SyncCoding.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// The device is always "dev" and the value defaults to 1.0, so entries made here differ only by
// stamp unless a test passes a value.
SyncStamped at(SyncStamp stamp, SyncJSON value = SyncJSON(1.0)) { return {std::move(value), stamp, QStringLiteral("dev")}; }

// Stores the entries even when there are more than cap; trimming happens only once capped() is
// called. A repeated key would keep its first stamp, because emplace doesn't overwrite.
SyncBody appendOnly(const std::vector<std::pair<const char*, SyncStamp>>& entries, qint64 cap)
{
    SyncBody body;
    body.kind = SyncBody::Kind::appendOnly;
    body.cap = cap;
    for (const auto& [key, stamp] : entries)
        body.items.emplace(QString::fromUtf8(key), at(stamp));
    return body;
}

// The map yields its keys in ascending order, so expected lists are written by key and not by
// stamp.
QStringList keys(const std::map<QString, SyncStamped>& map)
{
    QStringList out;
    for (const auto& entry : map)
        out << entry.first;
    return out;
}

// Text that isn't valid JSON makes parse throw before fromJson runs, so an empty result means
// well-formed JSON that fromJson turned down.
std::optional<SyncBody> read(const char* json) { return SyncBody::fromJson(nlohmann::json::parse(json)); }

} // namespace

TEST(SyncBody, CappedKeepsTheNewest)
{
    // Keys run against the stamps, so trimming by key order would fail. By stamp a (5) comes
    // first, then b and c (both 3); d (2) and e (1) drop out at cap 3.
    const SyncBody five = appendOnly({{"e", 1}, {"d", 2}, {"c", 3}, {"b", 3}, {"a", 5}}, 3);
    EXPECT_EQ(keys(five.capped().items), (QStringList {"a", "b", "c"}));
    SyncBody two = five;
    two.cap = 2;
    EXPECT_EQ(keys(two.capped().items), (QStringList {"a", "c"})); // equal stamps: the greater key
    two.cap = 0;
    EXPECT_TRUE(two.capped().items.empty());
    // A body exactly at its cap comes back equal in full, not just with the same items.
    const SyncBody exact = appendOnly({{"x", 1}, {"y", 2}}, 2);
    EXPECT_EQ(exact.capped(), exact);
}

TEST(SyncBody, CountsItemsAndStrings)
{
    SyncBody counters;
    counters.kind = SyncBody::Kind::counters;
    // Three counters still count as one item, while total() adds the values: 4 + 5 - 2 = 7.
    counters.counters = {{QStringLiteral("a"), 4}, {QStringLiteral("b"), 5}, {QStringLiteral("c"), -2}};
    EXPECT_EQ(counters.count(), 1);
    EXPECT_EQ(counters.total(), 7);
    counters.counters = {{QStringLiteral("a"), std::numeric_limits<qint64>::max()}, {QStringLiteral("b"), 5}};
    EXPECT_EQ(counters.total(), std::numeric_limits<qint64>::max()); // held at the limit
    // The lower limit is held as well: adding -5 to the minimum must not wrap round to a positive
    // total.
    counters.counters = {{QStringLiteral("a"), std::numeric_limits<qint64>::min()}, {QStringLiteral("b"), -5}};
    EXPECT_EQ(counters.total(), std::numeric_limits<qint64>::min());

    SyncBody list;
    list.kind = SyncBody::Kind::list;
    // k3 is a tombstone and leaves the count at 2, yet k1 counts though it has no value. strings()
    // still gives the tombstone's key, and lists all keys before the string values.
    list.list = {{QStringLiteral("k2"), {SyncJSON(QStringLiteral("two")), 1, QStringLiteral("d")}},
        {QStringLiteral("k1"), {std::nullopt, 1, QStringLiteral("d")}}, {QStringLiteral("k3"), SyncItem::tombstone(2, QStringLiteral("d"))}};
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.itemValues().size(), 1u); // the item without a value has none to give
    EXPECT_EQ(list.strings(), (QStringList {"k1", "k2", "k3", "two"}));

    SyncBody ordered;
    ordered.kind = SyncBody::Kind::ordered;
    // An ordered body holds one value: an array counts by its elements, here 4, and the plain text
    // below counts as 1.
    ordered.value = at(1, SyncJSON(SyncJSON::Array {SyncJSON(1.0), SyncJSON(2.0), SyncJSON(3.0), SyncJSON(4.0)}));
    EXPECT_EQ(ordered.count(), 4);
    ordered.value = at(1, SyncJSON(QStringLiteral("text")));
    EXPECT_EQ(ordered.count(), 1);

    SyncBody settings = SyncBody::settingsOf({{QStringLiteral("look"), SyncJSON(QStringLiteral("dark"))}}, 3, QStringLiteral("d"));
    // A setting's value isn't an item value, though strings() does return both its key and its
    // text.
    EXPECT_TRUE(settings.itemValues().empty());
    EXPECT_EQ(settings.strings(), (QStringList {"look", "dark"}));
}

// Times past now + allowance come back to now; a set member to the limit itself.
TEST(SyncBody, ClampedPullsFutureTimesBack)
{
    const SyncStamp now = 1000;
    SyncBody settings;
    settings.kind = SyncBody::Kind::settings;
    // The allowance is 600 and inclusive: now + 600 stays, while now + 601 falls all the way to
    // now, not to the limit.
    settings.settings = {{QStringLiteral("a"), at(now + 599)}, {QStringLiteral("b"), at(now + 600)}, {QStringLiteral("c"), at(now + 601)}};
    const SyncBody clamped = settings.clamped(now);
    EXPECT_EQ(clamped.settings.at(QStringLiteral("a")).stamp, now + 599);
    EXPECT_EQ(clamped.settings.at(QStringLiteral("b")).stamp, now + 600);
    EXPECT_EQ(clamped.settings.at(QStringLiteral("c")).stamp, now);

    SyncBody set;
    set.kind = SyncBody::Kind::set;
    // A set member has only its stamp, with no value or device. 1700 is past the limit and becomes
    // 1600; 1010 is within it and stays.
    set.set = {{QStringLiteral("m"), now + 700}, {QStringLiteral("n"), now + 10}};
    EXPECT_EQ(set.clamped(now).set.at(QStringLiteral("m")), now + 600);
    EXPECT_EQ(set.clamped(now).set.at(QStringLiteral("n")), now + 10);

    SyncBody list;
    list.kind = SyncBody::Kind::list;
    // Only the stamp moves: the item is still a tombstone from the same device.
    list.list = {{QStringLiteral("x"), SyncItem::tombstone(now + 5000, QStringLiteral("d"))}};
    EXPECT_EQ(list.clamped(now).list.at(QStringLiteral("x")), SyncItem::tombstone(now, QStringLiteral("d")));
}

TEST(SyncBody, ReadsAndWritesEveryKind)
{
    // Each text is compared byte for byte with what encode writes, so it must be compact with its
    // keys in alphabetical order, such as "cap" before "items" before "kind". The counter
    // 9007199254740993 is 2^53 + 1, which a double can't hold, so it fails if counters pass
    // through floating point.
    const char* bodies[] = {
        R"({"kind":"settings","settings":{"a":{"device":"d","stamp":1,"value":true}}})",
        R"({"kind":"list","list":{"a":{"deleted":false,"device":"d","stamp":1.5,"value":{"x":[1,"y"]}},"b":{"deleted":true,"device":"d","stamp":2}}})",
        R"({"kind":"ordered","value":{"device":"d","stamp":1,"value":[1,2]}})",
        R"({"kind":"set","set":{"m":12.25}})",
        R"({"cap":3,"items":{"a":{"device":"d","stamp":1,"value":"v"}},"kind":"appendOnly"})",
        R"({"counters":{"a":-4,"b":9007199254740993},"kind":"counters"})",
        R"({"kind":"blob","value":{"device":"d","stamp":1,"value":"blob"}})",
    };
    for (const char* text : bodies) {
        const std::optional<SyncBody> body = read(text);
        ASSERT_TRUE(body) << text;
        EXPECT_EQ(SyncCoding::encode(body->toJson()), QByteArray(text)) << text;
        // Comparing the bodies too catches a toJson() result that encodes properly but doesn't
        // read back as the same body.
        EXPECT_EQ(SyncBody::fromJson(body->toJson()), body);
    }
    // A list item whose value was null reads back without one.
    const std::optional<SyncBody> nullItem = read(R"({"kind":"list","list":{"a":{"deleted":false,"device":"d","stamp":1,"value":null}}})");
    ASSERT_TRUE(nullItem);
    EXPECT_FALSE(nullItem->list.at(QStringLiteral("a")).value);
    // Another kind's key is ignored.
    const std::optional<SyncBody> settings = read(R"({"kind":"settings","settings":{},"list":{"a":1}})");
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->list.empty());

    // One bad part refuses the whole body; nothing is dropped or rounded to make it fit. The last
    // counter, 2^64 - 1, is a whole number but too large for qint64.
    const char* unreadable[] = {
        R"({"kind":"lists","list":{}})",                                   // no such kind
        R"({"list":{}})",                                                  // no kind
        R"({"kind":"list"})",                                              // no payload
        R"({"kind":"list","list":[]})",                                    // payload of another shape
        R"({"kind":"list","list":{"a":{"device":"d","stamp":1}}})",        // an item without "deleted"
        R"({"kind":"appendOnly","items":{},"cap":-1})",                    // a negative cap
        R"({"kind":"appendOnly","items":{},"cap":1.5})",
        R"({"kind":"counters","counters":{"a":1.5}})",
        R"({"kind":"counters","counters":{"a":18446744073709551615}})",
        R"([])",
    };
    for (const char* text : unreadable)
        EXPECT_FALSE(read(text)) << text;
}
