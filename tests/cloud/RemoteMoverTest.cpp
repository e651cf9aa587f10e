/*
 * Runs the remote mover against loopback servers that answer in the formats of Google Drive,
 * OneDrive and Dropbox. A test fills the server's item list with add(), brings it into the catalog
 * with scan(), moves files with perform(), then compares three things: the server's list, the
 * returned batch and the journal on disk. The scan has to come before the move, since a file the
 * catalog doesn't know is left out of the batch. Failures and checks in the middle of a run enter
 * through the server's intercept hook. The kill test starts this same program as a child process
 * and undoes what its journal recorded.
 */
#include "cloud/CloudError.h"
#include "cloud/RemoteAccounts.h"
#include "cloud/RemoteCatalog.h"
#include "cloud/RemoteMover.h"
#include "common/ChildMode.h"
#include "common/DropboxServer.h"
#include "common/GoogleDriveServer.h"
#include "common/LinkedDrive.h"
#include "common/OneDriveServer.h"
#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "core/EventHub.h"
#include "moves/Journal.h"
#include "moves/Mover.h"
#include "platform/Path.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

using Response = LoopbackHttpServer::Response;
using Request = LoopbackHttpServer::Request;

// One provider's server, and how its items are named: Dropbox addresses an
// item by its path, the others by an id of their own.
struct Provider {
    // Doubles as the suffix of the test's name, and is compared as text where one provider needs a
    // case of its own.
    const char* name;
    std::function<std::unique_ptr<ProviderServer>()> make;
    QString top; // the parent of items at the top
    bool byPath = false;
    // What a move call looks like in the provider's wire format.
    std::function<bool(const Request&)> isMove;
};

// Keep Google first: the kill suite at the end takes providers[0]. Its moves are told from other
// PATCH calls by `addParents` in the request path, while for OneDrive a PATCH of whatever kind
// counts as a move.
const Provider providers[] {
    {"google", [] { return std::make_unique<GoogleDriveServer>(); }, QStringLiteral("root"), false,
     [](const Request& r) { return r.method == "PATCH" && r.path.contains("addParents"); }},
    {"microsoft", [] { return std::make_unique<OneDriveServer>(); }, QStringLiteral("root"), false,
     [](const Request& r) { return r.method == "PATCH"; }},
    {"dropbox", [] { return std::make_unique<DropboxServer>(); }, QString(), true,
     [](const Request& r) { return r.path.endsWith("files/move_v2"); }},
};

// GoogleTest finds this by argument-dependent lookup, so a failing test prints the provider's name
// instead of the raw bytes of the struct.
void PrintTo(const Provider& provider, std::ostream* out) { *out << provider.name; }

class RemoteMoverTest : public ::testing::TestWithParam<Provider> {
protected:
    void SetUp() override
    {
        // The test's own settings and folder go in first, so that the account linked below is
        // stored there and not among the user's own. The journal uses the same folder, which the
        // kill test later hands to its child.
        Defaults::replaceStandard(&settings);
        RemoteAccounts::useSupportFolder(support.path());
        RemoteMover::install();
        server = GetParam().make();
        account = LinkedDrive::link(*server, settings);
        journal = std::make_unique<Journal>(SupportFolder {support.path(), false});
    }
    void TearDown() override
    {
        // The account is removed while the test's settings still stand. The settings object is a
        // member that dies with the fixture, so it has to be withdrawn as the standard one before
        // that.
        RemoteAccounts::remove(account);
        Defaults::replaceStandard(nullptr);
    }

