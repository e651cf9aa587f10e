/*
 * Checks the conversions between local data and the two synced documents, "macs" and "rules". Both
 * are bodies of the list kind, whose items are keyed by computer id or rule UUID and carry a
 * value, a stamp, the device that wrote it and a deleted flag. Building takes the previous body
 * along, so that an item gets a new stamp only when its content really changed; reading goes the
 * other way and skips entries it cannot use. The current time and device id are passed in as
 * arguments, which lets whole items be compared exactly.
 */
#include "planning/RuleStore.h"
#include "sync/MacSyncDocs.h"
#include "sync/SyncError.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

const QString me = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
const QString other = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");
const SyncStamp now = 786931200;

// One number fills both counts, so changing `sorted` is a change of content, while changing
// `updated` alone is not.
MacSummary summary(const QString& id, qint64 sorted = 3, SyncStamp updated = now)
{
    MacSummary made;
    made.id = id;
    made.name = QStringLiteral("Desk");
    made.updated = updated;
    made.folders = {QStringLiteral("~/Downloads")};
    made.sortedWeek = sorted;
    made.sortedAll = sorted;
    return made;
}

// Without an id the Rule keeps the one it was constructed with. That is enough where only the JSON
// is looked at, because ruleJSON leaves the id out.
Rule rule(const char* pattern, const char* folder, const char* id = nullptr)
{
    Rule made;
    if (id)
        made.id = QUuid::fromString(QString::fromLatin1(id));
    made.pattern = QString::fromLatin1(pattern);
    made.folder = QString::fromLatin1(folder);
    return made;
}

// A live item is one whose last field, deleted, is false; SyncItem::tombstone makes the opposite.
SyncItem live(const SyncJSON& value, SyncStamp stamp, const QString& device) { return SyncItem {value, stamp, device, false}; }

SyncBody list(std::map<QString, SyncItem> items)
{
    SyncBody body;
    body.kind = SyncBody::Kind::list;
    body.list = std::move(items);
    return body;
}

} // namespace

TEST(MacSyncDocs, MacsKeepsAnUnchangedEntryAndStampsAChangedOne)
{
    // No document yet: one live entry for this computer, stamped now.
    const SyncBody first = MacSyncDocs::macs(std::nullopt, summary(me), now);
    ASSERT_EQ(first.list.size(), 1u);
    EXPECT_EQ(first.list.at(me), live(summary(me).json(), now, me));

    // Only "updated" differs: the stored body comes back as it was.
    SyncBody stored = first;
    stored.list.emplace(other, live(summary(other).json(), now - 50, other));
    // The stored stamp and the stored "updated" text both stay, although the new summary is 100
    // seconds younger. If the time counted as a change, each build would yield a different
    // document even on an idle computer.
    EXPECT_EQ(MacSyncDocs::macs(stored, summary(me, 3, now + 100), now + 100), stored);

    // A new count: a new item stamped now; the other computer's untouched.
    const SyncBody changed = MacSyncDocs::macs(stored, summary(me, 4, now + 100), now + 100);
    EXPECT_EQ(changed.list.at(me).stamp, now + 100);
    EXPECT_EQ(changed.list.at(other), stored.list.at(other));

    // A computer removed elsewhere comes back when it writes its summary.
    stored.list.insert_or_assign(me, SyncItem::tombstone(now + 1, other));
    // The content is the same as in the first entry, so it is the tombstone that forces a new item
    // here; comparing with an earlier live value would leave the computer removed.
    EXPECT_EQ(MacSyncDocs::macs(stored, summary(me), now + 200).list.at(me), live(summary(me).json(), now + 200, me));

    // A body of another kind is dropped.
    SyncBody wrong;
    // A set cannot be carried over into a list, so the result starts afresh and holds just this
    // computer's entry.
    wrong.kind = SyncBody::Kind::set;
    wrong.set[QStringLiteral("x")] = 1;
    const SyncBody fresh = MacSyncDocs::macs(wrong, summary(me), now);
    EXPECT_EQ(fresh.kind, SyncBody::Kind::list);
    EXPECT_EQ(fresh.list.size(), 1u);
}

