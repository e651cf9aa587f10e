/*
 * Checks the stamped values that documents are made of: which of two versions wins, how values are
 * read from and written to JSON, and when two values are equal. Merging relies on the first, and
 * fingerprints on the second. Winners are compared by address, JSON as canonical text, and
 * equality together with the hash.
 */
#include "sync/SyncCoding.h"
#include "sync/SyncStamped.h"

#include <gtest/gtest.h>

namespace {

// The value is last and optional here because it has no part in choosing a winner.
SyncStamped stamped(SyncStamp stamp, const char* device, SyncJSON value = SyncJSON(1.0))
{
    return {std::move(value), stamp, QString::fromUtf8(device)};
}

QByteArray written(const nlohmann::json& json) { return SyncCoding::encode(json).value_or("<none>"); }

} // namespace

// The winner between two versions: the later stamp, then the greater device
// (compared after canonical composition), then the first argument.
TEST(SyncValues, LaterPicksOneWinnerWhateverTheOrder)
{
    struct Case {
        SyncStamped a, b;
        char winner; // 'a' or 'b'
    };
    // In the last case U+1F600 is greater than U+FF21 as a code point, yet its first UTF-16 unit,
    // 0xD83D, is smaller than 0xFF21, so a plain comparison of units would pick the other side.
    // "e" with U+0301 composes to U+00E9, which makes that pair a tie.
    const Case cases[] = {
        {stamped(10, "zz"), stamped(11, "aa"), 'b'},          // a second later wins over a greater device
        {stamped(11, "aa"), stamped(10, "zz"), 'a'},
        {stamped(10, "aa"), stamped(10, "bb"), 'b'},          // equal stamps: the greater device
        {stamped(10, "bb"), stamped(10, "aa"), 'a'},
        {stamped(10, "aa", SyncJSON(QStringLiteral("x"))), stamped(10, "aa", SyncJSON(QStringLiteral("y"))), 'a'}, // a tie keeps a
        {stamped(10, "e\u0301"), stamped(10, "\u00e9"), 'a'}, // canonically equal devices tie
        {stamped(10, "\u00e9"), stamped(10, "\U0001F600"), 'b'}, // code points, not UTF-16 units
        {stamped(10, "\U0001F600"), stamped(10, "\uFF21"), 'a'},
    };
    // later returns a reference to one of its arguments, so the address tells which side won even
    // when both hold the same value. The arguments must therefore outlive the result.
    for (const Case& c : cases)
        EXPECT_EQ(&SyncStamped::later(c.a, c.b), c.winner == 'a' ? &c.a : &c.b) << c.a.device.toStdString() << " " << c.b.device.toStdString();

    const SyncItem live {SyncJSON(QStringLiteral("v")), 10, QStringLiteral("d")};
    // Deleting at 11 beats the value from 10, and a new value at 12 beats the deletion: a
    // tombstone has no special weight, only its stamp.
    const SyncItem dead = SyncItem::tombstone(11, QStringLiteral("d"));
    EXPECT_EQ(&SyncItem::later(live, dead), &dead);
    const SyncItem back {SyncJSON(QStringLiteral("again")), 12, QStringLiteral("d")};
    EXPECT_EQ(&SyncItem::later(dead, back), &back);
    // Same stamp and device as the live item. Being deleted doesn't break the tie, so the first
    // argument stays.
    const SyncItem tieDeleted {std::nullopt, 10, QStringLiteral("d"), true};
    EXPECT_EQ(&SyncItem::later(live, tieDeleted), &live);
}

