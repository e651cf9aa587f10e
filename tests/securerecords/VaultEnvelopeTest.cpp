/*
 * Feeds well-formed and malformed JSON to the value types built from it and checks what each makes
 * of a bad field. VaultEntry and VaultUsage put a default in place of an unusable optional field
 * and hold numbers that are too large at the end of the range, while VaultPerson refuses the whole
 * object. The other tests cover values worked out from such data: safety words, storage fractions
 * and the line that tells where a file came from. Each test builds its own input, so their order
 * doesn't matter.
 */
#include "securerecords/SafetyWords.h"
#include "securerecords/VaultEntry.h"
#include "securerecords/VaultPerson.h"
#include "securerecords/VaultUsage.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// The time handed to fromItem() as a fallback. Being fixed, it can be told apart from a time that
// was read from the item.
const QDateTime openedAt = QDateTime::fromString(QStringLiteral("2026-03-04T10:00:00.000Z"), Qt::ISODateWithMs);

// The id and e-mail are always good here, so a refusal must come from one of the two keys.
json personJson(const std::string& agree, const std::string& sign)
{
    return {{"id", "p1"}, {"email", "a@b.c"}, {"publicKeys", {{"agree", agree}, {"sign", sign}}}};
}

std::string base64Of(const QByteArray& bytes)
{
    return bytes.toBase64().toStdString();
}

} // namespace

TEST(VaultEntry, ItemKeysOfAnotherFormTakeTheirDefaults)
{
    const VaultRecord file = VaultRecord::make(VaultRecord::Kind::file, QStringLiteral("f"));
    const QByteArray key(32, 'k');
    // With the id alone given, every other value checked below is a default. The id goes in as
    // capitals and comes out in lower case, the way QUuid writes it.
    const auto bare = VaultEntry::fromItem({{"id", "6F1C2A44-93B5-4D8E-A3C1-0B7E5F2D9A18"}}, file, key, openedAt);
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->id.toString(QUuid::WithoutBraces), QStringLiteral("6f1c2a44-93b5-4d8e-a3c1-0b7e5f2d9a18"));
    EXPECT_EQ(bare->space, QStringLiteral("cofra"));
    EXPECT_EQ(bare->from, QStringLiteral("cofra"));
    EXPECT_EQ(bare->size, 0);
    EXPECT_EQ(bare->version, 1);
    EXPECT_EQ(bare->created, openedAt);
    EXPECT_EQ(bare->updated, openedAt);
    EXPECT_FALSE(bare->trashed.has_value());
    EXPECT_FALSE(bare->sharedBy.has_value());
    EXPECT_EQ(bare->key, key);
    EXPECT_TRUE(bare->isFile());
    EXPECT_FALSE(VaultEntry::fromItem({{"id", "x"}}, VaultRecord::make(VaultRecord::Kind::appData, {}), key, openedAt)
                     .has_value());
    // The id has no default: without one there is no entry, whatever else the item holds.
    EXPECT_FALSE(VaultEntry::fromItem({{"space", "s"}}, file, key, openedAt).has_value());

    // Good, oversized and unreadable values are mixed on purpose: "updated" falls back to openedAt
    // while the fields around it keep what was sent.
    const json full = {{"id", "6f1c2a44-93b5-4d8e-a3c1-0b7e5f2d9a18"}, {"space", "work"}, {"from", "tresk"},
                       {"size", 1e30}, {"version", 7}, {"created", "2025-01-02T03:04:05.678Z"},
                       {"updated", "not a time"}, {"trashed", "2025-02-01T00:00:00.000Z"}};
    const auto entry = VaultEntry::fromItem(full, file, key, openedAt);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->space, QStringLiteral("work"));
    EXPECT_EQ(entry->from, QStringLiteral("tresk"));
    EXPECT_EQ(entry->size, std::numeric_limits<qint64>::max()) << "held at the end of the range";
    EXPECT_EQ(entry->version, 7);
    // 03:04:05.678 on 2 January 2025 in UTC, as milliseconds since 1970: the fraction of the
    // second is kept and the Z is honoured.
    EXPECT_EQ(entry->created.toMSecsSinceEpoch(), 1735787045678);
    EXPECT_EQ(entry->updated, openedAt);
    EXPECT_TRUE(entry->trashed.has_value());

    // Two outcomes for an odd version: a fraction or text gives the default of 1, whereas -1e300,
    // a whole number that is merely too small, is held at the lowest qint64. A "trashed" that is
    // no text counts as not trashed.
    const struct {
        const char* what;
        json item;
        qint64 version;
        bool trashed;
    } cases[] = {
        {"trashed as a number", {{"id", "6f1c2a44-93b5-4d8e-a3c1-0b7e5f2d9a18"}, {"trashed", 5}}, 1, false},
        {"a version with a fraction", {{"id", "6f1c2a44-93b5-4d8e-a3c1-0b7e5f2d9a18"}, {"version", 2.5}}, 1, false},
        {"a version past the range", {{"id", "6f1c2a44-93b5-4d8e-a3c1-0b7e5f2d9a18"}, {"version", -1e300}},
         std::numeric_limits<qint64>::min(), false},
        {"a version as text", {{"id", "6f1c2a44-93b5-4d8e-a3c1-0b7e5f2d9a18"}, {"version", "3"}}, 1, false},
    };
    for (const auto& c : cases) {
        const auto one = VaultEntry::fromItem(c.item, file, key, openedAt);
        ASSERT_TRUE(one.has_value()) << c.what;
        EXPECT_EQ(one->version, c.version) << c.what;
        EXPECT_EQ(one->trashed.has_value(), c.trashed) << c.what;
    }
}