    // An item at `place` ("Invoices/a.pdf"), its folders given before it.
    ServedItem& add(const QString& place, bool folder = false)
    {
        ServedItem item;
        item.name = Path::lastComponent(QStringLiteral("/") + place);
        const QString parentPlace = place.contains(QLatin1Char('/')) ? place.section(QLatin1Char('/'), 0, -2) : QString();
        // A parent folder that hasn't been added yet gives an empty id here, and the item would
        // then hang from nothing.
        item.parent = parentPlace.isEmpty() ? GetParam().top : idAt(parentPlace);
        // For Dropbox the id is the path, as in `/Invoices/a.pdf`. For the others it comes from
        // the list's length, so the third item gets `id-2`; ids made here stay distinct as long as
        // the list grows or is cleared whole.
        item.id = GetParam().byPath ? QStringLiteral("/") + place : QStringLiteral("id-%1").arg(server->items.size());
        item.folder = folder;
        if (!folder) {
            item.size = 10;
            item.content = "0123456789";
        }
        // The caller gets a reference into the server's own list and can still set fields such as
        // `extra`. Use it at once and don't keep it across another add.
        server->items.push_back(item);
        return server->items.back();
    }
    QString idAt(const QString& place)
    {
        // Trashed items stay in the list and are skipped, so a folder that undo has removed is no
        // longer found. The match is exact in case, and the answer is empty when nothing is there.
        for (const ServedItem& item : server->items)
            if (!item.trashed && placeOf(item) == place)
                return item.id;
        return {};
    }
    QString placeOf(const ServedItem& item) const
    {
        // The climb through the parents ends here. OneDrive's top goes by two ids: `root`, which
        // add() writes, and `ROOT-ITEM-1`, so both have to count as the top.
        if (item.parent == GetParam().top || (GetParam().name == QLatin1String("microsoft") && item.parent == QLatin1String("ROOT-ITEM-1")))
            return item.name;
        for (const ServedItem& other : server->items)
            if (other.id == item.parent)
                return placeOf(other) + QLatin1Char('/') + item.name;
        // An item whose parent isn't in the list shows up as `?/name`, so a comparison of the
        // drive fails visibly instead of losing the item.
        return QStringLiteral("?/") + item.name;
    }
    // Every item the drive holds, by place.
    QStringList drive() const
    {
        QStringList places;
        for (const ServedItem& item : server->items)
            if (!item.trashed)
                places << placeOf(item) + (item.folder ? QStringLiteral("/") : QString());
        // Sorted, so that a comparison doesn't depend on the order in which the server keeps its
        // items. Capitals sort before small letters: `Pictures/` comes before `invoices/`.
        places.sort();
        return places;
    }
    // The account's items are addressed as paths under its root. The top is the root itself, with
    // no slash at the end.
    QString mirror(const QString& place) const { return place.isEmpty() ? account.root() : account.root() + QLatin1Char('/') + place; }

    // Lists the folders the plan starts from, as the main window's scan does.
    void scan(const QStringList& folders = {QString()})
    {
        // The scan waits for the provider's answers, so it runs inside whileServing, which lets
        // the loopback server reply in the meantime. perform() and undo() do the same.
        LoopbackHttpServer::whileServing([&] {
            for (const QString& folder : folders) {
                if (folder.isEmpty())
                    RemoteCatalog::scan(account);
                else
                    RemoteCatalog::scan(account, mirror(folder));
            }
        });
    }
    Batch perform(const std::vector<std::pair<QString, QString>>& plan, const Mover::Names& names = {}, const QString& root = {},
                  std::optional<Mover::Problem>* problem = nullptr)
    {
        // Tests write places relative to the top; the mover takes full paths, so both halves of a
        // pair go through mirror().
        std::vector<Mover::Pair> pairs;
        for (const auto& [file, folder] : plan)
            pairs.push_back({mirror(file), mirror(folder)});
        Batch batch;
        // The empty argument before `problem` is the progress callback, which the child process of
        // the kill test uses to count moves.
        LoopbackHttpServer::whileServing([&] { batch = Mover::perform(*journal, pairs, QStringLiteral("Tidy"), mirror(root), names, {}, problem); });
        return batch;
    }
    Mover::UndoResult undo(const Batch& batch, const std::optional<std::set<int>>& only = std::nullopt)
    {
        // `only` holds indexes into the batch's moves, in the order of the plan; without it the
        // whole batch is undone.
        Mover::UndoResult result;
        LoopbackHttpServer::whileServing([&] { result = Mover::undo(*journal, batch, only); });
        return result;
    }
    QStringList targets(const Batch& batch) const
    {
        // Cuts off the root and the slash after it, hence the + 1, and marks moves that weren't
        // done, so one comparison checks the names, their order and the done flags.
        QStringList to;
        for (const Batch::Move& move : batch.moves)
            to << move.to.mid(account.root().size() + 1) + (move.done ? QString() : QStringLiteral(" (not done)"));
        return to;
    }
    int movesAsked() const
    {
        // Counts requests received, not moves that succeeded: a refused move counts, and so do the
        // moves an undo makes.
        int count = 0;
        for (const Request& request : server->calls())
            count += GetParam().isMove(request);
        return count;
    }

