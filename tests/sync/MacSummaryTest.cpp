/*
 * Pins down how one computer's summary is read from another computer's JSON, written back, worded
 * as a line of text and built from this computer's own moves and sizes. Received text passes
 * through the parsing helpers into an optional summary, while local data passes through tidiesOf
 * into a Local and from there into here(). Stamps are seconds that become dates by adding
 * SyncCoding::referenceOffset, and the ones used here are fixed, so the counts checked do not
 * depend on the clock. The language is set through L and not per summary, so the test that
 * switches it does so through a guard.
 */
#include "core/L.h"
#include "moves/Batch.h"
#include "sync/MacSummary.h"
#include "sync/SyncCoding.h"

#include <gtest/gtest.h>

namespace {

// The text has to be valid JSON that SyncJSON can hold: parse throws on malformed text, and the
// optional is dereferenced without a check.
SyncJSON parsed(const char* text) { return *SyncJSON::fromJson(nlohmann::json::parse(text)); }

// The id is handed in beside the JSON, so a summary read here is "b" whatever the text says.
std::optional<MacSummary> received(const char* text) { return MacSummary::fromJson(QStringLiteral("b"), parsed(text)); }

// A batch of `moved` finished moves, dated `date`.
Batch batch(const QDateTime& date, int moved, const QString& root = QStringLiteral("/home/u/Downloads"))
{
    Batch made;
    made.date = date;
    made.root = root;
    for (int i = 0; i < moved; ++i) {
        Batch::Move move;
        move.from = root + QStringLiteral("/f%1").arg(i);
        move.to = root + QStringLiteral("/Sorted/f%1").arg(i);
        move.done = true;
        made.moves.push_back(move);
    }
    return made;
}

// Moves the stamp to the Unix epoch, then to milliseconds. The cast drops anything finer than a
// millisecond, so a stamp that went through a date is best compared with a tolerance.
QDateTime dateOf(SyncStamp stamp) { return QDateTime::fromMSecsSinceEpoch(qint64((stamp + SyncCoding::referenceOffset) * 1000), Qt::UTC); }

// The destructor sets English, not the language that was set before, so guards must not be nested
// in the hope of getting an outer Arabic back.
struct LanguageGuard {
    explicit LanguageGuard(bool arabic) { L::fixLanguageForRun(arabic); }
    ~LanguageGuard() { L::fixLanguageForRun(false); }
};

} // namespace