TEST(VaultPerson, NeedsEveryKeyInItsForm)
{
    // Different fill bytes for the two keys, so that mixing them up would show.
    const QByteArray agree(32, 'a');
    const QByteArray sign(32, 's');
    const json good = personJson(base64Of(agree), base64Of(sign));
    const auto person = VaultPerson::fromJson(&good);
    ASSERT_TRUE(person.has_value());
    EXPECT_EQ(person->agree, agree);
    EXPECT_EQ(person->sign, sign);

    std::string broken = base64Of(agree);
    // A lenient decoder would skip the line break and still produce the right 32 bytes, so this
    // row passes only if decoding is strict.
    broken.insert(20, "\n");
    // In order: a key one byte short, the line break, a key one byte too long, no base64, an id
    // that is a number, no e-mail, keys that are no object, and an array in place of the person.
    const json cases[] = {
        personJson(base64Of(agree.left(31)), base64Of(sign)),
        personJson(broken, base64Of(sign)),
        personJson(base64Of(agree), base64Of(sign + "x")),
        personJson(base64Of(agree), "***"),
        {{"id", 1}, {"email", "a@b.c"}, {"publicKeys", good["publicKeys"]}},
        {{"id", "p1"}, {"publicKeys", good["publicKeys"]}},
        {{"id", "p1"}, {"email", "a@b.c"}, {"publicKeys", "keys"}},
        json::array(),
    };
    for (const json& c : cases)
        EXPECT_FALSE(VaultPerson::fromJson(&c).has_value()) << c.dump();
    // A null pointer is refused like any malformed value.
    EXPECT_FALSE(VaultPerson::fromJson(nullptr).has_value());

    // Equality ignores the e-mail and the signing key: `same` differs in both and still matches. A
    // different agree key is enough to tell two people apart, even with all else equal.
    const VaultPerson same{QStringLiteral("p1"), QStringLiteral("other@b.c"), agree, QByteArray(32, 'z')};
    const VaultPerson otherKey{QStringLiteral("p1"), QStringLiteral("a@b.c"), QByteArray(32, 'b'), sign};
    EXPECT_EQ(*person, same);
    EXPECT_FALSE(*person == otherKey);
}

TEST(VaultPerson, SafetyWordsAreFourOfTwoHundredFiftySixDistinctWords)
{
    const QStringList& list = SafetyWords::list();
    ASSERT_EQ(list.size(), 256);
    // A repeated word would let different keys show the same words more often, so the set must be
    // as large as the list.
    EXPECT_EQ(QSet<QString>(list.begin(), list.end()).size(), 256);
    const QRegularExpression shape(QStringLiteral("^[a-z]{3,9}$"));
    for (const QString& word : list)
        EXPECT_TRUE(shape.match(word).hasMatch()) << word.toStdString();

    const VaultPerson person{QStringLiteral("p"), QStringLiteral("e"), QByteArray(32, 'a'), QByteArray(32, 's')};
    // The agree key goes in first and the sign key second, as the comparison with
    // SafetyWords::words() shows.
    const QStringList words = person.safetyWords();
    ASSERT_EQ(words.size(), 4);
    EXPECT_EQ(words, SafetyWords::words(person.agree, person.sign));
    EXPECT_NE(words, SafetyWords::words(person.sign, person.agree)) << "the order of the keys counts";
    for (const QString& word : words)
        EXPECT_TRUE(list.contains(word));
}

