/*
 * Runs VaultSpace against a FakeMakerService on a loopback address and checks what it sends, what
 * it returns and what it leaves on disk. Each test makes its own fake first, then a space pointed
 * at it through spaceOf. Calls that reach the service go through offThread, because they block
 * while the test's thread has to answer them. Afterwards the tests look at the actions, blobs and
 * requests the fake recorded. The spaces share one key, and the scratch folder is shared too, so a
 * file left there by one test can fail another.
 */
#include "common/FakeMakerService.h"
#include "common/LoopbackHttpServer.h"
#include "common/TestSupport.h"
#include "securerecords/VaultTesting.h"
#include "platform/PrivateFolder.h"
#include "securerecords/VaultCrypto.h"
#include "securerecords/VaultFiles.h"
#include "securerecords/VaultSpace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>

using nlohmann::json;
using VaultTesting::offThread;
using VaultTesting::scratchFiles;

namespace {

// 32 bytes, shared by the spaces made here and by the direct calls to unlock, which need the same
// key that sealed the item.
const QByteArray spaceKey(32, 's');

// Reads the fake's address at once, so the fake must exist before the space and stay alive for as
// long as the space makes calls.
VaultSpace spaceOf(const FakeMakerService& fake, const QString& space = QStringLiteral("tresk"))
{
    return VaultSpace(space, spaceKey,
                      std::make_shared<VaultAPI>(QUrl(fake.address()), QStringLiteral("tresk"), QStringLiteral("test-token")));
}


// Searches from the end, so after several actions of one name the latest counts. If there was none
// the result is a JSON null, which equals none of the values the tests expect.
json lastAction(const FakeMakerService& fake, const QString& name)
{
    for (auto it = fake.actions.rbegin(); it != fake.actions.rend(); ++it) {
        if (it->first == name)
            return it->second;
    }
    return nullptr;
}

// Bytes that follow a rule, so content can be made again for comparison instead of being kept.
// They start 7, 138, 18 (2 * 131 + 7 = 269, less 251) and repeat every 251 bytes. As 251 divides
// no power of two, neighbouring blocks of such a size differ, and a swapped or repeated block
// shows. Size zero gives an empty array.
QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + 7) % 251);
    return bytes;
}

// An item as the service would list it, sealed by this space.
json listed(const VaultSpace& space, const QString& title, const std::string& updated, const std::string& itemSpace = "tresk")
{
    const QUuid id = QUuid::createUuid();
    // Each call takes a new id and a new key, so two items with equal dates are still separate
    // items.
    json item = space.lockedBody(VaultRecord::make(VaultRecord::Kind::note, title), id, VaultCrypto::makeKey()).value();
    // Space and date are set after sealing. An item marked as belonging elsewhere is thus still
    // sealed with this space's key, and only the check of its space can leave it out.
    item["space"] = itemSpace;
    item["updated"] = updated;
    return item;
}

} // namespace

