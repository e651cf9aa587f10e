/*
 * Tests how batches are stored as JSON files in the journal's folder and read back. Most cases
 * save a batch through the fixture's journal, or put hand-written text straight into its folder,
 * and then compare what batch(), all() or lastUndoable() returns. The journal may keep parsed
 * files in memory, so several cases change a file behind its back and expect the next read to
 * notice. Others cover the log of a run that was cut off, folder permissions and a disk with no
 * room left. EventHub::journalSaved is shared by the whole process, so whoever listens to it has
 * to disconnect again.
 */
#include "MovesFixture.h"

#include "core/EventHub.h"
#include "moves/Mover.h"

#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace {

// The id is fixed so that tests can name the journal file in advance. The 89 milliseconds show
// zero padding (".089"), and one move is done while the other is not, so both values of the flag
// pass through the file.
Batch sample()
{
    Batch batch;
    batch.id = QUuid::fromString(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301"));
    batch.date = QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7, 89), Qt::UTC);
    batch.title = QStringLiteral("Tidied Downloads");
    batch.root = QStringLiteral("/home/u/Downloads");
    batch.moves = {{QStringLiteral("/home/u/Downloads/a.pdf"), QStringLiteral("/home/u/Downloads/PDFs/a.pdf"), true},
                   {QStringLiteral("/home/u/Downloads/b.txt"), QStringLiteral("/home/u/Downloads/Notes/b 2.txt"), false}};
    batch.createdFolders = {QStringLiteral("/home/u/Downloads/PDFs")};
    return batch;
}

// Goes around Journal::save, so a test can plant text the journal itself would not write. The
// ASSERT needs a void function and leaves only this helper when it fails; the calling test carries
// on.
void writeJournalFile(const Journal& journal, const QString& name, const QByteArray& text)
{
    ASSERT_TRUE(TestSupport::writeFile(journal.folder() + QLatin1Char('/') + name, text));
}

// Builds the smallest text that still has each member a batch needs. The extra text lands between
// the last value and the closing brace, so it must start with a comma.
QByteArray fileText(const QString& id, const QString& date, const char* extra = "")
{
    return QStringLiteral(R"({"id":"%1","date":"%2","title":"t","root":"/r","moves":[],"createdFolders":[],"undone":false%3})")
        .arg(id, date, QString::fromUtf8(extra))
        .toUtf8();
}

// Counts EventHub::journalSaved posts while it lives.
struct SaveCounter {
    // The lambda holds this, so the connection must not outlive the counter; the destructor cuts
    // it.
    SaveCounter() { connection = QObject::connect(&EventHub::shared(), &EventHub::journalSaved, [this] { ++count; }); }
    ~SaveCounter() { QObject::disconnect(connection); }
    int count = 0;
    QMetaObject::Connection connection;
};

// Eight characters are enough to tell the tests' ids apart. QUuid prints them in lower case,
// whatever case the file used.
QStringList idsOf(const std::vector<Batch>& batches)
{
    QStringList ids;
    for (const Batch& batch : batches)
        ids.append(batch.id.toString(QUuid::WithoutBraces).left(8));
    return ids;
}

} // namespace

using JournalTest = MovesTest;