TEST(MacSyncDocs, OthersLeaveOutThisComputerTombstonesAndNameless)
{
    EXPECT_TRUE(MacSyncDocs::others(std::nullopt, me).empty());
    // The two usable entries share the item stamp `now` and differ in the summary's own "updated":
    // now - 100 for `other`, now + 100 for "c". The map holds `other` before "c", so getting "c"
    // first shows that the order comes from "updated" and not from the key or the item stamp.
    const SyncBody body = list({{me, live(summary(me).json(), now, me)},
        {other, live(summary(other, 1, now - 100).json(), now, other)},
        {QStringLiteral("c"), live(summary(QStringLiteral("c"), 1, now + 100).json(), now, QStringLiteral("c"))},
        {QStringLiteral("gone"), SyncItem::tombstone(now, other)},
        {QStringLiteral("nameless"), live(SyncJSON::Object {{QStringLiteral("folders"), SyncJSON(SyncJSON::Array {})}}, now, other)},
        {QStringLiteral("text"), live(SyncJSON(QStringLiteral("hello")), now, other)}});
    const std::vector<MacSummary> others = MacSyncDocs::others(body, me);
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0].id, QStringLiteral("c"));
    EXPECT_EQ(others[1].id, other);

    // Ten thousand computers are listed, newest first.
    SyncBody many = list({});
    // As text, "10" sorts before "2", so the map's order is not the numeric one. Entry i is
    // updated at now + i, which puts 9999 first and 0 last.
    for (int i = 0; i < 10000; ++i)
        many.list.emplace(QString::number(i), live(summary(QString::number(i), 1, now + i).json(), now, QString::number(i)));
    const std::vector<MacSummary> all = MacSyncDocs::others(many, me);
    ASSERT_EQ(all.size(), 10000u);
    EXPECT_EQ(all.front().id, QStringLiteral("9999"));
    EXPECT_EQ(all.back().id, QStringLiteral("0"));
}

TEST(MacSyncDocs, FoldersTravelHomeRelative)
{
    const QString home = QStringLiteral("/Users/u");
    // Home itself becomes "~", with or without a trailing slash. "/Users/uv/x" begins with the
    // same letters as home but lies outside it, so the match has to end at a path separator.
    // Absolute paths elsewhere are only tidied ("/./" and the last slash go), and relative or "~"
    // folders pass unchanged.
    const std::pair<const char*, const char*> cases[] = {{"/Users/u/Documents/Bills", "~/Documents/Bills"}, {"/Users/u", "~"},
        {"/Users/u/", "~"}, {"Invoices", "Invoices"}, {"~/Bills", "~/Bills"}, {"/Volumes/Work/./Bills/", "/Volumes/Work/Bills"},
        {"/Users/uv/x", "/Users/uv/x"}};
    for (const auto& [folder, travels] : cases)
        EXPECT_EQ(MacSyncDocs::ruleJSON(rule("x", folder), home).object()->at(QStringLiteral("folder")), SyncJSON(QString::fromLatin1(travels)))
            << folder;
    // The id is absent from the value because the item's key already holds it.
    EXPECT_EQ(MacSyncDocs::ruleJSON(rule("invoice", "Invoices"), home).keys(), (QStringList {"enabled", "folder", "pattern"}));
}