    // Declared first and so destroyed last: the folder is deleted after the journal that works in
    // it.
    QTemporaryDir support;
    Defaults settings;
    std::unique_ptr<ProviderServer> server;
    RemoteAccount account;
    std::unique_ptr<Journal> journal;
};

TEST_P(RemoteMoverTest, MovesIntoFoundAndNewFoldersAndPutsEverythingBack)
{
    // The existing folder and the file in it are in lower case, so the planned
    // `Invoices/Report.pdf` meets both of them only if case is ignored. That is why the file
    // arrives as `Report 2.pdf`.
    add(QStringLiteral("invoices"), true);
    add(QStringLiteral("invoices/report.pdf"));
    add(QStringLiteral("Report.pdf"));
    add(QStringLiteral("bill.pdf"));
    add(QStringLiteral("beach.jpg"));
    const QStringList before = drive();
    scan();

    const Batch batch = perform({{"Report.pdf", "Invoices"}, {"bill.pdf", "Invoices"}, {"beach.jpg", "Pictures/2024"}});
    // The existing folder is used whatever its case; the planned spelling stays in the journal.
    EXPECT_EQ(targets(batch), (QStringList {"Invoices/Report 2.pdf", "Invoices/bill.pdf", "Pictures/2024/beach.jpg"}));
    EXPECT_EQ(drive(), (QStringList {"Pictures/", "Pictures/2024/", "Pictures/2024/beach.jpg", "invoices/", "invoices/Report 2.pdf",
                                     "invoices/bill.pdf", "invoices/report.pdf"}));
    // Made folders are listed parent first, and folderIDs follows the same order, so a path and
    // its id share an index. `invoices` was found and not made, so it isn't listed and undo leaves
    // it standing.
    EXPECT_EQ(batch.createdFolders, (QStringList {mirror("Pictures"), mirror("Pictures/2024")}));
    ASSERT_TRUE(batch.remote);
    EXPECT_EQ(batch.remote->folderIDs, (QStringList {idAt("Pictures"), idAt("Pictures/2024")}));
    // The catalog follows the files to their new places.
    EXPECT_FALSE(RemoteCatalog::entry(mirror("bill.pdf")));
    // The entry is looked up under the planned spelling while the server has the file in
    // `invoices`; the equal ids show that both mean the same item.
    ASSERT_TRUE(RemoteCatalog::entry(mirror("Invoices/bill.pdf")));
    EXPECT_EQ(RemoteCatalog::entry(mirror("Invoices/bill.pdf"))->id, idAt("invoices/bill.pdf"));

    // The journal file holds the provider's facts exactly.
    QFile file(journal->fileOf(batch.id));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const nlohmann::json written = nlohmann::json::parse(file.readAll().toStdString());
    nlohmann::json steps = nlohmann::json::array();
    const QString top = GetParam().name == QLatin1String("microsoft") ? QStringLiteral("ROOT-ITEM-1") : GetParam().top;
    const std::tuple<const char*, const char*, const char*> expected[] {
        {"invoices/Report 2.pdf", "invoices", "Report.pdf"}, {"invoices/bill.pdf", "invoices", "bill.pdf"}, {"Pictures/2024/beach.jpg", "Pictures/2024", "beach.jpg"}};
    // The id on record is the one the item has after the move. fromParent is copied from the
    // batch, because OneDrive's top may appear under either of its ids, and the loop further down
    // checks it. steps.size() is the index of the step being built: 0, then 1, then 2.
    for (const auto& [place, folder, old] : expected)
        steps.push_back({{"fromParent", batch.remote->steps[steps.size()]->fromParent.toStdString()},
                         {"id", idAt(place).toStdString()},
                         {"oldName", old},
                         {"toParent", idAt(folder).toStdString()}});
    const nlohmann::json remote {{"account", account.id.toStdString()},
                                 {"folderIDs", {idAt("Pictures").toStdString(), idAt("Pictures/2024").toStdString()}},
                                 {"steps", steps}};
    // The whole object is compared, so an extra or renamed key under `remote` fails too.
    EXPECT_EQ(written.at("remote"), remote);
    for (const auto& step : batch.remote->steps)
        EXPECT_TRUE(step->fromParent == GetParam().top || step->fromParent == top) << step->fromParent.toStdString();

    const Mover::UndoResult result = undo(batch);
    EXPECT_EQ(result.restored.size(), 3u);
    EXPECT_TRUE(result.missing.isEmpty());
    // Made folders go too, the child before its parent.
    EXPECT_EQ(drive(), before);
    ASSERT_TRUE(journal->batch(batch.id));
    EXPECT_TRUE(journal->batch(batch.id)->undone);
    // The catalog has to follow the way back as well, or a later plan wouldn't find the file at
    // its old place.
    EXPECT_TRUE(RemoteCatalog::entry(mirror("bill.pdf")));
}