TEST(VaultSpace, SaveFileSendsTheLockedSizeUploadsItAndLeavesNoScratchFile)
{
    struct Case {
        qint64 size;
        qint64 locked;
    };
    // Locking adds bytes even to nothing: an empty file becomes 32 bytes. 5 MiB is 5242880 bytes
    // and becomes 5242940, which is 60 more rather than 32, so the addition is not the same for
    // every size.
    for (const Case& each : {Case {0, 32}, Case {5 * 1024 * 1024, 5242940}}) {
        SCOPED_TRACE(each.size);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Report.pdf"));
        ASSERT_TRUE(TestSupport::writeFile(file, pattern(each.size)));
        FakeMakerService fake;
        const VaultSpace space = spaceOf(fake);
        // Progress is reported from outside the test's thread; the lock keeps the vector whole if
        // reports overlap. It is read without the lock only after offThread has returned.
        std::mutex guard;
        std::vector<double> steps;
        const auto saved = offThread([&] {
            return space.saveFile(file, std::nullopt, QStringLiteral("a note"), [&](double share) {
                const std::lock_guard lock(guard);
                steps.push_back(share);
            });
        });
        ASSERT_TRUE(saved.ok()) << saved.error().description().toStdString();
        const json put = lastAction(fake, QStringLiteral("put"));
        EXPECT_EQ(put["type"], "file");
        // The service is told the locked size. The size of the file itself appears only in the
        // record, checked further down.
        EXPECT_EQ(put["size"], each.locked);
        EXPECT_EQ(put["space"], "tresk");
        EXPECT_EQ(put["travel"], false);
        const std::string id = put["id"];
        // The id must be in lower case, since the same text names the blob, is sent again in the
        // commit and is compared with lowerUuid.
        EXPECT_EQ(QString::fromStdString(id), QString::fromStdString(id).toLower());
        EXPECT_EQ(fake.blobs[id].size(), each.locked);
        // The whole body is compared, so a key added to the commit fails here as well.
        EXPECT_EQ(lastAction(fake, QStringLiteral("commit")), (json {{"app", "cofra"}, {"from", "tresk"}, {"id", id}}));

        const VaultEntry& entry = saved.value();
        EXPECT_EQ(VaultFiles::lowerUuid(entry.id).toStdString(), id);
        EXPECT_EQ(entry.record.kind, VaultRecord::Kind::file);
        EXPECT_EQ(entry.record.title, QStringLiteral("Report.pdf"));
        EXPECT_TRUE(entry.record.fields.isEmpty());
        EXPECT_EQ(entry.record.notes, QStringLiteral("a note"));
        EXPECT_EQ(entry.record.file, (VaultRecord::FileInfo {QStringLiteral("Report.pdf"), each.size}));
        EXPECT_EQ(entry.key.size(), 32);
        // An assertion, because the next two lines count back from the end and would reach before
        // the start of a shorter vector.
        ASSERT_GE(steps.size(), 4u);
        // Only the last four reports are fixed: 0.3, 0.35, 0.95 and 1.0. The first of them is
        // compared with a small tolerance for rounding, the other three exactly.
        EXPECT_DOUBLE_EQ(steps[steps.size() - 4], 0.3);
        EXPECT_EQ(std::vector<double>(steps.end() - 3, steps.end()), (std::vector<double> {0.35, 0.95, 1.0}));
        EXPECT_TRUE(scratchFiles().isEmpty()) << scratchFiles().join(QLatin1Char(' ')).toStdString();

        // What went up comes back whole.
        QTemporaryDir target;
        // The entry returned by the save is enough to restore from, as it carries the item's key.
        // The target is a fresh folder, so the name is free and comes back unchanged.
        const auto restored = offThread([&] { return space.restore(entry, target.path()); });
        ASSERT_TRUE(restored.ok()) << restored.error().description().toStdString();
        EXPECT_EQ(restored.value(), target.filePath(QStringLiteral("Report.pdf")));
        EXPECT_EQ(TestSupport::readFile(restored.value()), pattern(each.size));
        EXPECT_TRUE(scratchFiles().isEmpty()) << scratchFiles().join(QLatin1Char(' ')).toStdString();
    }
}