TEST(VaultUsage, EveryFigureHasADefaultAndStaysInRange)
{
    const VaultUsage empty = VaultUsage::fromJson(json::object());
    EXPECT_EQ(empty.plan, QStringLiteral("free"));
    EXPECT_EQ(empty.planName, QStringLiteral("Varnok Cofra Free"));
    EXPECT_EQ(empty.quota, 0);
    EXPECT_EQ(empty.records + empty.files + empty.trashed + empty.macTrash, 0);
    EXPECT_TRUE(empty.byApp.isEmpty());
    EXPECT_EQ(empty.macTrashDays, 90);
    EXPECT_FALSE(empty.macTrashUnlimited);
    // A quota of 0 gives a fraction of 0 instead of a division by zero.
    EXPECT_EQ(empty.fraction(), 0);
    EXPECT_EQ(empty.free(), 0);
    EXPECT_EQ(empty, VaultUsage::make(0, 0));

    // Fractions are treated in two ways: the quota of 2.5 is cut to 2, but 2.5 records fall back
    // to 0, while 3.0 files count as 3. Negative counts are kept. The trash bytes are the largest
    // unsigned 64-bit number and must end at the qint64 maximum, not wrap round to -1.
    const VaultUsage mixed = VaultUsage::fromJson(json::parse(
        R"({"plan":"plus","quota":2.5,"used":1e300,"records":2.5,"files":3.0,"trashed":-4,
            "byApp":{"tresk":1,"cofra":"2"},"macTrash":{"bytes":18446744073709551615,"unlimited":true,"days":30}})"));
    EXPECT_EQ(mixed.plan, QStringLiteral("plus"));
    EXPECT_EQ(mixed.quota, 2);
    EXPECT_EQ(mixed.used, std::numeric_limits<qint64>::max());
    EXPECT_EQ(mixed.records, 0);
    EXPECT_EQ(mixed.files, 3);
    EXPECT_EQ(mixed.trashed, -4);
    EXPECT_TRUE(mixed.byApp.isEmpty()) << "one value that is no number spoils the map";
    EXPECT_EQ(mixed.macTrash, std::numeric_limits<qint64>::max());
    EXPECT_TRUE(mixed.macTrashUnlimited);
    EXPECT_EQ(mixed.macTrashDays, 30);
    // Values in the map are cut, not rounded: 2.9 becomes 2.
    EXPECT_EQ(VaultUsage::fromJson(json::parse(R"({"byApp":{"tresk":1,"cofra":2.9}})")).byApp,
              (QMap<QString, qint64>{{QStringLiteral("tresk"), 1}, {QStringLiteral("cofra"), 2}}));
    // When macTrash is no object, its figures take their defaults, as if it were absent.
    EXPECT_EQ(VaultUsage::fromJson(json::parse(R"({"macTrash":5})")).macTrashDays, 90);

    // Use can exceed the quota: 250 of 100 would be 2.5 with -150 left, and is reported as 1.0
    // with 0 left.
    EXPECT_EQ(VaultUsage::make(100, 250).fraction(), 1.0);
    EXPECT_EQ(VaultUsage::make(100, 250).free(), 0);
    EXPECT_EQ(VaultUsage::make(100, 25).fraction(), 0.25);
    EXPECT_EQ(VaultUsage::make(100, 25).free(), 75);
    // Subtracting the lowest qint64 from the highest would overflow, which is undefined for signed
    // numbers, so the result has to be held at the maximum.
    EXPECT_EQ(VaultUsage::make(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()).free(),
              std::numeric_limits<qint64>::max());
}

TEST(VaultSavedFrom, ShortNamesAndTheOriginLine)
{
    // Release channels such as Beta and Canary share the short name of their browser. The match is
    // case-sensitive, and a name that isn't known, or is empty, comes back unchanged.
    const struct {
        const char* app;
        const char* name;
    } names[] = {
        {"Google Chrome", "Chrome"}, {"Google Chrome Beta", "Chrome"}, {"Google Chrome Canary", "Chrome"},
        {"Chromium", "Chrome"},      {"Brave Browser", "Brave"},       {"Microsoft Edge", "Edge"},
        {"google chrome", "google chrome"}, {"Safari", "Safari"},      {"", ""},
    };
    // The extra parentheses are needed because the preprocessor would otherwise take the commas
    // within the braces as separators between macro arguments.
    for (const auto& n : names)
        EXPECT_EQ((VaultSavedFrom{QString::fromLatin1(n.app), {}, {}}.appName()), QString::fromLatin1(n.name)) << n.app;

    // Noon in the local time zone, where the line writes its date.
    const VaultSavedFrom from{QStringLiteral("Chromium"), QStringLiteral("example.com"),
                              VaultTime::fromDateTime(QDateTime(QDate(2025, 3, 4), QTime(12, 0)))};
    // The locale is passed in, so the text doesn't depend on the machine's settings. The app
    // appears under its short name, Chromium as Chrome, and the two styles differ only in how the
    // month is written.
    EXPECT_EQ(from.line(Unicode::DateStyle::medium, QStringLiteral("en_GB")),
              QStringLiteral("Saved from Chrome \u00b7 example.com \u00b7 4 Mar 2025"));
    EXPECT_EQ(from.line(Unicode::DateStyle::longStyle, QStringLiteral("en_GB")),
              QStringLiteral("Saved from Chrome \u00b7 example.com \u00b7 4 March 2025"));
}