TEST_P(RemoteMoverTest, WantedNamesAreCleanedOrFallBackAndFreeNamesAreFound)
{
    add(QStringLiteral("Scan.pdf"));
    add(QStringLiteral("Same.pdf"));
    add(QStringLiteral("a.txt"));
    add(QStringLiteral("b.txt"));
    add(QStringLiteral("c.txt"));
    add(QStringLiteral("Done"), true);
    add(QStringLiteral("Done/Notes"));
    add(QStringLiteral("Done/Notes 2"));
    add(QStringLiteral("Notes"));
    scan();
    // Keyed by the file's old path; `Notes` has no entry and keeps its name. The slash and the
    // colon in `a/b:c.txt` become hyphens, while a name with a leading dot or an empty one is
    // dropped in favour of the old name.
    const Mover::Names names {
        {mirror("Scan.pdf"), "scan.pdf"},  // a change of case is no clash
        {mirror("Same.pdf"), "Same.pdf"},  // already so: nothing to record
        {mirror("a.txt"), "a/b:c.txt"},
        {mirror("b.txt"), ".hidden"},
        {mirror("c.txt"), ""},
    };
    const Batch batch = perform({{"Scan.pdf", ""}, {"Same.pdf", ""}, {"a.txt", ""}, {"b.txt", "Done"}, {"c.txt", "Done"}, {"Notes", "Done"}}, names);
    // Six pairs give five moves, since `Same.pdf` already has its place and name. `Notes` finds
    // both `Notes` and `Notes 2` taken in `Done` and becomes `Notes 3`.
    EXPECT_EQ(targets(batch), (QStringList {"scan.pdf", "a-b-c.txt", "Done/b.txt", "Done/c.txt", "Done/Notes 3"}));
    EXPECT_TRUE(drive().contains("scan.pdf"));
    EXPECT_TRUE(drive().contains("Done/Notes 3"));
    EXPECT_EQ(batch.movedCount(), 5);
}

