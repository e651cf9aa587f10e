/*
 * Checks how a VaultRecord is built, written as JSON and read back. Records made with make, and
 * one filled in by hand in everyPart, go through toJson and fromJson and must come out equal. A
 * second reading by nlohmann's parser lets a test look at single keys without leaning on fromJson.
 * Refused input is covered by a table of small JSON texts. The tests share no state, so they can
 * run in any order.
 */
#include "securerecords/VaultRecord.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Parses the written text with nlohmann rather than fromJson, so a mistake made alike in writing
// and reading still shows. The parser throws on malformed JSON, which fails the test.
nlohmann::json recordJson(const VaultRecord& record)
{
    return nlohmann::json::parse(record.toJson().toStdString());
}

// A record of every part, to show nothing is lost between writing and reading.
VaultRecord everyPart()
{
    // The title holds quotes, which JSON must escape, a slash, which it may escape, and a
    // character outside ASCII.
    VaultRecord record = VaultRecord::make(VaultRecord::Kind::login, QStringLiteral("Bank \"login\" / ☃"));
    record.notes = QStringLiteral("نص عربي");
    // The largest qint64 is 9223372036854775807. A double cannot hold it exactly, so a size that
    // passed through floating point on the way would come back changed.
    record.file = VaultRecord::FileInfo{QStringLiteral("a.pdf"), std::numeric_limits<qint64>::max()};
    record.history = QList<VaultRecord::Past>{{QStringLiteral("old"), VaultTime{12.345678901234}}};
    record.place = VaultRecord::Place::office;
    record.templateName = QStringLiteral("t");
    record.project = QString();
    // False is a set value here, not an absent one: an unset flag writes no key, while false
    // writes one and must be read back as false.
    record.favourite = false;
    record.family = true;
    record.travelSafe = false;
    // The missing middle part must leave its key out. The round-trip test looks for the word null
    // in the written text and fails if it finds it.
    record.trash = VaultRecord::TrashInfo{QStringLiteral("x.txt"), std::nullopt, VaultTime{-3.5}, true, QStringLiteral("ab")};
    record.savedFrom = VaultSavedFrom{QStringLiteral("Safari"), QStringLiteral("example.com"), VaultTime{0}};
    record.statements = VaultRecord::StatementUse{QStringLiteral("Bank")};
    // The length 4 is needed because the first byte is zero: without it QByteArray would stop
    // there and be empty. The bytes fe and ff are not valid UTF-8, so the body survives only if it
    // is encoded as text. 1e9 + 0.25 is exact in binary, so equality is fair.
    record.sync = VaultRecord::SyncPayload{QStringLiteral("rules"), QStringLiteral("dev"), VaultTime{1e9 + 0.25}, false,
                                           QByteArray("\x00\x01\xfe\xff", 4)};
    return record;
}

} // namespace

TEST(VaultRecord, NewRecordsStartWithTheirKindsFields)
{
    const VaultRecord login = VaultRecord::make(VaultRecord::Kind::login, QStringLiteral("Mail"));
    // The lists are compared in order, and of the three starter fields only Password carries the
    // secret flag.
    EXPECT_EQ(login.fields, (QList<VaultRecord::Field>{{QStringLiteral("Website"), {}, false},
                                                       {QStringLiteral("Username"), {}, false},
                                                       {QStringLiteral("Password"), {}, true}}));
    // An empty list given on purpose is kept as it is; only leaving the argument out brings in the
    // starter fields.
    EXPECT_TRUE(VaultRecord::make(VaultRecord::Kind::login, QStringLiteral("Mail"), QList<VaultRecord::Field>{}).fields.isEmpty());
    for (const auto kind : {VaultRecord::Kind::note, VaultRecord::Kind::file, VaultRecord::Kind::appData})
        EXPECT_TRUE(VaultRecord::starterFields(kind).isEmpty());
    // Some starter fields come with a value already filled in, so a new identity or Wi-Fi record
    // is not wholly blank.
    EXPECT_EQ(VaultRecord::make(VaultRecord::Kind::identity, {}).value(QStringLiteral("Type")), QStringLiteral("Passport"));
    EXPECT_EQ(VaultRecord::make(VaultRecord::Kind::wifi, {}).value(QStringLiteral("Security")), QStringLiteral("WPA2/WPA3"));

    EXPECT_EQ(login.value(QStringLiteral("password")), std::nullopt) << "labels match exactly";
    // Labels need not be unique. With two fields called PIN, value gives the first, so the order
    // of fields carries meaning.
    VaultRecord pins = VaultRecord::make(VaultRecord::Kind::note, {},
                                         QList<VaultRecord::Field>{{QStringLiteral("PIN"), QStringLiteral("1")},
                                                                   {QStringLiteral("PIN"), QStringLiteral("2")}});
    EXPECT_EQ(pins.value(QStringLiteral("PIN")), QStringLiteral("1"));

    // The two counts differ by one because appData is left out of the visible kinds. A new kind
    // changes these numbers.
    EXPECT_EQ(VaultRecord::allKinds().size(), 14);
    EXPECT_EQ(VaultRecord::visibleKinds().size(), 13);
    EXPECT_FALSE(VaultRecord::visibleKinds().contains(VaultRecord::Kind::appData));
    EXPECT_EQ(VaultRecord::plural(VaultRecord::Kind::login), QStringLiteral("Passwords"));
    EXPECT_EQ(VaultRecord::plural(VaultRecord::Kind::code), QStringLiteral("PINs and codes"));
    EXPECT_EQ(VaultRecord::plural(VaultRecord::Kind::wifi), QStringLiteral("Wi-Fi"));
    // Going through allKinds means a kind listed there but missing from either conversion fails
    // here.
    for (const auto kind : VaultRecord::allKinds())
        EXPECT_EQ(VaultRecord::kindFromRaw(VaultRecord::rawValue(kind)), kind);
}

