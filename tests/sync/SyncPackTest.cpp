/*
 * Pins down the exact bytes and texts that computers exchange, so that a change in format shows up
 * as a failed comparison. A document goes from a body to JSON, from there to one canonical text,
 * and then into a packed form with a five-byte header; the fingerprint and the document ids must
 * come out the same on each computer. Also covered are the conversion of times, paths relative to
 * the home folder, and the sentences shown for errors.
 */
#include "sync/SyncBody.h"
#include "sync/SyncCoding.h"
#include "sync/SyncError.h"
#include "sync/SyncPack.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// True only for the one error that stands for a damaged body. Another SyncError gives false, and
// an exception of a different type escapes and fails the test.
bool damaged(const QByteArray& packed)
{
    try {
        SyncPack::unpack(packed);
        return false;
    } catch (const SyncError& error) {
        return error == SyncError::damaged();
    }
}

} // namespace

TEST(SyncPack, ByteVectors)
{
    // The header is the unpacked length in four bytes, highest byte first, and then a flag: 0 for
    // a plain payload, 1 for a compressed one. An empty body is a header of zeros with nothing
    // after it.
    EXPECT_EQ(SyncPack::pack({}), hex("0000000000"));
    EXPECT_EQ(SyncPack::unpack(hex("0000000000")), QByteArray());
    // The length 0x0a is 10. These ten bytes are stored as they are, under flag 0.
    EXPECT_EQ(SyncPack::pack("0123456789"), hex("0000000a00") + "0123456789");
    // The length 0x40 is 64, which is "ab" 32 times; the payload itself has only seven bytes.
    EXPECT_EQ(SyncPack::unpack(hex("0000004001") + hex("4b4c4aa4080200")), QByteArray("ab").repeated(32));
    EXPECT_TRUE(damaged(hex("0000004101") + hex("4b4c4aa4080200"))); // states one byte more than it holds
    EXPECT_EQ(SyncPack::unpack(hex("0000004002") + hex("4b4c4aa4080200")), QByteArray("ab").repeated(32)); // any non-zero flag is compressed

    // Repeated text, so that compression pays off. The comma before the closing braces makes it
    // invalid JSON, which doesn't matter here: packing works on bytes and doesn't parse them.
    const QByteArray json = QByteArray(R"({"kind":"list","list":{)") + QByteArray(R"("k":{"deleted":true,"device":"d","stamp":1},)").repeated(10) + "}}";
    const QByteArray packed = SyncPack::pack(json);
    EXPECT_EQ(packed[4], '\1');
    EXPECT_LT(packed.size(), json.size());
    EXPECT_EQ(SyncPack::unpack(packed), json);
}

TEST(SyncPack, DamagedBodies)
{
    // Fifteen bytes, five of header and ten of plain payload. Two of the cases below cut or extend
    // it by one byte, so that the payload no longer matches the stated length of 10.
    const QByteArray stored = SyncPack::pack("0123456789");
    // Besides the wrong sizes, 0x00400001 is 4'194'305, one above the limit, and 0x0100 states 256
    // bytes for a payload that inflates to 64. Each case has to end in the same damaged error, so
    // that callers have one error to handle.
    const QByteArray cases[] = {
        hex("00000000"),                                     // four bytes
        hex("0040000100"),                                   // one above 4 MiB, refused before the payload
        stored.left(stored.size() - 1),                      // one byte short
        stored + "x",                                        // one byte long
        hex("0000010001") + hex("4b4c4aa4080200"),           // inflates to fewer bytes than stated
        hex("0000001001") + QByteArray("not deflate at all"),
    };
    for (const QByteArray& packed : cases)
        EXPECT_TRUE(damaged(packed)) << packed.toHex().toStdString();

    // Exactly 4 MiB is allowed; a bomb that claims it inflates no further.
    const QByteArray big(SyncPack::unpackedLimit, 'a');
    // The limit is inclusive: a body of 4'194'304 bytes survives the round trip.
    EXPECT_EQ(SyncPack::unpack(SyncPack::pack(big)).size(), SyncPack::unpackedLimit);
    // Packing accepts 8 MiB without complaint; the limit is applied when unpacking.
    QByteArray bomb = SyncPack::pack(QByteArray(8 * 1024 * 1024, 'a'));
    // Only the stated length changes, to 0x00400000 or 4'194'304, while the payload still holds
    // twice as much. Output stops at the stated length, so this body is cut there, whereas one
    // that inflates to less than it states is refused.
    bomb.replace(0, 4, hex("00400000"));
    EXPECT_EQ(SyncPack::unpack(bomb).size(), SyncPack::unpackedLimit);
}