TEST(VaultSpace, AFailedSaveFileEndsAtItsStepAndLeavesNoScratchFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(TestSupport::writeFile(file, "hello"));
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    // Opening a pipe for reading normally waits for a writer, and none comes here. A save that
    // opened it like a plain file would hang instead of failing.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    // The actions are those the fake should have recorded by the time the save fails, which shows
    // how far it got.
    struct Case {
        const char* name;
        QString source;
        std::function<void(FakeMakerService&)> arrange;
        std::optional<VaultError> error; // none: any system error
        std::vector<QString> actions;
    };
    // An answer that arrives but cannot be used gives a server error with status 0, while 401 and
    // 503 keep their own status. An upload that breaks off must not be followed by a commit. The
    // last three sources are no regular files, and their empty action lists mean they are refused
    // before anything is sent.
    const std::vector<Case> cases {
        {"put without upload", file, [](auto& fake) { fake.refuse[QStringLiteral("put")] = FakeMakerService::status(200, {{"item", json::object()}}); },
         VaultError::server(0, QStringLiteral("Bad answer.")), {QStringLiteral("put")}},
        {"ticket to a remote http address", file, [](auto& fake) { fake.ticket = json {{"url", "http://example.com/up"}}; },
         VaultError::server(0, QStringLiteral("Bad answer.")), {QStringLiteral("put")}},
        {"upload cut short", file, [](auto& fake) { fake.cutUploads = true; }, std::nullopt, {QStringLiteral("put")}},
        {"401 on put", file, [](auto& fake) { fake.refuse[QStringLiteral("put")] = FakeMakerService::status(401, {{"error", "Sign in again."}}); },
         VaultError::server(401, QStringLiteral("Sign in again.")), {QStringLiteral("put")}},
        {"commit refused", file, [](auto& fake) { fake.refuse[QStringLiteral("commit")] = FakeMakerService::status(503); },
         VaultError::server(503, QStringLiteral("Varnok Cofra is coming soon.")), {QStringLiteral("put"), QStringLiteral("commit")}},
        {"a folder", dir.path(), [](auto&) {}, std::nullopt, {}},
        {"a missing file", dir.filePath(QStringLiteral("gone")), [](auto&) {}, std::nullopt, {}},
        {"a pipe", pipe, [](auto&) {}, std::nullopt, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        FakeMakerService fake;
        each.arrange(fake);
        const VaultSpace space = spaceOf(fake);
        const auto saved = offThread([&] { return space.saveFile(each.source, std::nullopt, {}); });
        ASSERT_FALSE(saved.ok());
        // Where no exact error is given, the text depends on the system, so just the kind is
        // checked and either of two is accepted.
        if (each.error)
            EXPECT_EQ(saved.error(), *each.error);
        else
            EXPECT_TRUE(saved.error().kind == VaultError::Case::system || saved.error().kind == VaultError::Case::unreachable)
                << saved.error().description().toStdString();
        // The full sequence is compared, so one action too many fails as well as one too few. The
        // upload is not among the actions: it falls between put and commit.
        std::vector<QString> actions;
        for (const auto& [action, body] : fake.actions)
            actions.push_back(action);
        EXPECT_EQ(actions, each.actions);
        EXPECT_TRUE(scratchFiles().isEmpty()) << scratchFiles().join(QLatin1Char(' ')).toStdString();
    }
}

TEST(VaultSpace, ListKeepsThisSpacesOpenItemsNewestFirst)
{
    FakeMakerService fake;
    const VaultSpace space = spaceOf(fake);
    // The two newest dates belong to items that must be dropped, this one and the damaged one. If
    // either slipped through it would stand at the top of the list.
    json other = listed(space, QStringLiteral("other space"), "2026-01-05T00:00:00.000Z", "elsewhere");
    json trashed = listed(space, QStringLiteral("trashed"), "2026-01-04T00:00:00.000Z");
    trashed["trashed"] = "2026-01-04T00:00:00.000Z";
    json damaged = listed(space, QStringLiteral("damaged"), "2026-01-06T00:00:00.000Z");
    // Changes the first four characters and keeps the length and the key, so the item looks whole
    // until its data is opened.
    damaged["data"] = "AAAA" + damaged["data"].get<std::string>().substr(4);
    // This item and the next share a date and must keep the order in which the service sent them.
    // Their ids are random, so sorting by id would not do that reliably.
    const json first = listed(space, QStringLiteral("first equal"), "2026-01-02T00:00:00.000Z");
    const json second = listed(space, QStringLiteral("second equal"), "2026-01-02T00:00:00.000Z");
    const json newest = listed(space, QStringLiteral("newest"), "2026-01-03T00:00:00.000Z");
    const json answer {{"items", {other, trashed, damaged, first, second, newest}}};
    // Despite its name, refuse also sets successful answers: here status 200 with a prepared list,
    // used for both calls to titles below.
    fake.refuse[QStringLiteral("items")] = FakeMakerService::status(200, answer);

    const auto titles = [&](bool includeTrash) {
        const auto entries = offThread([&] { return space.list(includeTrash); });
        QStringList names;
        for (const VaultEntry& entry : entries.value())
            names << entry.record.title;
        return names;
    };
    EXPECT_EQ(titles(false), (QStringList {QStringLiteral("newest"), QStringLiteral("first equal"), QStringLiteral("second equal")}));
    // With the trash included, the trashed item comes first because its date, 4 January, is later
    // than that of newest, 3 January. The trash is sorted in with the rest, not put after it.
    EXPECT_EQ(titles(true), (QStringList {QStringLiteral("trashed"), QStringLiteral("newest"), QStringLiteral("first equal"),
                                          QStringLiteral("second equal")}));

    // One element that is no object makes the whole list empty.
    fake.refuse[QStringLiteral("items")] = FakeMakerService::status(200, {{"items", {newest, 5}}});
    EXPECT_TRUE(titles(false).isEmpty());
    // A wrong form of the whole list gives an empty list, not an error, while a single damaged
    // item above is merely left out.
    fake.refuse[QStringLiteral("items")] = FakeMakerService::status(200, {{"items", "none"}});
    EXPECT_TRUE(titles(false).isEmpty());
}

TEST(VaultSpace, UnlockReadsDefaultsAndRefusesWhatIsMissing)
{
    FakeMakerService fake;
    const VaultSpace space = spaceOf(fake);
    const QByteArray itemKey = VaultCrypto::makeKey();
    const QUuid id = QUuid::createUuid();
    // The body is made and opened without asking the service, so this test needs no offThread.
    const json body = space.lockedBody(VaultRecord::make(VaultRecord::Kind::note, QStringLiteral("n")), id, itemKey).value();

    const auto plain = VaultSpace::unlock(body, spaceKey);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(plain.value().version, 1);
    // Only the space key was passed in, so the item key must have come out of the body, where it
    // is kept sealed.
    EXPECT_EQ(plain.value().key, itemKey);
    EXPECT_FALSE(plain.value().trashed);

    json odd = body;
    // A trash mark that is no date still counts as trashed, with the present time in its place.
    // Ignoring it would bring a trashed item back among the open ones.
    odd["trashed"] = "yesterday";
    // Taken before the call and set back one second, so a time rounded down to whole seconds still
    // passes.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    const auto trashed = VaultSpace::unlock(odd, spaceKey);
    // Both are asserted together because the next line reads the optional date.
    ASSERT_TRUE(trashed.ok() && trashed.value().trashed);
    EXPECT_GE(*trashed.value().trashed, before);

    struct Bad {
        const char* name;
        std::function<void(json&)> change;
    };
    // The case with another id uses a valid one, so a correct form is not enough: the id has to be
    // the one the item was sealed with.
    const std::vector<Bad> bad {
        {"no key", [](json& item) { item.erase("key"); }},
        {"no data", [](json& item) { item.erase("data"); }},
        {"id no uuid", [](json& item) { item["id"] = "not-a-uuid"; }},
        {"another id", [](json& item) { item["id"] = VaultFiles::lowerUuid(QUuid::createUuid()).toStdString(); }},
        {"data not text", [](json& item) { item["data"] = 7; }},
        {"damaged data", [](json& item) { item["data"] = "AAAA" + item["data"].get<std::string>().substr(4); }},
    };
    for (const Bad& each : bad) {
        SCOPED_TRACE(each.name);
        // Each case changes its own copy, so the changes do not add up.
        json item = body;
        each.change(item);
        // The right item key is passed in here, yet the case without a key in the item still
        // fails: knowing the key does not excuse its absence.
        EXPECT_EQ(VaultSpace::unlock(item, spaceKey, itemKey).error(), VaultError::damaged());
    }
    // Without an item key the sealed one has to be opened, which the wrong space key cannot do.
    EXPECT_EQ(VaultSpace::unlock(body, QByteArray(32, 'x')).error(), VaultError::damaged());
}

TEST(VaultSpace, SaveSendsTypeAndVersion)
{
    FakeMakerService fake;
    const VaultSpace space = spaceOf(fake);
    const auto made = offThread([&] { return space.save(VaultRecord::make(VaultRecord::Kind::note, QStringLiteral("n"))); });
    ASSERT_TRUE(made.ok()) << made.error().description().toStdString();
    EXPECT_EQ(lastAction(fake, QStringLiteral("put"))["type"], "record");
    // A new record is sent with version 0 and comes back as 1. Replacing it further down sends
    // that 1, the version the change is based on.
    EXPECT_EQ(lastAction(fake, QStringLiteral("put"))["version"], 0);
    EXPECT_EQ(made.value().version, 1);

    VaultEntry file = made.value();
    // Only the record is replaced; id, key and version stay those of the first save, so the second
    // one updates the same item. The type sent follows the new record's kind, from record to file.
    file.record = VaultRecord::make(VaultRecord::Kind::file, QStringLiteral("f"), QList<VaultRecord::Field> {}, {},
                                    VaultRecord::FileInfo {QStringLiteral("f"), 1});
    const auto replaced = offThread([&] { return space.save(file.record, file); });
    ASSERT_TRUE(replaced.ok()) << replaced.error().description().toStdString();
    EXPECT_EQ(lastAction(fake, QStringLiteral("put"))["type"], "file");
    EXPECT_EQ(lastAction(fake, QStringLiteral("put"))["version"], 1);
    EXPECT_EQ(replaced.value().id, made.value().id);
    EXPECT_EQ(replaced.value().key, made.value().key);
}

TEST(VaultSpace, TrashRestorePurgeAndUsage)
{
    FakeMakerService fake;
    fake.usage = {{"quota", 1000}, {"used", 250}};
    const VaultSpace space = spaceOf(fake);
    const auto entry = offThread([&] { return space.save(VaultRecord::make(VaultRecord::Kind::note, QStringLiteral("n"))); }).value();
    // No prepared answer is set for the list, so the counts reflect what the earlier calls did to
    // the fake's own items.
    const auto count = [&](bool includeTrash) { return offThread([&] { return space.list(includeTrash); }).value().size(); };

    ASSERT_TRUE(offThread([&] { return space.trash(entry); }).ok());
    EXPECT_EQ(count(false), 0);
    EXPECT_EQ(count(true), 1);
    ASSERT_TRUE(offThread([&] { return space.untrash(entry); }).ok());
    EXPECT_EQ(count(false), 1);
    // Taking an item out of the trash is the service's restore action. It is unrelated to the
    // method restore, which writes a file to a folder.
    EXPECT_EQ(lastAction(fake, QStringLiteral("restore"))["id"], VaultFiles::lowerUuid(entry.id).toStdString());
    ASSERT_TRUE(offThread([&] { return space.purge(entry); }).ok());
    EXPECT_EQ(count(true), 0);

    const auto usage = offThread([&] { return space.usage(); });
    ASSERT_TRUE(usage.ok());
    EXPECT_EQ(usage.value().quota, 1000);
    EXPECT_EQ(usage.value().used, 250);
    // Usage of the wrong form reads like an empty object and is not an error, so the earlier 1000
    // and 250 must not linger.
    fake.refuse[QStringLiteral("me")] = FakeMakerService::status(200, {{"usage", 5}});
    EXPECT_EQ(offThread([&] { return space.usage(); }).value(), VaultUsage::fromJson(json::object()));
}

TEST(VaultSpace, RestoreStaysInTheTargetFolderNeverOverwritesAndLeavesNothingOfAMismatch)
{
    QTemporaryDir source;
    const QString file = source.filePath(QStringLiteral("Report.pdf"));
    ASSERT_TRUE(TestSupport::writeFile(file, "the report"));
    FakeMakerService fake;
    const VaultSpace space = spaceOf(fake);
    const VaultEntry entry = offThread([&] { return space.saveFile(file, std::nullopt, {}); }).value();

    QTemporaryDir target;
    // Differs from Report.pdf only in case. It must count as taken even on a file system that
    // tells the two apart, hence the expected name Report 2.pdf.
    ASSERT_TRUE(TestSupport::writeFile(target.filePath(QStringLiteral("REPORT.PDF")), "mine"));
    const auto second = offThread([&] { return space.restore(entry, target.path()); });
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.value(), target.filePath(QStringLiteral("Report 2.pdf")));
    EXPECT_EQ(TestSupport::readFile(target.filePath(QStringLiteral("REPORT.PDF"))), "mine");

    for (const char* name : {"../x", "a/b", "", ".profile", " :x: "}) {
        SCOPED_TRACE(name);
        VaultEntry renamed = entry;
        // Changes just the name in the local entry. The stored content stays the same, so one
        // upload serves all these names, and ../x must end up as a plain file inside the target.
        renamed.record.file->name = QString::fromLatin1(name);
        const auto restored = offThread([&] { return space.restore(renamed, target.path()); });
        ASSERT_TRUE(restored.ok());
        EXPECT_EQ(QFileInfo(restored.value()).absolutePath(), target.path());
    }

    // Taken once the successful restores are done, so the comparison at the end shows that the
    // three failing ones added nothing.
    const QStringList before = QDir(target.path()).entryList(QDir::Files);
    VaultEntry wrongSize = entry;
    // The text is 10 bytes long. The download itself is complete, so what fails is the comparison
    // with the size in the record.
    wrongSize.record.file->size = 11;
    EXPECT_EQ(offThread([&] { return space.restore(wrongSize, target.path()); }).error(), VaultError::damaged());
    // Set after the wrong-size case, so that one meets an unaltered download and fails for its own
    // reason.
    fake.downloadExtra = "more";
    EXPECT_EQ(offThread([&] { return space.restore(entry, target.path()); }).error(),
              VaultError::server(0, QStringLiteral("The download didn't finish. Try again.")));
    VaultEntry noFile = entry;
    noFile.record.file.reset();
    // An entry without file details must be refused before any request, so the count has to stay
    // the same.
    const size_t requests = fake.requests().size();
    EXPECT_EQ(offThread([&] { return space.restore(noFile, target.path()); }).error(), VaultError::damaged());
    EXPECT_EQ(fake.requests().size(), requests);
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), before);
    EXPECT_TRUE(scratchFiles().isEmpty()) << scratchFiles().join(QLatin1Char(' ')).toStdString();
}