TEST_F(JournalTest, WritesTheExactFileForm)
{
    const Batch batch = sample();
    // Must exist before the save, or the post would go uncounted.
    SaveCounter saved;
    ASSERT_TRUE(journal.save(batch));
    EXPECT_EQ(saved.count, 1);

    // The id was given in lower case, but the file is named in upper case. The file system tells
    // the two apart, so a change of case would orphan existing files.
    const QString path = journal.folder() + QStringLiteral("/3F2504E0-4F89-11D3-9A0C-0305E82C3301.json");
    const QByteArray text = TestSupport::readFile(path);
    // Comparing parsed values ignores spacing and member order, so the form of the text needs the
    // separate checks below. It does prove that unset optional parts are left out instead of
    // written as null.
    const nlohmann::json expected = nlohmann::json::parse(R"({
      "createdFolders": ["/home/u/Downloads/PDFs"],
      "date": "2025-03-04T05:06:07.089Z",
      "id": "3F2504E0-4F89-11D3-9A0C-0305E82C3301",
      "moves": [
        {"done": true, "from": "/home/u/Downloads/a.pdf", "to": "/home/u/Downloads/PDFs/a.pdf"},
        {"done": false, "from": "/home/u/Downloads/b.txt", "to": "/home/u/Downloads/Notes/b 2.txt"}],
      "root": "/home/u/Downloads",
      "title": "Tidied Downloads",
      "undone": false})");
    EXPECT_EQ(nlohmann::json::parse(text.toStdString()), expected);
    // Pretty-printed, one member per line, keys in sorted order.
    EXPECT_LT(text.indexOf("\"createdFolders\""), text.indexOf("\"date\""));
    EXPECT_LT(text.indexOf("\"date\""), text.indexOf("\"id\""));
    EXPECT_LT(text.indexOf("\"title\""), text.indexOf("\"undone\""));
    // Two spaces of indent, and a comma at the end because "title" sorts after "root".
    EXPECT_TRUE(text.contains("\n  \"root\": \"/home/u/Downloads\",\n"));

    const auto back = journal.batch(batch.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, batch);
    EXPECT_FALSE(back->remote || back->iconPositions || back->keptUntil || back->purged);
}

TEST_F(JournalTest, OptionalPartsRoundTrip)
{
    Batch batch = sample();
    RemoteSteps remote;
    remote.account = QStringLiteral("acc-1");
    // The second step is empty on purpose: it has to be written as null and not dropped, so that
    // later steps would keep their index.
    remote.steps = {RemoteSteps::Step{QStringLiteral("f1"), QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("old.pdf")}, std::nullopt};
    remote.folderIDs = {QStringLiteral("d1")};
    batch.remote = remote;
    batch.iconPositions = std::map<QString, std::vector<int>>{{QStringLiteral("b.txt"), {10, 20}}, {QStringLiteral("A"), {1, 2}}};
    batch.keptUntil = QDateTime(QDate(2025, 3, 11), QTime(5, 6, 7, 1), Qt::UTC);
    // False is not the same as unset here. An unset value leaves no member in the file, while this
    // one must be written and come back as false.
    batch.purged = false;
    const QByteArray text = batch.toJsonText();
    const auto json = nlohmann::json::parse(text.toStdString());
    EXPECT_EQ(json["remote"]["steps"][1], nullptr);
    EXPECT_EQ(json["remote"]["steps"][0]["oldName"], "old.pdf");
    EXPECT_EQ(json["keptUntil"], "2025-03-11T05:06:07.001Z");
    EXPECT_EQ(json["purged"], false);
    const auto back = Batch::fromJsonText(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, batch);
}