TEST(VaultRecord, WritesWhatIsPresentAndReadsItBack)
{
    const VaultRecord file = VaultRecord::make(VaultRecord::Kind::file, QStringLiteral("Scan"), QList<VaultRecord::Field>{},
                                               {}, VaultRecord::FileInfo{QStringLiteral("scan.pdf"), 5242880});
    const nlohmann::json fileJson = recordJson(file);
    // Parsed objects are compared, so the order of keys is free, but an extra key for an unset
    // part would break equality.
    EXPECT_EQ(fileJson, nlohmann::json::parse(R"({"kind":"file","title":"Scan","fields":[],"notes":"",)"
                                              R"("file":{"name":"scan.pdf","size":5242880}})"))
        << "exactly five keys";

    VaultRecord favourite = file;
    favourite.favourite = false;
    EXPECT_EQ(recordJson(favourite)["favourite"], false);
    EXPECT_FALSE(recordJson(file).contains("favourite"));

    VaultRecord tombstone = VaultRecord::make(VaultRecord::Kind::appData, QStringLiteral("rules"));
    // A deleted entry has no content, yet its body key is still written, as an empty string.
    tombstone.sync = VaultRecord::SyncPayload{QStringLiteral("rules"), QStringLiteral("dev"), VaultTime{1}, true, {}};
    EXPECT_EQ(recordJson(tombstone)["sync"]["deleted"], true);
    EXPECT_EQ(recordJson(tombstone)["sync"]["body"], "");

    for (const VaultRecord& record : {file, favourite, tombstone, everyPart()}) {
        const QByteArray written = record.toJson();
        EXPECT_FALSE(written.contains('\n'));
        // This searches the raw text, so no record in the list may hold the word null in its own
        // title, notes or values.
        EXPECT_FALSE(written.contains("null"));
        EXPECT_EQ(VaultRecord::fromJson(written), record) << written.constData();
    }
}

TEST(VaultRecord, ReadingFailsWholeOnAnyPartOfAnotherForm)
{
    // The base lacks only a kind, which each case adds. Some cases below replace a part of this
    // exact text; if it were worded otherwise, the replacement would find nothing and the case
    // would read as a plain note.
    const std::string base = R"("title":"t","fields":[],"notes":"")";
    const auto with = [&](const std::string& more) { return QByteArray::fromStdString("{" + base + "," + more + "}"); };
    // Limits are tried from both sides where it matters: 9223372036854775807 fits a signed 64-bit
    // size and 9223372036854775808, one more, does not. 1e400 is beyond the largest double, about
    // 1.8e308. The deep case puts 100 lists inside the object under an unknown key, so being
    // ignorable does not excuse its depth.
    const struct {
        const char* what;
        QByteArray json;
        bool reads;
    } cases[] = {
        {"a plain note", with(R"("kind":"note")"), true},
        {"unknown keys at every level", with(R"("kind":"file","x":1,"file":{"name":"a","size":1,"y":[]})"), true},
        {"no history", with(R"("kind":"note","favourite":true)"), true},
        {"null favourite reads as absent", with(R"("kind":"note","favourite":null)"), true},
        {"a time with a fraction", with(R"("kind":"note","savedFrom":{"app":"a","site":"s","at":1.5e3})"), true},
        {"the largest size", with(R"("kind":"file","file":{"name":"a","size":9223372036854775807})"), true},
        {"a kind in another case", with(R"("kind":"Login")"), false},
        {"a kind's display name", with(R"("kind":"Password")"), false},
        {"a place that is no place", with(R"("kind":"note","place":"Home")"), false},
        {"no notes", R"({"kind":"note","title":"t","fields":[]})", false},
        {"null notes", with(R"("kind":"note")").replace("\"notes\":\"\"", "\"notes\":null"), false},
        {"a size with a fraction", with(R"("kind":"file","file":{"name":"a","size":12.5})"), false},
        {"a size past 64 bits", with(R"("kind":"file","file":{"name":"a","size":9223372036854775808})"), false},
        {"a time past any number", with(R"("kind":"note","savedFrom":{"app":"a","site":"s","at":1e400})"), false},
        {"a time as ISO text", with(R"("kind":"note","history":[{"value":"v","changed":"2024-01-01T00:00:00Z"}])"), false},
        {"null for a required nested key", with(R"("kind":"note","trash":{"originalName":null,"trashedAt":0,"isFolder":false,"sha256":""})"), false},
        {"invalid Base64 in the body", with(R"("kind":"appData","sync":{"doc":"d","device":"v","stamp":0,"deleted":false,"body":"a b="})"), false},
        {"a flag as a number", with(R"("kind":"note","family":1)"), false},
        {"a field without its secret flag", with(R"("kind":"note")").replace("\"fields\":[]", "\"fields\":[{\"label\":\"a\",\"value\":\"b\"}]"), false},
        {"fields that are no list", with(R"("kind":"note")").replace("\"fields\":[]", "\"fields\":{}"), false},
        {"not JSON", "{\"kind\":", false},
        {"a list", "[]", false},
        {"nested deeper than any stored file", with(R"("kind":"note","x":)" + std::string(100, '[') + std::string(100, ']')), false},
    };
    // The result only tells whether the text was read, not why it was refused. A new failing case
    // should therefore differ from a readable one in a single point.
    for (const auto& c : cases)
        EXPECT_EQ(VaultRecord::fromJson(c.json).has_value(), c.reads) << c.what;
}