// Built over the shadow: an unchanged rule keeps its stamp, an edited one is
// stamped now, an empty one is left out, a vanished one becomes a tombstone,
// an old tombstone stays. Keys are upper-case UUID text.
TEST(MacSyncDocs, RulesBuiltOverTheShadow)
{
    const Rule kept = rule("invoice", "Invoices", "{11111111-aaaa-4bbb-8ccc-000000000001}");
    Rule edited = rule("*.dmg", "Installers", "{11111111-aaaa-4bbb-8ccc-000000000002}");
    const Rule empty = rule("", "", "{11111111-aaaa-4bbb-8ccc-000000000003}");
    const QString keptKey = QStringLiteral("11111111-AAAA-4BBB-8CCC-000000000001");
    const QString editedKey = QStringLiteral("11111111-AAAA-4BBB-8CCC-000000000002");
    const QString goneKey = QStringLiteral("11111111-AAAA-4BBB-8CCC-000000000009");
    const QString deadKey = QStringLiteral("11111111-AAAA-4BBB-8CCC-000000000008");
    // The shadow is the last known document, with its live items stamped 100 by the other
    // computer. Any stamp of `now` or device of `me` in the result therefore marks an item that
    // was rebuilt.
    const SyncBody shadow = list({{keptKey, live(MacSyncDocs::ruleJSON(kept), 100, other)},
        {editedKey, live(MacSyncDocs::ruleJSON(edited), 100, other)},
        {goneKey, live(MacSyncDocs::ruleJSON(rule("old", "Old")), 100, other)},
        {deadKey, SyncItem::tombstone(50, other)}});
    // Has to come after the shadow is made; otherwise the shadow would hold the disabled rule too
    // and there would be no edit to detect.
    edited.isEnabled = false;

    const SyncBody built = MacSyncDocs::rules({kept, edited, empty}, shadow, me, now);
    // Kept, edited, gone and dead make four. The empty rule was never in the shadow, so it leaves
    // no tombstone either.
    EXPECT_EQ(built.list.size(), 4u);
    EXPECT_EQ(built.list.at(keptKey), shadow.list.at(keptKey));
    EXPECT_EQ(built.list.at(editedKey), live(MacSyncDocs::ruleJSON(edited), now, me));
    EXPECT_EQ(built.list.at(goneKey), SyncItem::tombstone(now, me));
    EXPECT_EQ(built.list.at(deadKey), shadow.list.at(deadKey));

    // After a read that was not whole, the rules it lost are kept, not removed.
    const SyncBody partial = MacSyncDocs::rules({kept}, shadow, me, now, false);
    // The last argument says whether the read was whole. With false, a rule missing from the list
    // is no proof of deletion: edited and gone are both missing here, and both keep their live
    // items with stamp 100.
    EXPECT_EQ(partial.list.at(editedKey), shadow.list.at(editedKey));
    EXPECT_EQ(partial.list.at(goneKey), shadow.list.at(goneKey));
    EXPECT_EQ(partial.list.at(deadKey), shadow.list.at(deadKey));
}

TEST(MacSyncDocs, RulesFromAMergedDocument)
{
    const Rule a = rule("a", "A", "{22222222-0000-4000-8000-00000000000a}");
    const Rule b = rule("b", "B", "{22222222-0000-4000-8000-00000000000b}");
    const Rule c = rule("c", "C", "{22222222-0000-4000-8000-00000000000c}");
    const QString newEarly = QStringLiteral("22222222-0000-4000-8000-0000000000E1");
    const QString newLateA = QStringLiteral("22222222-0000-4000-8000-0000000000E2");
    const QString newLateB = QStringLiteral("22222222-0000-4000-8000-0000000000E3");
    // Lacks a pattern and has text where a boolean belongs. It still becomes a rule, with an empty
    // pattern and enabled as the default.
    const SyncJSON bare = SyncJSON::Object {{QStringLiteral("folder"), SyncJSON(QStringLiteral("~/Bare"))},
        {QStringLiteral("enabled"), SyncJSON(QStringLiteral("no"))}};
    // Covers each outcome for a local rule: a is changed, c is deleted, and b is not mentioned and
    // so stays. The last three entries are unusable: a key that is no UUID, a key in braces, and a
    // value that is no object. Their stamp of 1 would put them ahead of "early" if they were let
    // in.
    const SyncBody merged = list({{MacSyncDocs::ruleKey(a.id), live(MacSyncDocs::ruleJSON(rule("a2", "A2")), 5, other)},
        {MacSyncDocs::ruleKey(c.id), SyncItem::tombstone(5, other)},
        {newLateB, live(MacSyncDocs::ruleJSON(rule("late b", "L")), 30, other)},
        {newLateA, live(bare, 30, other)},
        {newEarly, live(MacSyncDocs::ruleJSON(rule("early", "E")), 10, other)},
        {QStringLiteral("not-a-uuid"), live(MacSyncDocs::ruleJSON(rule("bad", "Bad")), 1, other)},
        {QStringLiteral("{22222222-0000-4000-8000-0000000000E4}"), live(MacSyncDocs::ruleJSON(rule("braced", "X")), 1, other)},
        {QStringLiteral("22222222-0000-4000-8000-0000000000E5"), live(SyncJSON(QStringLiteral("text")), 1, other)}});

    const std::vector<Rule> result = MacSyncDocs::rules(merged, {a, b, c});
    QStringList patterns;
    for (const Rule& r : result)
        patterns << r.pattern;
    // Local rules keep their places, then new ones follow by stamp: "early" at 10, then the two at
    // 30, where the tie goes by key, E2 before E3.
    EXPECT_EQ(patterns, (QStringList {"a2", "b", "early", "", "late b"}));
    EXPECT_EQ(result[0].id, a.id);
    EXPECT_EQ(result[3].folder, QStringLiteral("~/Bare"));
    EXPECT_TRUE(result[3].isEnabled);
    EXPECT_EQ(MacSyncDocs::ruleKey(result[2].id), newEarly);

    // Hides the device id of the same name for the rest of this test. A body that is no list says
    // nothing about rules, so the local ones come back whole, not emptied.
    SyncBody other;
    other.kind = SyncBody::Kind::counters;
    EXPECT_EQ(MacSyncDocs::rules(other, {a, b}), (std::vector<Rule> {a, b}));
}