// What another computer sends is read field by field: a missing or mistyped
// field takes its default, a nameless summary is dropped, and no number,
// however large or negative, breaks a size or a count.
TEST(MacSummary, ReadsWhatAnotherComputerSent)
{
    // A missing, an empty and a non-string name all count as nameless, and an array at the top
    // level has no fields to read.
    EXPECT_FALSE(received(R"({"folders":[]})"));
    EXPECT_FALSE(received(R"({"name":""})"));
    EXPECT_FALSE(received(R"({"name":5})"));
    EXPECT_FALSE(received(R"(["name"])"));

    const std::optional<MacSummary> bare = received(R"({"name":"Studio"})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->id, QStringLiteral("b"));
    // A missing time becomes distantPast and a missing count 0, while total and lastSort stay
    // empty, so "unknown" remains distinct from zero there.
    EXPECT_EQ(bare->updated, MacSummary::distantPast);
    EXPECT_FALSE(bare->total);
    EXPECT_FALSE(bare->lastSort);
    EXPECT_EQ(bare->sortedAll, 0);

    // Each field is judged alone: 1e300 is capped at 2^53, -5 is no size and leaves used empty,
    // 2.9 is cut to 2, "many" gives 0, and "yesterday" is no date. Of the five folders only the
    // two strings stay, in their order.
    const std::optional<MacSummary> odd = received(R"({"name":"Studio","updated":"2025-12-09T00:00:00.250Z",
        "folders":["~/Downloads",3,null,{"a":1},"/Volumes/Work"],"total":1e300,"used":-5,"sortedWeek":2.9,"sortedAll":"many",
        "lastSort":"yesterday",
        "segments":[7,{"name":"Photos","bytes":1200.7,"slot":12,"hatch":true},{"name":"Apps","slot":-3,"hatch":"yes"},
                    {"name":"Mail","slot":2.7,"bytes":-1},{"name":"Music"},{"bytes":5}]})");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->updated, *SyncCoding::stampFromIso(QStringLiteral("2025-12-09T00:00:00.250Z")));
    EXPECT_EQ(odd->folders, (QStringList {QStringLiteral("~/Downloads"), QStringLiteral("/Volumes/Work")}));
    EXPECT_EQ(odd->total, qint64(9007199254740992)); // held where a JSON number is still exact
    EXPECT_FALSE(odd->used);
    EXPECT_EQ(odd->sortedWeek, 2);
    EXPECT_EQ(odd->sortedAll, 0);
    EXPECT_FALSE(odd->lastSort);
    ASSERT_EQ(odd->segments.size(), 4u);
    struct Expected {
        const char* id;
        const char* name;
        std::optional<qint64> bytes;
        int slot;
        bool hatch;
    };
    // Ids follow the position in the sent array, counted before anything is dropped: the 7 at
    // index 0 disappears, yet Photos at index 1 is still seg1. Slots are cut to whole numbers and
    // held between 0 and 9 (12 gives 9, -3 gives 0, 2.7 gives 2), and a missing slot gives 8. The
    // last entry has bytes but no name, so four remain.
    const Expected expected[] = {{"seg1", "Photos", 1200, 9, true}, {"seg2", "Apps", std::nullopt, 0, false},
        {"seg3", "Mail", std::nullopt, 2, false}, {"seg4", "Music", std::nullopt, 8, false}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(odd->segments[i].id, QString::fromLatin1(expected[i].id));
        EXPECT_EQ(odd->segments[i].name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(odd->segments[i].bytes, expected[i].bytes);
        EXPECT_EQ(odd->segments[i].slot, expected[i].slot);
        EXPECT_EQ(odd->segments[i].hatch, expected[i].hatch);
        EXPECT_FALSE(odd->segments[i].path);
    }
}

// The JSON form carries the nine keys only when known, reads back equal, and
// "updated" only when asked for, as ISO text with milliseconds.
TEST(MacSummary, JsonFormRoundTrips)
{
    MacSummary summary;
    summary.id = QStringLiteral("a");
    summary.name = QStringLiteral("Desk");
    // Half a second is exact in binary and in milliseconds, so the equality check after the round
    // trip holds without a tolerance.
    summary.updated = 786931200.5;
    summary.folders = {QStringLiteral("~/Downloads")};
    summary.used = 1000;
    // "seg0" matches what reading gives position 0; an id of another form could come back
    // different and fail the comparison below.
    summary.segments = {StorageSegment {QStringLiteral("seg0"), QStringLiteral("Apps"), 400, std::nullopt, 3, true, std::nullopt}};
    summary.sortedWeek = 3;
    summary.sortedAll = 40;
    summary.lastSort = 786931100;

    const SyncJSON without = summary.json(false);
    // Seven of the nine keys: total was never set, and updated was not asked for.
    EXPECT_EQ(without.keys(), (QStringList {"folders", "lastSort", "name", "segments", "sortedAll", "sortedWeek", "used"}));
    const SyncJSON with = summary.json();
    EXPECT_EQ(with.object()->at(QStringLiteral("updated")), SyncJSON(QStringLiteral("2025-12-09T00:00:00.500Z")));
    for (const QString& key : with.keys())
        EXPECT_TRUE(MacSummary::keys().contains(key)) << key.toStdString();

    // Takes the whole way a sent summary takes, through encoded bytes and a fresh parse. The id is
    // not among the keys and has to be supplied again.
    const std::optional<MacSummary> back = MacSummary::fromJson(QStringLiteral("a"), *SyncJSON::fromJson(nlohmann::json::parse(
                                                                                      SyncCoding::encode(with.json())->toStdString())));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, summary);
    EXPECT_FALSE(back->total);

    const StoragePlace place = back->place();
    EXPECT_EQ(place.id, QStringLiteral("mac:a"));
    EXPECT_EQ(place.kind, StoragePlace::Kind::mac);
    EXPECT_EQ(place.name, QStringLiteral("Desk"));
    EXPECT_FALSE(place.total);
    // A place has no "unknown" for used, so an empty value turns into 0, whereas an empty total
    // stays empty.
    summary.used.reset();
    EXPECT_EQ(summary.place().used, 0);
}