TEST(SyncPack, DocumentIdsAndFingerprint)
{
    // The id depends on nothing but the two names, so computers that never met find the same
    // document. These values are fixed: another way of deriving them would leave stored documents
    // under ids that nobody looks up.
    EXPECT_EQ(SyncID::document(QStringLiteral("tresk"), QStringLiteral("macs")).toString(QUuid::WithoutBraces),
        QStringLiteral("6e06d264-35a6-4ab1-9c6f-0bebe4096ab1"));
    EXPECT_EQ(SyncID::document(QStringLiteral("tresk"), QStringLiteral("rules")).toString(QUuid::WithoutBraces),
        QStringLiteral("658013a7-1698-40d4-949c-11c00401a136"));

    const QByteArray text = R"({"kind":"list","list":{"11111111-2222-4333-8444-555555555555":{"deleted":true,"device":"0b5e7c1a-2d3f-4a5b-8c6d-7e8f9a0b1c2d","stamp":786931260},"6F1C2E9A-3B4D-4E5F-8A7B-9C0D1E2F3A4B":{"deleted":false,"device":"0b5e7c1a-2d3f-4a5b-8c6d-7e8f9a0b1c2d","stamp":786931200.25,"value":{"enabled":true,"folder":"~/Documents/Bills","pattern":"invoice"}}}})";
    // Built in another order than it is written: the fingerprint is the same.
    SyncBody body;
    body.kind = SyncBody::Kind::list;
    const QString device = QStringLiteral("0b5e7c1a-2d3f-4a5b-8c6d-7e8f9a0b1c2d");
    body.list.emplace(QStringLiteral("6F1C2E9A-3B4D-4E5F-8A7B-9C0D1E2F3A4B"),
        SyncItem {SyncJSON(SyncJSON::Object {{QStringLiteral("pattern"), SyncJSON(QStringLiteral("invoice"))},
                      {QStringLiteral("folder"), SyncJSON(QStringLiteral("~/Documents/Bills"))}, {QStringLiteral("enabled"), SyncJSON(true)}}),
            786931200.25, device});
    // A tombstone has no value, and its written form leaves the "value" key out instead of writing
    // null.
    body.list.emplace(QStringLiteral("11111111-2222-4333-8444-555555555555"), SyncItem::tombstone(786931260, device));
    // Encoding gives an empty result for what it refuses, so the check has to come before the
    // dereference below.
    const std::optional<QByteArray> written = SyncCoding::encode(body.toJson());
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, text);
    EXPECT_EQ(written->size(), 346);
    // The fingerprint is taken from the body, not from the text, so it rests on the writer above:
    // a change in key order or number format would make an unchanged document look changed.
    EXPECT_EQ(SyncCoding::fingerprint(body), QStringLiteral("c7a78d0942f5c78470b63ff29fcb00cec1779dd979d241100ca84b37e46c686d"));
    SyncBody changed = body;
    // The first entry is the tombstone, as its key begins with "1" and the other with "6". A
    // different device alone, with the stamp kept, has to change the fingerprint.
    changed.list.begin()->second.device = QStringLiteral("another");
    EXPECT_NE(SyncCoding::fingerprint(changed), SyncCoding::fingerprint(body));
}