// The four good files come back by date: b (3 January), a (2 January), d (1 January), then c. The
// dated files that must be skipped carry 5 January, so one let in by mistake would show up at the
// front.
TEST_F(JournalTest, ListsReadableFilesNewestFirstAndSkipsTheRest)
{
    writeJournalFile(journal, QStringLiteral("a.json"), fileText(QStringLiteral("aaaaaaaa-0000-0000-0000-000000000000"), QStringLiteral("2025-01-02T00:00:00.000Z")));
    writeJournalFile(journal, QStringLiteral("b.json"), fileText(QStringLiteral("bbbbbbbb-0000-0000-0000-000000000000"), QStringLiteral("2025-01-03T00:00:00Z")));
    // A date that cannot be read does not cost the batch its place in the list. It falls back to 1
    // January of year 1 and so sorts last.
    writeJournalFile(journal, QStringLiteral("c.json"), fileText(QStringLiteral("cccccccc-0000-0000-0000-000000000000"), QStringLiteral("yesterday")));
    // Null in an optional member reads as unset, and an unknown member is ignored.
    writeJournalFile(journal, QStringLiteral("d.json"), fileText(QStringLiteral("dddddddd-0000-0000-0000-000000000000"), QStringLiteral("2025-01-01T00:00:00.000Z"),
                                                        R"(,"remote":null,"keptUntil":null,"extra":[1])"));
    // Each of these is skipped on its own.
    writeJournalFile(journal, QStringLiteral("e.JSON"), fileText(QStringLiteral("eeeeeeee-0000-0000-0000-000000000000"), QStringLiteral("2025-01-05T00:00:00Z")));
    writeJournalFile(journal, QStringLiteral("f.txt"), fileText(QStringLiteral("ffffffff-0000-0000-0000-000000000000"), QStringLiteral("2025-01-05T00:00:00Z")));
    // Has no createdFolders, which is a required member.
    writeJournalFile(journal, QStringLiteral("g.json"), R"({"id":"99999999-0000-0000-0000-000000000000","date":"2025-01-05T00:00:00Z","title":"t","root":"/r","moves":[],"undone":false})");
    writeJournalFile(journal, QStringLiteral("h.json"), fileText(QStringLiteral("not-a-uuid"), QStringLiteral("2025-01-05T00:00:00Z")));
    // An optional member may be absent or null, but a value of the wrong type rejects the whole
    // file.
    writeJournalFile(journal, QStringLiteral("i.json"), fileText(QStringLiteral("11111111-0000-0000-0000-000000000000"), QStringLiteral("2025-01-05T00:00:00Z"), R"(,"purged":"yes")"));
    // The cut falls inside the id: 7 bytes of opening text and 33 of the id's 36 characters make
    // 40.
    writeJournalFile(journal, QStringLiteral("j.json"), fileText(QStringLiteral("22222222-0000-0000-0000-000000000000"), QStringLiteral("2025-01-05T00:00:00Z")).left(40));
    // Its move lacks "done", so one incomplete move is enough to reject the batch.
    writeJournalFile(journal, QStringLiteral("k.json"), R"({"id":"33333333-0000-0000-0000-000000000000","date":"2025-01-05T00:00:00Z","title":"t","root":"/r","moves":[{"from":"/r/a","to":"/r/b"}],"createdFolders":[],"undone":false})");
    // A folder whose name ends in .json must not be taken for a batch.
    ASSERT_TRUE(QDir().mkpath(journal.folder() + QStringLiteral("/folder.json")));

    const auto batches = journal.all();
    EXPECT_EQ(idsOf(batches), (QStringList{QStringLiteral("bbbbbbbb"), QStringLiteral("aaaaaaaa"), QStringLiteral("dddddddd"), QStringLiteral("cccccccc")}));
    ASSERT_EQ(batches.size(), 4u);
    EXPECT_EQ(batches[0].date, QDateTime(QDate(2025, 1, 3), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(batches[3].date, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
}

TEST_F(JournalTest, EqualDatesKeepListingOrderAndSavesRefreshTheCache)
{
    const QString date = QStringLiteral("2025-01-02T00:00:00.000Z");
    writeJournalFile(journal, QStringLiteral("a.json"), fileText(QStringLiteral("aaaaaaaa-0000-0000-0000-000000000000"), date));
    writeJournalFile(journal, QStringLiteral("b.json"), fileText(QStringLiteral("bbbbbbbb-0000-0000-0000-000000000000"), date));
    // An unsorted listing has no fixed order, so the expected order is read from the same folder.
    // "a.json" becomes "aaaaaaaa", the form idsOf returns. Sorting by date must then leave equal
    // dates as they were.
    QStringList listing;
    for (const QString& name : QDir(journal.folder()).entryList(QDir::Files, QDir::Unsorted))
        listing.append(name.left(1).repeated(8));
    EXPECT_EQ(idsOf(journal.all()), listing);

    // Same second, same folder date: the save alone must make the next read fresh.
    Batch batch = sample();
    // The list was read just above, so an answer remembered from then would lack this batch. Its
    // March date puts it ahead of the two January files.
    journal.save(batch);
    EXPECT_EQ(journal.all().front().title, QStringLiteral("Tidied Downloads"));
    batch.title = QStringLiteral("Renamed");
    journal.save(batch);
    EXPECT_EQ(journal.all().front().title, QStringLiteral("Renamed"));
    // Saving the same id again replaces its file; neither a second file nor a leftover with that
    // prefix may remain.
    EXPECT_EQ(QDir(journal.folder()).entryList({QStringLiteral("3F25*")}, QDir::Files).size(), 1);
}

TEST_F(JournalTest, OnlyMarkedDemoBatchesAreHidden)
{
    Batch real = sample();
    real.root = temp.path(); // a real batch in a temporary folder stays listed
    Batch demo = Batch::make(QStringLiteral("Demo"), QStringLiteral("/home/u/Desktop"));
    // Set by hand because this batch goes through the ordinary journal. Hiding depends on this
    // mark, not on where the batch's root lies.
    demo.demo = true;
    journal.save(real);
    journal.save(demo);
    EXPECT_EQ(journal.all().size(), 1u);
    EXPECT_EQ(journal.all().front().id, real.id);

    // A demonstration's journal over the same folder lists both.
    const Journal demoRun(SupportFolder {journal.support().path, true});
    EXPECT_EQ(demoRun.all().size(), 2u);
}

// From newest to oldest the list is nothingDone (10:05), purged (10:04), undone (10:03), lineUp
// (10:02) and moved (10:01). The first three are passed over for three different reasons, which
// leaves lineUp. It has no moves at all, but its icon positions can be put back.
TEST_F(JournalTest, LastUndoableSkipsWhatCannotBeUndone)
{
    auto at = [](int minute) {
        Batch batch = Batch::make(QStringLiteral("b%1").arg(minute), QStringLiteral("/r"));
        batch.date = QDateTime(QDate(2025, 1, 1), QTime(10, minute), Qt::UTC);
        return batch;
    };
    Batch moved = at(1);
    moved.moves = {{QStringLiteral("/r/a"), QStringLiteral("/r/x/a"), true}};
    Batch lineUp = at(2);
    lineUp.iconPositions = std::map<QString, std::vector<int>>{{QStringLiteral("a"), {1, 2}}};
    Batch undone = at(3);
    undone.moves = moved.moves;
    undone.undone = true;
    Batch purged = at(4);
    purged.moves = moved.moves;
    purged.purged = true;
    Batch nothingDone = at(5);
    nothingDone.moves = {{QStringLiteral("/r/a"), QStringLiteral("/r/x/a"), false}};
    for (const Batch& batch : {moved, lineUp, undone, purged, nothingDone})
        journal.save(batch);
    ASSERT_TRUE(journal.lastUndoable());
    EXPECT_EQ(journal.lastUndoable()->id, lineUp.id);
}

TEST_F(JournalTest, SaveReportsAJournalThatCannotBeWritten)
{
    // "Journal" is a file here, so neither the folder nor the batch can be made.
    const QString support = temp.path() + QStringLiteral("/support");
    // The file planted next blocks the journal only if the journal really uses this path.
    ASSERT_EQ(journal.support().path, support);
    ASSERT_TRUE(TestSupport::writeFile(support + QStringLiteral("/Journal"), "not a folder"));
    SaveCounter saved;
    EXPECT_FALSE(journal.save(sample()));
    // The post is sent even though the save failed, so listeners cannot take it as proof of a
    // written file.
    EXPECT_EQ(saved.count, 1);
    EXPECT_TRUE(journal.all().empty());
}

TEST_F(JournalTest, TheSupportFolderAndJournalArePrivateToTheUser)
{
    const QString support = temp.path() + QStringLiteral("/private support");
    // A journal of its own, so that the save has to make both the support folder and the journal
    // folder inside it.
    const Journal own(SupportFolder {support, false});
    ASSERT_TRUE(own.save(Batch::make(QStringLiteral("Private"), root)));
    for (const QString& folder : {support, own.folder()}) {
        struct stat st {};
        ASSERT_EQ(::stat(FileSystem::encodeName(folder).constData(), &st), 0);
        // The mask keeps only the permission bits. Exactly 0700 means full access for the owner
        // and none for the group or others.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << qPrintable(folder);
    }
}

TEST_F(JournalTest, ABatchWrittenInManyPiecesReadsBackWhole)
{
    // Long enough to be written in several pieces, with names that are not
    // UTF-8 (escaped in the file) scattered across the piece boundaries.
    Batch batch = sample();
    batch.moves.clear();
    // A lone low surrogate stands for a byte that is not valid UTF-8: 0xE9 is carried as U+DCE9.
    const QString odd = QStringLiteral("caf") + QChar(char16_t(0xDCE9));
    for (int i = 0; i < 8000; ++i) {
        // Every seventh name has the odd character and each name has quotes, so escapes of both
        // kinds fall at many different offsets in the text.
        const QString name = (i % 7 == 0 ? odd : QStringLiteral("file")) + QString::number(i) + QStringLiteral(" \"quoted\".txt");
        batch.moves.push_back({QStringLiteral("/home/u/Downloads/") + name, QStringLiteral("/home/u/Downloads/Sorted/") + name, i % 3 == 0});
    }
    ASSERT_TRUE(journal.save(batch));
    const QByteArray text = TestSupport::readFile(journal.fileOf(batch.id));
    // 786432 bytes, so the text spans more than three stretches of 256 KiB.
    EXPECT_GT(text.size(), 3 * 256 * 1024);
    EXPECT_EQ(text, batch.toJsonText());
    EXPECT_TRUE(text.contains("caf\\udce90"));
    const auto back = Batch::fromJsonText(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, batch);
}

TEST_F(JournalTest, AFileReplacedSinceItsSaveIsReadAgain)
{
    Batch batch = sample();
    ASSERT_TRUE(journal.save(batch));
    // Another process records an undo of the same batch.
    batch.undone = true;
    // This change makes the text one character longer, while undone going from false to true makes
    // it one shorter. The new file therefore has the same length as the old one, and a check of
    // size alone would miss it.
    batch.moves[0].done = false;
    const QString path = journal.fileOf(batch.id);
    ASSERT_TRUE(TestSupport::writeFile(path + QStringLiteral(".new"), batch.toJsonText()));
    ASSERT_TRUE(FileSystem::removeFile(path));
    ASSERT_TRUE(FileSystem::moveNoReplace(path + QStringLiteral(".new"), path));
    const auto back = journal.batch(batch.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, batch);
}

TEST_F(JournalTest, AFileWrittenInPlaceByAnotherWriterIsReadAgain)
{
    Batch batch = sample();
    // Written by another process and read here once (it is kept parsed) ...
    ASSERT_TRUE(TestSupport::writeFile(journal.fileOf(batch.id), batch.toJsonText()));
    ASSERT_TRUE(journal.batch(batch.id));
    // ... then written over in place (same inode).
    batch.purged = true;
    // Setting purged adds a member, so the text grows while the file keeps its inode.
    QFile file(journal.fileOf(batch.id));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(batch.toJsonText());
    // Closing flushes QFile's buffer; before that the read below could meet a file that is still
    // short.
    file.close();
    const auto back = journal.batch(batch.id);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, batch);
}

TEST_F(JournalTest, ALogCutShortByAKillKeepsOnlyItsWholeLines)
{
    const QString a = file(QStringLiteral("a.txt"), "a");
    const QString b = file(QStringLiteral("b.txt"), "b");
    const QString c = file(QStringLiteral("c.txt"), "c");
    const QString sorted = root + QStringLiteral("/Sorted");
    Batch batch = Batch::make(QStringLiteral("Killed"), root);
    for (const QString& path : {a, b, c})
        batch.moves.push_back({path, sorted + QLatin1Char('/') + Path::lastComponent(path), false});
    // The saved file says that none of the moves is done. What the read below reports as done must
    // therefore come from the log and from where the files now are.
    ASSERT_TRUE(journal.save(batch));
    ASSERT_TRUE(FileSystem::makeFolder(sorted));
    ASSERT_TRUE(FileSystem::moveNoReplace(a, batch.moves[0].to));
    ASSERT_TRUE(FileSystem::moveNoReplace(b, batch.moves[1].to));
    // The folder and move 0 are logged; move 1 landed just before the kill,
    // its line not yet written; the cut line names move 2, which never moved.
    const QString log = journal.folder() + QLatin1Char('/') + batch.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".running");
    // The log holds the folder's name as raw file name bytes, without the escaping the JSON file
    // uses.
    const QByteArray folderLine = "folder " + FileSystem::encodeName(sorted) + '\n';
    ASSERT_TRUE(TestSupport::writeFile(log, "pid 0\n" + folderLine + "done 0\ndone 2"));

    const auto read = journal.batch(batch.id);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->moves[0].done);
    // No log line says so; the file is found at its target and gone from its old place.
    EXPECT_TRUE(read->moves[1].done);
    // "done 2" has no line end, so it does not count, and c.txt is still where it was.
    EXPECT_FALSE(read->moves[2].done);
    EXPECT_EQ(read->createdFolders, QStringList{sorted});

    const Mover::UndoResult result = Mover::undo(journal, *read);
    EXPECT_EQ(result.restored.size(), 2u);
    EXPECT_TRUE(result.missing.isEmpty());
    for (const auto& [path, bytes] : std::vector<std::pair<QString, QByteArray>>{{a, "a"}, {b, "b"}, {c, "c"}})
        EXPECT_EQ(readRaw(path), bytes);
    // Undo removes the folder because the log named it as one the batch had made.
    EXPECT_FALSE(FileSystem::exists(sorted));
    EXPECT_FALSE(journal.isRunning(batch.id));
}