// JSON forms: the type of each value, null values of items, required keys,
// and numbers that read back as doubles.
TEST(SyncValues, JsonForms)
{
    // The integer 1 must become a number and not a boolean, and it has to equal 1.0, because the
    // parser keeps integers and doubles apart while SyncJSON has one number type.
    EXPECT_EQ(SyncJSON::fromJson(nlohmann::json::parse("1"))->type(), SyncJSON::Type::number);
    EXPECT_EQ(SyncJSON::fromJson(nlohmann::json::parse("1"))->number(), 1.0);
    EXPECT_EQ(SyncJSON::fromJson(nlohmann::json::parse("true"))->boolean(), true);
    EXPECT_EQ(SyncJSON::fromJson(nlohmann::json::parse("\"1\""))->string(), QStringLiteral("1"));
    EXPECT_EQ(*SyncJSON::fromJson(nlohmann::json::parse("3")), SyncJSON(3.0));
    EXPECT_TRUE(SyncJSON::fromJson(nlohmann::json::parse("null"))->isNull());
    // Beyond 2^53 only a double's precision stays.
    EXPECT_EQ(SyncJSON::fromJson(nlohmann::json::parse("9007199254740993"))->number(), 9007199254740992.0);

    // An item whose value is null is written with "value":null but read back with no value at all.
    // After reading, null and missing can't be told apart, so this round trip doesn't return an
    // equal item.
    const SyncItem nullValue {SyncJSON(), 5, QStringLiteral("d")};
    EXPECT_EQ(written(nullValue.toJson()), R"({"deleted":false,"device":"d","stamp":5,"value":null})");
    const std::optional<SyncItem> back = SyncItem::fromJson(nullValue.toJson());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->value);
    EXPECT_EQ(written(SyncItem::tombstone(5.5, QStringLiteral("d")).toJson()), R"({"deleted":true,"device":"d","stamp":5.5})");

    // Refused in turn: no device, a stamp given as text, and an item without "deleted". A null
    // value is fine for a stamped value as long as the key is there, and unknown keys are ignored.
    EXPECT_FALSE(SyncStamped::fromJson(nlohmann::json::parse(R"({"value":1,"stamp":1})")));
    EXPECT_FALSE(SyncStamped::fromJson(nlohmann::json::parse(R"({"value":1,"stamp":"1","device":"d"})")));
    EXPECT_FALSE(SyncItem::fromJson(nlohmann::json::parse(R"({"stamp":1,"device":"d"})")));
    EXPECT_TRUE(SyncStamped::fromJson(nlohmann::json::parse(R"({"value":null,"stamp":1,"device":"d","extra":[]})")));
}

TEST(SyncValues, StringsEqualityAndHash)
{
    // strings gathers object keys as well as texts at any depth, so that a scan sees both. The
    // number 2.0 adds nothing, which leaves two keys and two texts.
    const SyncJSON value(SyncJSON::Object {{QStringLiteral("b"), SyncJSON(QStringLiteral("x"))},
        {QStringLiteral("a"), SyncJSON(SyncJSON::Array {SyncJSON(QStringLiteral("y")), SyncJSON(2.0)})}});
    const QStringList strings = value.strings();
    ASSERT_EQ(strings.size(), 4);
    EXPECT_EQ(strings.mid(0, 2), (QStringList {"a", "b"}));
    // The order of the two texts is left open; only the keys before them are sorted.
    EXPECT_TRUE(strings.mid(2).contains("x") && strings.mid(2).contains("y"));
    EXPECT_TRUE(SyncJSON(5.0).strings().isEmpty());

    EXPECT_EQ(SyncJSON(0.0), SyncJSON(-0.0));
    // Values that compare equal need equal hashes, or a hash table would hold 0.0 and -0.0 as two
    // entries.
    EXPECT_EQ(SyncJSON(0.0).hash(), SyncJSON(-0.0).hash());
    EXPECT_NE(SyncJSON(1.0), SyncJSON(true));
    EXPECT_NE(SyncJSON(QStringLiteral("1")), SyncJSON(1.0));
    // The same pairs inserted in another order make an equal object, while the order of an array's
    // elements counts.
    const SyncJSON reordered(SyncJSON::Object {{QStringLiteral("a"), SyncJSON(SyncJSON::Array {SyncJSON(QStringLiteral("y")), SyncJSON(2.0)})},
        {QStringLiteral("b"), SyncJSON(QStringLiteral("x"))}});
    EXPECT_EQ(value, reordered);
    EXPECT_EQ(value.hash(), reordered.hash());
    EXPECT_NE(SyncJSON(SyncJSON::Array {SyncJSON(1.0), SyncJSON(2.0)}), SyncJSON(SyncJSON::Array {SyncJSON(2.0), SyncJSON(1.0)}));
}