TEST_P(RemoteMoverTest, WhatCannotBeMovedSafelyIsNeverSent)
{
    add(QStringLiteral("a.pdf"));
    add(QStringLiteral("b.pdf"));
    add(QStringLiteral("c.pdf"));
    add(QStringLiteral("Mine"), true);
    add(QStringLiteral("Mine/d.pdf"));
    // The mark of an item that may not be moved differs by provider: read-only sharing for
    // Dropbox, a missing capability for Google, and for OneDrive a `remoteItem`, which stands for
    // something in another drive.
    add(QStringLiteral("Theirs.pdf")).extra = GetParam().byPath ? nlohmann::json {{"sharing_info", {{"read_only", true}}}}
                                                                 : GetParam().name == QLatin1String("google") ? nlohmann::json {{"capabilities", {{"canMoveItemWithinDrive", false}}}}
                                                                                                                : nlohmann::json {{"remoteItem", {{"id", "x"}}}};
    scan({QString(), QStringLiteral("Mine")});
    // Taken after the scan, so that a call made while planning the refused moves would show as a
    // difference.
    const int before = int(server->calls().size());
    const Batch batch = perform({
                                    {"a.pdf", "Bad\x01Name"},       // a control character in a folder name
                                    {"a.pdf", "../Outside"},        // out of the root
                                    {"Theirs.pdf", "Sorted"},       // someone else's
                                    {"gone.pdf", "Sorted"},         // not in the catalog
                                    {"b.pdf", ""},                  // renamed to a name the gate refuses
                                },
                                {{mirror("b.pdf"), QStringLiteral("x\ny.pdf")}}, QString());
    // A pair refused here leaves no trace in the batch, unlike a move the provider turns down,
    // which stays in it as not done.
    EXPECT_TRUE(batch.moves.empty());
    EXPECT_EQ(movesAsked(), 0);
    // Nothing folder-making either.
    EXPECT_EQ(int(server->calls().size()), before);

    // A file asked twice moves once; the second pair finds it gone from its old place.
    const Batch twice = perform({{"c.pdf", "Sorted"}, {"c.pdf", "Other"}});
    EXPECT_EQ(targets(twice), (QStringList {"Sorted/c.pdf"}));
    // `Other` isn't even made, so the file is checked before its new folder is created.
    EXPECT_FALSE(drive().contains("Other/"));

    // The root of a folder the catalog never listed: no batch at all.
    const Batch unknown = perform({{"Mine/d.pdf", "Mine/Sorted"}}, {}, QStringLiteral("Unlisted"));
    // The file was listed by the scan of `Mine`, so the unknown root alone is what stops this
    // batch.
    EXPECT_TRUE(unknown.moves.empty());
    EXPECT_FALSE(journal->batch(unknown.id));
}

// A way for one move call to go wrong. The answer is sent in place of the server's own handling,
// so the item stays where it was.
struct Fault {
    const char* what;
    std::function<Response()> answer;
};