TEST(MacSummary, LineInBothLanguages)
{
    struct Case {
        QStringList folders;
        qint64 week, all;
        const char* english;
        const char* arabic;
    };
    // This week's count is worded when it is above zero, otherwise the total ("so far"), and with
    // no folders and no counts a fixed sentence is used. A folder shows as its last path part,
    // even with a trailing slash. In Arabic, 3 is written as ٣, while 1 has a wording of its own
    // without a digit.
    const Case cases[] = {
        {{"~/Downloads", "~/Desktop"}, 3, 40, "Looks after Downloads and Desktop. Sorted 3 files this week.",
            "يعتني بـ Downloads and Desktop. رتّب ٣ ملفات هذا الأسبوع."},
        {{"~/Downloads", "~/Desktop", "/home/u/Documents/"}, 0, 1, "Looks after Downloads, Desktop and Documents. Sorted 1 file so far.",
            "يعتني بـ Downloads, Desktop and Documents. رتّب ملفًا واحدًا حتى الآن."},
        {{"~/Downloads"}, 1, 1, "Looks after Downloads. Sorted 1 file this week.", "يعتني بـ Downloads. رتّب ملفًا واحدًا هذا الأسبوع."},
        {{}, 0, 0, "Nothing sorted there yet.", "لم يُرتَّب شيء هناك بعد."},
    };
    for (const Case& c : cases) {
        MacSummary summary;
        summary.name = QStringLiteral("Desk");
        summary.folders = c.folders;
        summary.sortedWeek = c.week;
        summary.sortedAll = c.all;
        {
            LanguageGuard english(false);
            EXPECT_EQ(summary.line(), QString::fromUtf8(c.english));
        }
        LanguageGuard arabic(true);
        EXPECT_EQ(summary.line(), QString::fromUtf8(c.arabic));
    }
}

// This computer's own tidies count: neither an undone batch nor one on a
// linked drive, and a batch exactly seven days old only toward the total.
// Sizes come from the saved count's known, positive segments.
TEST(MacSummary, HereCountsOwnTidiesAndSavedSizes)
{
    const SyncStamp now = 786931200;
    MacSummary::Local local;
    local.home = QStringLiteral("/home/u");
    // One folder under home, one already written with "~" and one outside home; only the first is
    // rewritten.
    local.watched = {QStringLiteral("/home/u/Downloads"), QStringLiteral("~/Desktop"), QStringLiteral("/srv/share")};
    Batch undone = batch(dateOf(now - 10), 5);
    undone.undone = true;
    // The batches hold 5, 7, 2, 4 and 1 moves. The undone 5 and the 7 on the drive fall out,
    // leaving 2 for the week and 2 + 4 + 1 = 7 in all. The two left out are also the newest, so
    // lastSort must come from the batch at now - 30.
    local.tidies = MacSummary::tidiesOf({undone, batch(dateOf(now - 20), 7, QStringLiteral("/home/u/Drives/Google/x")),
                                            batch(dateOf(now - 30), 2), batch(dateOf(now - 604800), 4), batch(dateOf(now - 700000), 1)},
        [](const QString& root) { return root.startsWith(QStringLiteral("/home/u/Drives")); });
    StoragePlace mac;
    mac.total = 1000;
    mac.used = 600;
    mac.segments = {StorageSegment {"a", "Apps", 300, std::nullopt, 1, false, std::nullopt},
        StorageSegment {"b", "Unread", std::nullopt, std::nullopt, 2, false, std::nullopt},
        StorageSegment {"c", "Empty", 0, std::nullopt, 3, false, std::nullopt}};
    local.savedMac = mac;

    const MacSummary here = MacSummary::here(QStringLiteral("me"), now, local);
    EXPECT_EQ(here.id, QStringLiteral("me"));
    // No computerName was given, so the name falls back to "Mac".
    EXPECT_EQ(here.name, QStringLiteral("Mac"));
    EXPECT_EQ(here.updated, now);
    EXPECT_EQ(here.sortedWeek, 2);
    EXPECT_EQ(here.sortedAll, 7);
    ASSERT_TRUE(here.lastSort);
    EXPECT_NEAR(*here.lastSort, now - 30, 0.01);
    EXPECT_EQ(here.folders, (QStringList {"~/Downloads", "~/Desktop", "/srv/share"}));
    EXPECT_EQ(here.total, 1000);
    EXPECT_EQ(here.used, 600);
    ASSERT_EQ(here.segments.size(), 1u);
    EXPECT_EQ(here.segments[0].name, QStringLiteral("Apps"));

    // Without a saved count the sizes are those of "/".
    local.savedMac.reset();
    local.computerName = QStringLiteral("Studio");
    const MacSummary bare = MacSummary::here(QStringLiteral("me"), now, local);
    EXPECT_EQ(bare.name, QStringLiteral("Studio"));
    // The real volume's size differs from machine to machine, so only its presence and sign can be
    // checked.
    EXPECT_TRUE(bare.total && *bare.total > 0);
    EXPECT_TRUE(bare.segments.empty());
}