// A batch written on a full disk is a failed write: the journal file it would
// replace stays whole, so the sort it records can still be undone.
TEST_F(JournalTest, AWriteOnAFullDiskFailsAndKeepsTheOldFileWhole)
{
    // Both ways of writing a batch must keep the same promise, so each runs as a row through a
    // pointer to the member function.
    const struct {
        const char* name;
        bool (Journal::*write)(const Batch&) const;
    } writes[] = {{"save", &Journal::save}, {"checkpoint", &Journal::checkpoint}};
    for (const auto& row : writes) {
        SCOPED_TRACE(row.name);
        const TestSupport::SmallDisk small(temp.path() + QStringLiteral("/small-") + QString::fromLatin1(row.name));
        // The skip returns from the whole test, so the rows after this one are not tried either.
        if (!small.mounted())
            GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
        const Journal onSmall {SupportFolder {temp.path() + QStringLiteral("/small-") + QString::fromLatin1(row.name), false}};
        Batch batch = sample();
        ASSERT_TRUE(onSmall.save(batch));
        const QString path = onSmall.fileOf(batch.id);
        // Taken before the disk is filled, to compare byte for byte after the failed write.
        const QByteArray kept = readRaw(path);
        small.fillUp();

        // The longer title and the extra move make the new text larger than the one already
        // stored.
        batch.title = QStringLiteral("Tidied Downloads again");
        batch.moves.push_back({QStringLiteral("/home/u/Downloads/c.txt"), QStringLiteral("/home/u/Downloads/Notes/c.txt"), false});
        EXPECT_FALSE((onSmall.*row.write)(batch));
        EXPECT_EQ(readRaw(path), kept) << "a cut copy replaced the journal file";
        EXPECT_EQ(FileSystem::entries(onSmall.folder()).value_or(QStringList()), QStringList {path.section(QLatin1Char('/'), -1)})
            << "no half-written file is left";
        ASSERT_TRUE(onSmall.batch(batch.id));
        // The journal must answer with what is on disk, not with the batch it was just given and
        // failed to write.
        EXPECT_EQ(onSmall.batch(batch.id)->title, QStringLiteral("Tidied Downloads"));
    }
}