TEST(VaultFiles, SafeAndFreeNames)
{
    // Slash and colon become dashes, outer spaces and control characters go, and an empty name
    // gets a default. A leading dot would hide the file, so the default is put before it: ../x
    // first becomes ..-x and then Restored file..-x.
    const std::vector<std::pair<QString, QString>> safe {
        {QStringLiteral(" a/b:c "), QStringLiteral("a-b-c")},
        {QString(), QStringLiteral("Restored file")},
        {QStringLiteral(".profile"), QStringLiteral("Restored file.profile")},
        {QStringLiteral("../x"), QStringLiteral("Restored file..-x")},
        {QStringLiteral("tab\there"), QStringLiteral("tabhere")},
        {QStringLiteral("Report.pdf"), QStringLiteral("Report.pdf")},
    };
    for (const auto& [name, expected] : safe)
        EXPECT_EQ(VaultFiles::safeName(name), expected) << name.toStdString();

    QTemporaryDir dir;
    // freeName returns a full path; only the last part is compared. It creates nothing, so the
    // test writes each file itself before asking again.
    const auto freeIn = [&](const QString& name) { return QFileInfo(VaultFiles::freeName(name, dir.path())).fileName(); };
    EXPECT_EQ(freeIn(QStringLiteral("report.pdf")), QStringLiteral("report.pdf"));
    ASSERT_TRUE(TestSupport::writeFile(dir.filePath(QStringLiteral("REPORT.PDF")), "x"));
    EXPECT_EQ(freeIn(QStringLiteral("report.pdf")), QStringLiteral("report 2.pdf"));
    ASSERT_TRUE(TestSupport::writeFile(dir.filePath(QStringLiteral("report 2.pdf")), "x"));
    // Both the plain name and number 2 are taken when case is ignored, so 3 is next. The result
    // keeps the case that was asked for.
    EXPECT_EQ(freeIn(QStringLiteral("Report.pdf")), QStringLiteral("Report 3.pdf"));
    ASSERT_TRUE(TestSupport::writeFile(dir.filePath(QStringLiteral("Notes")), "x"));
    // Without an extension the number goes at the end.
    EXPECT_EQ(freeIn(QStringLiteral("Notes")), QStringLiteral("Notes 2"));
}