// The one writer: numbers, texts and what it refuses; the reader's depth limit.
TEST(SyncPack, CanonicalJson)
{
    // Equal values need equal texts, or their fingerprints would differ. So 3.0 loses its
    // fraction, -0.0 becomes 0 and keys are sorted. Letters beyond ASCII stay as UTF-8 and slashes
    // are not escaped. In the last case U+FF21 comes before U+1F600, although sorting by UTF-16
    // units would put the surrogate 0xD83D first.
    const std::pair<nlohmann::json, const char*> cases[] = {
        {nlohmann::json(3.0), "3"},
        {nlohmann::json(-0.0), "0"},
        {nlohmann::json(9007199254740992.0), "9007199254740992"},
        {nlohmann::json(9007199254740994.0), "9007199254740994"}, // beyond 2^53: the shortest exact form
        {nlohmann::json(1e20), "1e+20"},
        {nlohmann::json(0.1), "0.1"},
        {nlohmann::json(786931200.25), "786931200.25"},
        {nlohmann::json(nullptr), "null"},
        {nlohmann::json("a/b \"q\" \xD8\xA8 \n"), "\"a/b \\\"q\\\" \xD8\xA8 \\n\""},
        {nlohmann::json::parse(R"({"b":1,"a":{"d":[true,false],"c":null}})"), R"({"a":{"c":null,"d":[true,false]},"b":1})"},
        {nlohmann::json {{"\xF0\x9F\x98\x80", 1}, {"\xEF\xBC\xA1", 2}}, "{\"\xEF\xBC\xA1\":2,\"\xF0\x9F\x98\x80\":1}"}, // code-point order
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(SyncCoding::encode(value), QByteArray(text)) << text;
    // JSON has no form for these numbers, and nlohmann's own dump would write null in their place.
    // The bad number sits inside a nested value, so the check must look below the top level.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(SyncCoding::encode(nlohmann::json {{"x", {bad}}}));
    // 9007199254740994 is 2^53 + 2, which a double holds exactly, so the way through text and back
    // must not change it.
    const double parsed = SyncCoding::decode(*SyncCoding::encode(nlohmann::json(9007199254740994.0)))->get<double>();
    EXPECT_EQ(parsed, 9007199254740994.0);

    // One hundred levels are the most that are read and 101 are refused. The very deep input must
    // also come back as an empty result and not end in a crash.
    EXPECT_TRUE(SyncCoding::decode(QByteArray(100, '[') + QByteArray(100, ']')));
    EXPECT_FALSE(SyncCoding::decode(QByteArray(101, '[') + QByteArray(101, ']')));
    EXPECT_FALSE(SyncCoding::decode(QByteArray(100000, '[') + QByteArray(100000, ']')));
    EXPECT_TRUE(SyncCoding::decode("[\"[[[[\"]")); // brackets inside a text do not count
    // Text that breaks off gives an empty result, not an exception.
    EXPECT_FALSE(SyncCoding::decode("{\"a\":"));
}

TEST(SyncPack, TimesAndPaths)
{
    // Stamps count seconds from the start of 2001 in UTC. 786931200 is 9108 whole days, which
    // leads to 9 December 2025, and the .25 becomes 250 milliseconds.
    EXPECT_EQ(SyncCoding::iso(786931200.25), QStringLiteral("2025-12-09T00:00:00.250Z"));
    EXPECT_EQ(SyncCoding::stampFromIso(QStringLiteral("2025-12-09T00:00:00.250Z")), 786931200.25);
    EXPECT_EQ(SyncCoding::stampFromIso(QStringLiteral("2001-01-01T00:00:00Z")), 0.0);
    // One o'clock at an offset of +01:00 is midnight in UTC, hence 0.
    EXPECT_EQ(SyncCoding::stampFromIso(QStringLiteral("2001-01-01T01:00:00.000+01:00")), 0.0);
    // An unreadable time must be empty and not 0, since 0 is a real moment.
    EXPECT_FALSE(SyncCoding::stampFromIso(QStringLiteral("yesterday")));
    EXPECT_FALSE(SyncCoding::stampFromIso(QString()));

    const QString home = QStringLiteral("/home/ann");
    EXPECT_EQ(SyncPaths::relative(home, home), QStringLiteral("~"));
    EXPECT_EQ(SyncPaths::relative(QStringLiteral("/home/ann/Downloads/"), home), QStringLiteral("~/Downloads"));
    // The path is cleaned before it is compared with the home folder, so "x/.." disappears first.
    EXPECT_EQ(SyncPaths::relative(QStringLiteral("/home/ann/x/../Documents"), home), QStringLiteral("~/Documents"));
    // "/home/anna" begins with the same letters as "/home/ann" but lies outside it. The match has
    // to end at a slash, or this path would be shortened wrongly.
    EXPECT_EQ(SyncPaths::relative(QStringLiteral("/home/anna/Documents"), home), QStringLiteral("/home/anna/Documents"));
    EXPECT_EQ(SyncPaths::expand(QStringLiteral("~"), home), home);
    EXPECT_EQ(SyncPaths::expand(QStringLiteral("~/Documents"), home), QStringLiteral("/home/ann/Documents"));
    EXPECT_EQ(SyncPaths::expand(QStringLiteral("/srv/x"), home), QStringLiteral("/srv/x"));
    // The temporary folder plays the home folder, so the result doesn't depend on the computer
    // that runs the test.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Bills")));
    EXPECT_TRUE(SyncPaths::exists(QStringLiteral("~/Bills"), dir.path()));
    EXPECT_FALSE(SyncPaths::exists(QStringLiteral("~/Nothing"), dir.path()));
}

TEST(SyncPack, ErrorSentences)
{
    // 50000 bytes divided by 1024 is 48.8, and the sentence says 48: the size is rounded down. The
    // paused error has no wording of its own and shows the text it was given.
    const std::pair<SyncError, const char*> cases[] = {
        {SyncError::tooBig(QStringLiteral("rules"), 50000), "rules is too big to sync (48 KB)."},
        {SyncError::conflictAgain(QStringLiteral("macs")), "macs kept changing on another Mac. It will sync next time."},
        {SyncError::notListed(QStringLiteral("x")), "x isn't on the sync list, so it stayed on this Mac."},
        {SyncError::keyNotListed(QStringLiteral("rules"), QStringLiteral("colour")), "colour in rules isn't on the sync list, so nothing was sent."},
        {SyncError::paused(QStringLiteral("Because.")), "Because."},
        {SyncError::conflict(), "This changed on another Mac. Trying again."},
        {SyncError::damaged(), "A synced document was changed or damaged, so it was left out."},
        {SyncError::notConnected(), "Connect Varnok Cofra to keep this on your other Macs."},
    };
    for (const auto& [error, words] : cases)
        EXPECT_EQ(error.description(), QString::fromUtf8(words));
}