TEST_P(RemoteMoverTest, AFailedMoveStaysNotDoneAndUndoPutsBackOnlyTheOthers)
{
    // With `cut` the reply breaks off, and the caller can't tell from it whether the move took
    // place. It has to end up as not done, like the plain refusals.
    const Fault faults[] {
        {"clash", [] { return ProviderServer::error(409); }},
        {"busy", [] { return ProviderServer::error(429); }},
        {"server", [] { return ProviderServer::error(503); }},
        {"gone", [] { return ProviderServer::error(404); }},
        {"cut", [] { Response cut = ProviderServer::json({{"id", "x"}}); cut.cut = true; return cut; }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        // Starts each fault from the same three files. The journal isn't cleared, so the run is
        // looked up by its own id below.
        server->items.clear();
        for (const char* name : {"1.pdf", "2.pdf", "3.pdf"})
            add(QString::fromLatin1(name));
        const QStringList before = drive();
        scan();
        int moves = 0;
        server->intercept = [&](const Request& request) -> std::optional<Response> {
            // The counter rises only on move calls, so making the folder doesn't shift it. A
            // second try for `2.pdf` would be the third call and succeed, so the expected `not
            // done` also shows that the mover doesn't repeat a failed move.
            if (GetParam().isMove(request) && ++moves == 2)
                return fault.answer();
            return std::nullopt;
        };
        std::optional<Mover::Problem> problem;
        const Batch batch = perform({{"1.pdf", "Sorted"}, {"2.pdf", "Sorted"}, {"3.pdf", "Sorted"}}, {}, {}, &problem);
        // Taken out before the undo, and before `moves` and `fault`, which it holds by reference,
        // go out of scope.
        server->intercept = nullptr;
        EXPECT_EQ(targets(batch), (QStringList {"Sorted/1.pdf", "Sorted/2.pdf (not done)", "Sorted/3.pdf"}));
        EXPECT_TRUE(problem);
        ASSERT_TRUE(batch.remote);
        // Steps run parallel to the moves, and a failed move keeps an empty one so that the
        // indexes still match. Undo then has nothing to send for it.
        EXPECT_FALSE(batch.remote->steps[1]);
        // The journal and the drive agree.
        const auto onDisk = journal->batch(batch.id);
        ASSERT_TRUE(onDisk);
        EXPECT_EQ(onDisk->moves, batch.moves);
        EXPECT_EQ(onDisk->remote, batch.remote);
        EXPECT_EQ(drive(), (QStringList {"2.pdf", "Sorted/", "Sorted/1.pdf", "Sorted/3.pdf"}));

        const Mover::UndoResult result = undo(batch);
        EXPECT_EQ(result.restored.size(), 2u);
        EXPECT_EQ(drive(), before);
    }
}

TEST_P(RemoteMoverTest, EachMoveIsOnRecordBeforeTheProviderIsAsked)
{
    QStringList plan;
    for (int i = 1; i <= 30; ++i)
        add(plan.emplace_back(QStringLiteral("f%1.txt").arg(i)));
    scan();
    // The connection below has no receiver object, so Qt runs the lambda in the thread that emits
    // the signal, which needn't be this one; hence the atomic.
    std::atomic<int> saves = 0;
    const auto counting = QObject::connect(&EventHub::shared(), &EventHub::journalSaved, [&] { ++saves; });
    int moves = 0;
    bool recordedFirst = true;
    server->intercept = [&](const Request& request) -> std::optional<Response> {
        if (!GetParam().isMove(request))
            return std::nullopt;
        ++moves;
        // On disk before the provider hears of it, as not done.
        const auto onDisk = journal->batch(journal->all().empty() ? QUuid() : journal->all().front().id);
        // At the third call, for example, the record must hold three moves with the last not done.
        // Once false the flag stays false, so a single late record among the 30 is enough to fail
        // the test.
        recordedFirst = recordedFirst && onDisk && int(onDisk->moves.size()) == moves && !onDisk->moves.back().done;
        return std::nullopt;
    };
    std::vector<std::pair<QString, QString>> pairs;
    for (const QString& name : plan)
        pairs.emplace_back(name, QStringLiteral("Sorted"));
    perform(pairs);
    EXPECT_TRUE(recordedFirst);
    // The batch file is written with the first move, after the 25th and at the
    // end; the moves between go to the run's log, gone once the batch is saved.
    EXPECT_EQ(saves.load(), 3);
    EXPECT_FALSE(journal->isRunning(journal->all().front().id));

    // A failed move at a multiple of 25 makes no extra write.
    pairs.clear();
    for (int i = 1; i <= 25; ++i)
        pairs.emplace_back(add(QStringLiteral("g%1.txt").arg(i)).name, QStringLiteral("More"));
    // The new files were added after the first scan, so the catalog has to list the top again
    // before they can be moved.
    scan();
    moves = 0;
    saves = 0;
    server->intercept = [&](const Request& request) -> std::optional<Response> {
        if (GetParam().isMove(request) && ++moves == 25)
            return ProviderServer::error(500);
        return std::nullopt;
    };
    const Batch batch = perform(pairs);
    server->intercept = nullptr;
    EXPECT_EQ(batch.movedCount(), 24);
    // One save with the first move and one at the end. The 25th move failed, so 24 are done and
    // the checkpoint isn't reached.
    EXPECT_EQ(saves.load(), 2);
    // The event hub is shared and outlives this test, while the lambda holds the local `saves` by
    // reference.
    QObject::disconnect(counting);
}

TEST_P(RemoteMoverTest, UndoFileByFileIntoTakenNamesAndAfterSignOut)
{
    add(QStringLiteral("Report.pdf"));
    add(QStringLiteral("a.pdf"));
    add(QStringLiteral("b.pdf"));
    scan();
    const Batch batch = perform({{"Report.pdf", "Work"}, {"a.pdf", "Work"}, {"b.pdf", "Work"}});
    ASSERT_EQ(batch.movedCount(), 3);

    // One file back; the batch stays undoable, the made folder is still in use.
    Mover::UndoResult one = undo(batch, std::set<int> {1});
    ASSERT_EQ(one.restored.size(), 1u);
    // Index 1 is `a.pdf`, the second pair of the plan.
    EXPECT_EQ(one.restored[0].second, mirror("a.pdf"));
    EXPECT_FALSE(journal->batch(batch.id)->undone);
    EXPECT_TRUE(drive().contains("Work/"));

    // Someone put another Report.pdf where the first one was.
    add(QStringLiteral("Report.pdf"));
    // No scan follows the add above, so the catalog hasn't seen the second `Report.pdf`; the clash
    // has to come to light from the provider.
    Mover::UndoResult another = undo(batch, std::set<int> {0});
    ASSERT_EQ(another.restored.size(), 1u);
    EXPECT_EQ(another.restored[0].second, mirror("Report 2.pdf"));
    EXPECT_TRUE(drive().contains("Report 2.pdf"));

    // Signed out: nothing is moved, every done move is missing, the journal untouched.
    QFile file(journal->fileOf(batch.id));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    RemoteAccounts::remove(account);
    // `batch` is still the copy from before the two undos, with three done moves. That `b.pdf`
    // alone is reported missing shows that undo goes by the journal's present record and not by
    // the copy it is given.
    const Mover::UndoResult signedOut = undo(batch);
    EXPECT_TRUE(signedOut.restored.empty());
    EXPECT_EQ(signedOut.missing, (QStringList {mirror("Work/b.pdf")}));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

// Child process: links the parent's loopback Drive, lists its top and moves
// every file into "Sorted", killed outright after VARNOK_KILL_AFTER moves.
int tidiesUntilKilled()
{
    Defaults settings;
    Defaults::replaceStandard(&settings);
    // Each line is `key=value`, cut at the first equals sign only, so a value may contain more of
    // them.
    for (const QString& pair : qEnvironmentVariable("VARNOK_DRIVE_SETTINGS").split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        settings.setString(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    RemoteAccounts::useSupportFolder(qEnvironmentVariable("VARNOK_SUPPORT"));
    RemoteMover::install();
    const RemoteAccount account = RemoteAccounts::all().front();
    // The account comes from the list in the folder shared with the parent. It is added again here
    // to give this process tokens, with an hour left to run.
    RemoteAccounts::add(account, {QStringLiteral("drive-access"), QStringLiteral("refresh"), QDateTime::currentDateTimeUtc().addSecs(3600)});
    const Journal journal(SupportFolder {qEnvironmentVariable("VARNOK_SUPPORT"), false});
    // Provider calls never run on the window's thread.
    std::thread work([&] {
        std::vector<Mover::Pair> pairs;
        for (const DariVado& file : RemoteCatalog::scan(account).items)
            pairs.push_back({file.url, account.root() + QStringLiteral("/Sorted")});
        // An unset variable gives 0, which the counter never equals since it starts at 1. The
        // process would then finish and return 3.
        const int after = qEnvironmentVariableIntValue("VARNOK_KILL_AFTER");
        int moved = 0;
        Mover::perform(journal, pairs, QStringLiteral("Killed"), account.root(), {}, [&](int, const QString&, const QString&) {
            // SIGKILL can't be caught: no destructor runs and nothing is tidied up, so the journal
            // stays as it was after that move.
            if (++moved == after)
                ::kill(::getpid(), SIGKILL);
        });
    });
    // A std::thread that is destroyed while still joinable ends the program, so it is joined even
    // though the kill is expected first.
    work.join();
    return 3; // meant to be killed before it finished
}

// Registered while the program's globals are set up, so the mode is already known when the child
// looks for it at its start.
const bool registeredKill = TestSupport::registerChildMode("drive-tidy-until-killed", tidiesUntilKilled);

// One provider is enough for the journal's part.
using RemoteMoverKillTest = RemoteMoverTest;

TEST_P(RemoteMoverKillTest, UndoAfterAKillPutsBackEveryRecordedMoveOnce)
{
    ASSERT_TRUE(registeredKill);
    // The batch file was last saved at move 25, so moves 26 to 30 are in the run's log alone, and
    // the undo has to draw on both.
    const int files = 40, killedAfter = 30; // past the checkpoint at 25
    for (int i = 0; i < files; ++i)
        add(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')));
    const QStringList before = drive();
    QStringList lines;
    for (const auto& [key, value] : server->settings())
        lines << key + QLatin1Char('=') + value;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Added to the full system environment. This variable makes the same program run the function
    // above instead of the tests.
    environment.insert(QStringLiteral("VARNOK_CHILD_MODE"), QStringLiteral("drive-tidy-until-killed"));
    environment.insert(QStringLiteral("VARNOK_DRIVE_SETTINGS"), lines.join(QLatin1Char('\n')));
    environment.insert(QStringLiteral("VARNOK_SUPPORT"), support.path());
    environment.insert(QStringLiteral("VARNOK_KILL_AFTER"), QString::number(killedAfter));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    // The child's requests are answered here while it runs.
    ASSERT_TRUE(TestSupport::waitFor([&] { return child.state() == QProcess::NotRunning; }, 60000));
    // Death by a signal counts as CrashExit; a child that got to its `return 3` would be a
    // NormalExit and fail here.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardError().toStdString();
    // The progress callback runs before the next move is asked for, so the kill at 30 leaves no
    // 31st request behind.
    ASSERT_EQ(movesAsked(), killedAfter) << child.readAllStandardError().toStdString();

    const auto batch = journal->lastUndoable();
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->movedCount(), killedAfter);
    const Mover::UndoResult result = undo(*batch);
    EXPECT_EQ(int(result.restored.size()), killedAfter);
    EXPECT_TRUE(result.missing.isEmpty());
    // 30 moves out and 30 back make 60.
    EXPECT_EQ(movesAsked(), 2 * killedAfter); // nothing moved twice
    EXPECT_EQ(drive(), before);
    EXPECT_FALSE(journal->isRunning(batch->id));
}

INSTANTIATE_TEST_SUITE_P(Providers, RemoteMoverTest, ::testing::ValuesIn(providers),
                         [](const ::testing::TestParamInfo<Provider>& info) { return std::string(info.param.name); });
// The alias gives the kill test a suite name of its own, so it can be run for one provider while
// the other tests run for three.
INSTANTIATE_TEST_SUITE_P(Google, RemoteMoverKillTest, ::testing::Values(providers[0]),
                         [](const ::testing::TestParamInfo<Provider>& info) { return std::string(info.param.name); });

TEST(RemoteMoverNames, FreeNames)
{
    // `taken` holds names in lower case and the wanted name is matched without regard to case. The
    // number starts at 2 and goes before the last extension, as in `archive.tar 2.gz`; a leading
    // dot starts no extension, so `.profile` becomes `.profile 2`.
    const std::tuple<const char*, std::set<QString>, const char*> cases[] {
        {"Report.pdf", {}, "Report.pdf"},
        {"Report.pdf", {"report.pdf"}, "Report 2.pdf"},
        {"Report.pdf", {"report.pdf", "report 2.pdf"}, "Report 3.pdf"},
        {"Notes", {"notes", "notes 2"}, "Notes 3"},
        {".profile", {".profile"}, ".profile 2"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar 2.gz"},
    };
    for (const auto& [name, taken, expected] : cases)
        EXPECT_EQ(RemoteMover::freeName(QString::fromUtf8(name), taken), QString::fromUtf8(expected)) << name;
}

} // namespace