// A synced folder becomes a path only through the rule store's gate, as a
// typed one does: nothing it names escapes the tidied folder unless it is
// absolute, and control characters never reach the file system.
TEST(MacSyncDocs, HostileFoldersGoThroughTheGate)
{
    const QString root = QStringLiteral("/home/u/Downloads");
    const QString key = QStringLiteral("33333333-0000-4000-8000-000000000001");
    const QString longFolder = QString(10240, QLatin1Char('x'));
    for (const QString& folder : {QStringLiteral("../../x"), QStringLiteral("/etc"), longFolder, QStringLiteral("In\nvo\x01ices"),
             QStringLiteral("~/../../etc")}) {
        // The value is replaced by hand because ruleJSON tidies paths; this way the folder arrives
        // exactly as another computer could have sent it.
        const SyncBody body = list({{key, live(MacSyncDocs::ruleJSON(rule("x", "x")), 1, other)}});
        SyncBody hostile = body;
        hostile.list.at(key).value = SyncJSON::Object {{QStringLiteral("pattern"), SyncJSON(QStringLiteral("x"))},
            {QStringLiteral("folder"), SyncJSON(folder)}};
        const std::vector<Rule> rules = MacSyncDocs::rules(hostile, {});
        ASSERT_EQ(rules.size(), 1u);
        // Reading the document does not alter the folder, so code that needs a path has to go
        // through RuleStore::destination and must not use Rule::folder directly.
        EXPECT_EQ(rules[0].folder, folder);
        const QString destination = RuleStore::destination(rules[0].folder, root);
        EXPECT_FALSE(destination.contains(QLatin1Char('\n')) || destination.contains(QChar(1)));
        EXPECT_FALSE(destination.contains(QStringLiteral("/../")));
        // Absolute and "~" folders may point outside the root, so only the others must land
        // beneath it; "../../x" is the telling case. The slash added to root rules out a sibling
        // such as "/home/u/Downloads2".
        if (!folder.startsWith(QLatin1Char('/')) && !folder.startsWith(QLatin1Char('~'))) {
            EXPECT_TRUE(destination.startsWith(root + QLatin1Char('/'))) << destination.toStdString();
        }
    }
}

// The whitelist lets every summary and rule this program writes go, and
// nothing else.
TEST(MacSyncDocs, WhitelistTakesBothDocuments)
{
    const SyncWhitelist& whitelist = MacSyncDocs::whitelist();
    EXPECT_EQ(whitelist.space, QStringLiteral("tresk"));
    // Unset optional fields are left out of the JSON, so they are filled in here to put all nine
    // keys before the whitelist.
    MacSummary full = summary(me);
    full.total = 10;
    full.used = 5;
    full.lastSort = now;
    full.segments.push_back(StorageSegment {"a", "Apps", 1, std::nullopt, 1, false, std::nullopt});
    EXPECT_NO_THROW(whitelist.check(QStringLiteral("macs"), MacSyncDocs::macs(std::nullopt, full, now)));
    EXPECT_NO_THROW(whitelist.check(QStringLiteral("rules"), MacSyncDocs::rules({rule("invoice", "/home/u/Bills")}, std::nullopt, me, now)));
    // "name" is an allowed key, so it is the added one that makes the check throw. The second call
    // uses a document name that is neither "macs" nor "rules".
    SyncBody extra = list({{me, live(SyncJSON::Object {{QStringLiteral("name"), SyncJSON(QStringLiteral("x"))},
                                          {QStringLiteral("secret"), SyncJSON(1)}}, now, me)}});
    EXPECT_THROW(whitelist.check(QStringLiteral("macs"), extra), SyncError);
    EXPECT_THROW(whitelist.check(QStringLiteral("photos"), extra), SyncError);
}
