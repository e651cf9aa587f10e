/*
 * Drives VaultLock from the first connect link to the locked record, using a fake service, an
 * in-memory grant store and captured toasts. The fixture replaces VaultLock's static hooks with
 * lambdas that write to its own members, so a test reads `links` and `said` to learn what a person
 * would have met. A link goes out through openLink, answer() builds a sealed reply from the latest
 * link, and handle() takes that reply and may start a run on the files that waited. Runs end in
 * the background, so waitForRun() has to come before a check of results. The hooks and overrides
 * are static, so TearDown puts them back before the fixture goes.
 */
#include "common/FakeMakerService.h"
#include "common/TestSupport.h"
#include "cloud/CloudService.h"
#include "cloud/RemoteAccounts.h"
#include "core/L.h"
#include "panels/VaultLock.h"
#include "panels/VaultLockTexts.h"
#include "platform/PrivateFolder.h"
#include "run/WorkPools.h"
#include "securerecords/VaultConnectRequest.h"
#include "securerecords/VaultCrypto.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

using nlohmann::json;

namespace {

// One toast as it was shown. The comparison takes in `over` as well, so a toast with the right
// words over the wrong window still fails a test.
struct Said {
    QString text;
    QString symbol;
    QWidget* over = nullptr;
    bool operator==(const Said&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. The window
// is not printed, so two toasts that read the same in a message may still differ in `over`.
void PrintTo(const Said& said, std::ostream* out) { *out << said.text.toStdString() << " [" << said.symbol.toStdString() << "]"; }

const QString warning = QStringLiteral("exclamationmark.triangle.fill");

// A drive whose download writes the entry's name into the folder it is given,
// noting that folder and its mode.
class LockTestDrive : public CloudService {
public:
    // This and the next overrides are stubs with empty answers. The drive test reads only what
    // download() leaves in `folders`.
    QString rootID() override { return {}; }
    std::vector<RemoteEntry> list(const QString&) override { return {}; }
    std::optional<QByteArray> preview(const RemoteEntry&) override { return std::nullopt; }
    RemoteEntry makeFolder(const QString&, const QString&) override { return {}; }
    QString move(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    bool removeIfEmpty(const QString&) override { return false; }
    QString download(const RemoteEntry& entry, const QString& folder) override
    {
        // The mode has to be read here, during the download, because the test expects the folder
        // to be gone once the run is over. The struct starts zeroed, so a failed stat records mode
        // 0 and can't pass for 0700.
        struct stat info {};
        ::stat(QFile::encodeName(folder).constData(), &info);
        // The mask drops the file-type bits: a private folder's 040700 is recorded as 0700.
        folders.push_back({folder, int(info.st_mode & 0777)});
        const QString copy = folder + QLatin1Char('/') + entry.name;
        TestSupport::writeFile(copy, "drive bytes");
        return copy;
    }
    // Each download adds its target folder and that folder's permission bits, in call order.
    std::vector<std::pair<QString, int>> folders;
};

class VaultLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hooks are copied before they are replaced, since they are static and outlive this
        // fixture.
        savedInstalled = VaultLock::isInstalled;
        savedOpen = VaultLock::openLink;
        savedToast = VaultLock::showToast;
        VaultLock::reset();
        VaultLock::usePool(&pools.pool(WorkPools::Pool::vault));
        store = std::make_shared<MemoryGrantStore>();
        // The fixture keeps its own pointer to the store, so a test can check whether a grant is
        // still saved without asking the destination.
        VaultLock::destinationOverride = std::make_shared<VaultDestination>(QStringLiteral("tresk"), QStringLiteral("varnok-tresk"), store);
        // The lambda reads `installed` when it is called, so a test can make the app appear or
        // vanish between two locks.
        VaultLock::isInstalled = [this] { return installed; };
        VaultLock::openLink = [this](const QUrl& link) { links << link; };
        VaultLock::showToast = [this](const QString& text, const QString& symbol, QWidget* over) {
            // Texts are recorded after TestSupport::seen has been applied, so expected texts have
            // to be written in that form.
            said.push_back({TestSupport::seen(text), symbol, over});
        };
        window.resize(400, 300);
    }
    void TearDown() override
    {
        // The hooks installed by SetUp capture `this`. They must be replaced by the saved ones
        // here, or a later call would reach into a destroyed fixture.
        VaultLock::reset();
        VaultLock::destinationOverride.reset();
        VaultLock::isInstalled = savedInstalled;
        VaultLock::openLink = savedOpen;
        VaultLock::showToast = savedToast;
        RemoteAccounts::setServiceOverride({});
        // The Arabic test turns the language on. Turning it off here, and not at the end of that
        // test, also covers a test that stops early at a failed ASSERT.
        L::fixLanguageForRun(false);
    }

    // The secure-records app's answer to the last connect link.
    QUrl answer(const QString& nonce = {})
    {
        // Needs a link to have been opened already, because last() on an empty list is not
        // allowed. The public key and the nonce both come from the newest link, so after two
        // requests the reply belongs to the second.
        const auto request = VaultConnectRequest::fromLink(links.last());
        // The key is 32 bytes of 'g'. Tests that open a stored record pass the same bytes to
        // unlock(), so the two must change together. An empty `nonce` argument echoes the
        // request's own, while a given one makes an answer that doesn't match.
        const json grant {{"space", "tresk"}, {"server", fake.address().toStdString()}, {"token", "test-token"},
                          {"key", QByteArray(32, 'g').toBase64().toStdString()},
                          {"nonce", (nonce.isEmpty() ? request->nonce : nonce).toStdString()}};
        const QString sealed = VaultCrypto::sealTo(request->publicKey, QByteArray::fromStdString(grant.dump()),
                                                   QStringLiteral("grant:tresk")).value();
        // Percent-encoding keeps characters that mean something in a query, such as + or &, from
        // changing the sealed text on its way through the URL.
        return QUrl(QStringLiteral("varnok-tresk://cofra?grant=") + QString::fromLatin1(QUrl::toPercentEncoding(sealed)));
    }
    // Pairs with no file waiting, then drops the pairing toasts so that `said` starts with what
    // the test itself causes. The steps need this order, because answer() reads the link that
    // VaultLock::connect has just opened.
    void connect()
    {
        VaultLock::connect(&window);
        ASSERT_TRUE(VaultLock::handle(answer()));
        said.clear();
    }
    // ASSERT_TRUE needs a function that returns void. When it fails it leaves this helper, and the
    // calling test goes on unless it checks for that.
    void waitForRun() { ASSERT_TRUE(TestSupport::waitFor([] { return !VaultLock::isBusy(); })); }
    // The path depends on the name alone, so asking for "a.txt" twice writes the same file again
    // and gives the same path.
    QString file(const QString& name, const QByteArray& bytes = "content")
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(TestSupport::writeFile(path, bytes));
        return path;
    }
    QList<VaultLock::Source> sources(const QStringList& paths)
    {
        QList<VaultLock::Source> list;
        for (const QString& path : paths)
            list << VaultLock::Source::file(path);
        return list;
    }
    // Fills in the fixture's window, so each comparison with a toast built here also checks where
    // it was shown.
    Said toast(const QString& text, const QString& symbol) { return Said {text, symbol, &window}; }
    // Each comparison adds 0 or 1, so this is the number of "commit" actions the fake service
    // received.
    size_t committed() const
    {
        size_t count = 0;
        for (const auto& [action, body] : fake.actions)
            count += action == QLatin1String("commit");
        return count;
    }

    FakeMakerService fake;
    WorkPools pools;
    QTemporaryDir dir;
    QWidget window;
    // Read by the isInstalled hook. Tests set it to false to play a Mac without the app.
    bool installed = true;
    std::shared_ptr<MemoryGrantStore> store;
    QList<QUrl> links;
    std::vector<Said> said;

private:
    std::function<bool()> savedInstalled;
    std::function<void(const QUrl&)> savedOpen;
    std::function<void(const QString&, const QString&, QWidget*)> savedToast;
};

} // namespace

// An empty choice stays silent, even about pairing. With the app missing, lock() and connect()
// give the same warning, open no link and leave nothing waiting, so a later pairing can't lock a
// file from an attempt that was refused.
TEST_F(VaultLockTest, NothingChosenShowsNothingAndAMissingAppOnlyWarns)
{
    VaultLock::lock({}, &window);
    EXPECT_TRUE(said.empty());

    installed = false;
    VaultLock::lock(sources({file(QStringLiteral("a.txt"))}), &window);
    VaultLock::connect(&window);
    const Said missing = toast(QStringLiteral("Varnok Cofra isn't on this Mac. Install it from varnok.com, then try again."), warning);
    EXPECT_EQ(said, (std::vector<Said> {missing, missing}));
    EXPECT_TRUE(links.isEmpty());
    EXPECT_TRUE(VaultLock::waiting().isEmpty());
    EXPECT_EQ(VaultLock::blocker(true), std::nullopt);
}

// Follows one file the whole way: without a grant it is parked and a link is opened, a wrong nonce
// leaves it parked, and the right one hands it to a run.
TEST_F(VaultLockTest, TheFirstLockPairsThenTheWaitingFileIsLocked)
{
    const QString path = file(QStringLiteral("Report.pdf"));
    VaultLock::lock(sources({path}), &window);
    // An ASSERT, because first() here and answer() further down both need a link in the list.
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first().scheme(), QStringLiteral("varnok-cofra"));
    EXPECT_EQ(said, (std::vector<Said> {toast(QStringLiteral("Varnok Cofra will ask to connect Varnok Dossa. If it's locked, unlock it "
                                                             "first. Then say yes, and the copy is locked in."),
                                              QStringLiteral("lock.shield"))}));
    EXPECT_EQ(VaultLock::waiting().size(), 1);

    // An answer that does not match warns and keeps the files waiting.
    said.clear();
    EXPECT_TRUE(VaultLock::handle(answer(QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA=="))));
    EXPECT_EQ(said, (std::vector<Said> {toast(QStringLiteral("That answer from Varnok Cofra didn't match this Mac's request. Try Lock "
                                                             "in Cofra again."), warning)}));
    EXPECT_EQ(VaultLock::waiting().size(), 1);

    said.clear();
    // The same link is answered a second time and now works, so a mismatch must not use up the
    // pending request. The waiting list is already empty when handle() returns, before the run has
    // finished.
    EXPECT_TRUE(VaultLock::handle(answer()));
    EXPECT_TRUE(VaultLock::waiting().isEmpty());
    waitForRun();
    EXPECT_EQ(said, (std::vector<Said> {toast(QStringLiteral("Locking Report.pdf in your Cofra…"), QStringLiteral("lock.fill")),
                                        toast(QStringLiteral("Report.pdf is locked in your Cofra. The original is still here."),
                                              QStringLiteral("lock.shield.fill"))}));
    // One file means one commit, and the original has to survive, since locking puts in a copy.
    EXPECT_EQ(committed(), 1u);
    EXPECT_EQ(VaultLock::lastRun()->done, 1);
    EXPECT_TRUE(QFile::exists(path));
    // The record carries where the original is.
    const auto entries = VaultLock::destination()->connectedSpace()->unlock(fake.items.begin()->second, QByteArray(32, 'g'));
    // The record opens with the key that answer() put in the grant, which shows that the run
    // encrypted with the granted key. It is an ASSERT because value() is read next.
    ASSERT_TRUE(entries.ok());
    // The note names the folder of the original, not its full path. The file name is in the title.
    EXPECT_EQ(entries.value().record.notes, QStringLiteral("Locked in from Varnok Dossa. The original is in ") + dir.path() + QStringLiteral("."));
    EXPECT_EQ(entries.value().record.title, QStringLiteral("Report.pdf"));

    // False means the link is not an answer for VaultLock. A refused answer still gives true, so
    // the result tells whose link it was and not whether pairing worked.
    EXPECT_FALSE(VaultLock::handle(QUrl(QStringLiteral("varnok-tresk://scan"))));
}

// A pairing started by connect() has no files behind it, so its answer ends in a single toast and
// no run.
TEST_F(VaultLockTest, AnAnswerWithNothingWaitingOnlySaysConnected)
{
    VaultLock::lock(sources({file(QStringLiteral("a.txt"))}), &window);
    said.clear();
    // Connecting from the Storage window drops what waited.
    VaultLock::connect(&window);
    EXPECT_TRUE(VaultLock::waiting().isEmpty());
    // This text ends at "Then say yes." where lock() adds that the copy is locked in, because here
    // no copy will follow.
    EXPECT_EQ(said.back(), toast(QStringLiteral("Varnok Cofra will ask to connect Varnok Dossa. If it's locked, unlock it first. "
                                                "Then say yes."), QStringLiteral("lock.shield")));
    said.clear();
    EXPECT_TRUE(VaultLock::handle(answer()));
    EXPECT_EQ(said, (std::vector<Said> {toast(QStringLiteral("Varnok Dossa is connected to your Cofra."), QStringLiteral("checkmark.seal.fill"))}));
    EXPECT_FALSE(VaultLock::isBusy());
    // Not one action reached the service, so the dropped a.txt was not locked behind the person's
    // back.
    EXPECT_TRUE(fake.actions.empty());
}

TEST_F(VaultLockTest, ProblemsAreToldAfterTheCountOfWhatWasLocked)
{
    connect();
    QDir(dir.path()).mkdir(QStringLiteral("Folder"));
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    // Opening a pipe to read blocks until something writes to it, so the run has to turn it down
    // before reading or it would not end.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // `shown` is the last toast of the run and `done` the number of files locked. The number of
    // problems is worked out from these.
    struct Case {
        const char* name;
        QStringList files;
        QString shown;
        int done;
    };
    // In the first case the run has to go on past the folder: a.txt and c.txt are locked and the
    // message opens with "2 locked". With nothing locked, as in the other two, the count is left
    // out and the problem stands alone.
    const std::vector<Case> cases {
        {"a folder between two files", {file(QStringLiteral("a.txt")), dir.filePath(QStringLiteral("Folder")), file(QStringLiteral("c.txt"))},
         QStringLiteral("2 locked in your Cofra. Folder is a folder. Choose the files inside it."), 2},
        {"a file gone", {dir.filePath(QStringLiteral("gone.txt"))}, QStringLiteral("gone.txt isn't there any more."), 0},
        {"a pipe", {pipe}, QStringLiteral("pipe isn't a file that can be locked."), 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        said.clear();
        VaultLock::lock(sources(each.files), &window);
        waitForRun();
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), toast(each.shown, warning));
        EXPECT_EQ(VaultLock::lastRun()->done, each.done);
        // Each file ends up either locked or as one problem: 3 chosen less 2 done leaves 1 in the
        // first case, and 1 less 0 leaves 1 in the others.
        EXPECT_EQ(VaultLock::lastRun()->problems.size(), each.files.size() - each.done);
    }
    // `said` is cleared at the start of each round, so what it holds here is from the last case,
    // the pipe. The starting toast appears even though nothing could be locked.
    EXPECT_EQ(said.front(), toast(QStringLiteral("Locking pipe in your Cofra…"), QStringLiteral("lock.fill")));

    said.clear();
    VaultLock::lock(sources({file(QStringLiteral("x.txt")), file(QStringLiteral("y.txt"))}), &window);
    waitForRun();
    // With more than one file the toasts give a count where a single file would be named.
    EXPECT_EQ(said, (std::vector<Said> {toast(QStringLiteral("Locking 2 files in your Cofra…"), QStringLiteral("lock.fill")),
                                        toast(QStringLiteral("2 files are locked in your Cofra. The originals are still here."),
                                              QStringLiteral("lock.shield.fill"))}));
    // Runs with problems must leave the scratch folder as empty as runs without.
    EXPECT_TRUE(QDir(*PrivateFolder::scratch()).isEmpty());
}

TEST_F(VaultLockTest, ServiceRefusalsAreWordedForThePerson)
{
    connect();
    fake.refuse[QStringLiteral("put")] = FakeMakerService::status(503);
    VaultLock::lock(sources({file(QStringLiteral("a.txt"))}), &window);
    waitForRun();
    // The 503 is reported with the file's name in front. The 401 below concerns the connection and
    // not one file, so its sentence has no name.
    EXPECT_EQ(said.back(), toast(QStringLiteral("a.txt wasn't locked in: Varnok Cofra is coming soon."), warning));

    // A 401 on the first of several: every file has a problem, the first one is shown.
    said.clear();
    fake.refuse[QStringLiteral("put")] = FakeMakerService::status(401, {{"error", "Sign in again."}});
    VaultLock::lock(sources({file(QStringLiteral("a.txt")), file(QStringLiteral("b.txt"))}), &window);
    waitForRun();
    EXPECT_EQ(said.back(), toast(QStringLiteral("Varnok Cofra disconnected Varnok Dossa. Lock in Cofra again to reconnect."), warning));
    // The two problems differ because the 401 on a.txt drops the grant during the run. When
    // b.txt's turn comes there is no connection left, so it gets the "connect first" sentence.
    EXPECT_EQ(VaultLock::lastRun()->problems,
              (QStringList {QStringLiteral("Varnok Cofra disconnected Varnok Dossa. Lock in Cofra again to reconnect."),
                            QStringLiteral("Connect Varnok Dossa to Varnok Cofra first.")}));
    EXPECT_FALSE(VaultLock::destination()->isConnected());
    // The grant has to leave the store as well as the destination, or it could be loaded again
    // after the service had withdrawn it.
    EXPECT_FALSE(store->load(QStringLiteral("tresk")));

    // The next lock asks to connect again.
    links.clear();
    VaultLock::lock(sources({file(QStringLiteral("a.txt"))}), &window);
    EXPECT_EQ(links.size(), 1);
}

TEST_F(VaultLockTest, AnAnswerThatArrivesWhileARunIsBusyDropsTheWaitingFiles)
{
    connect();
    VaultLock::lock(sources({file(QStringLiteral("a.txt"))}), &window);
    // The rest depends on this run still being busy when the answer comes, so nothing waits for it
    // until the last line.
    ASSERT_TRUE(VaultLock::isBusy());
    // Dropping the grant while a.txt is being locked makes the next lock() pair again. That is how
    // b.txt comes to wait during a run.
    VaultLock::destination()->forget();
    VaultLock::lock(sources({file(QStringLiteral("b.txt"))}), &window);
    EXPECT_EQ(VaultLock::waiting().size(), 1);
    said.clear();
    EXPECT_TRUE(VaultLock::handle(answer()));
    EXPECT_TRUE(VaultLock::waiting().isEmpty());
    EXPECT_EQ(said.front(), toast(QStringLiteral("Already locking files in your Cofra. Try again when it's done."), warning));
    // The run uses the fixture's pool, folder and fake service, so it has to end before they are
    // torn down.
    waitForRun();
}

TEST_F(VaultLockTest, AnAnswerFromAnotherProgramIsRefused)
{
    // The fixture doesn't save this static hook, so the test keeps the old checker and puts it
    // back itself.
    const auto savedChecker = VKTrust::checker;
    VKTrust::checker = [](const VKTrust::Caller& caller) -> std::optional<VKTrust::Signature> {
        const QString id = caller.executable.endsWith(QLatin1String("cofra")) ? QStringLiteral("com.varnok.cofra") : QStringLiteral("com.varnok.korvel");
        return VKTrust::Signature {id, VKTrust::teamID, true};
    };
    VaultLock::connect(&window);
    said.clear();
    // The nonce and the seal are right, so the sender is the sole reason for the refusal. handle()
    // still returns true, as the link was one of its own.
    EXPECT_TRUE(VaultLock::handle(answer(), VKTrust::Caller::bundle(QStringLiteral("/opt/varnok/korvel"))));
    EXPECT_FALSE(VaultLock::destination()->isConnected());
    EXPECT_EQ(said.back().symbol, warning);
    // The same request can still be answered after the refusal, so another program can't spoil a
    // pairing by replying first.
    EXPECT_TRUE(VaultLock::handle(answer(), VKTrust::Caller::bundle(QStringLiteral("/opt/varnok/cofra"))));
    EXPECT_TRUE(VaultLock::destination()->isConnected());
    VKTrust::checker = savedChecker;
}

TEST_F(VaultLockTest, ADriveFileIsCopiedIntoAPrivateFolderThatGoesAfterwards)
{
    auto drive = std::make_shared<LockTestDrive>();
    // The lambda shares ownership of the drive, so the test can read `folders` after the run.
    RemoteAccounts::setServiceOverride([drive](const RemoteAccount&) { return drive; });
    connect();
    RemoteAccount account {QStringLiteral("google:1"), CloudProvider::google, QStringLiteral("ana@example.com")};
    RemoteEntry entry;
    entry.id = QStringLiteral("f1");
    entry.name = QStringLiteral("Plan.txt");
    // Matches the 11 bytes of "drive bytes" that download() writes.
    entry.size = 11;
    VaultLock::lock({VaultLock::Source::drive(account, entry)}, &window);
    waitForRun();
    EXPECT_EQ(said.back(), toast(QStringLiteral("Plan.txt is locked in your Cofra. The original is still here."), QStringLiteral("lock.shield.fill")));
    // One entry means one download into one folder, and front() needs it to exist.
    ASSERT_EQ(drive->folders.size(), 1u);
    EXPECT_TRUE(QFileInfo(drive->folders.front().first).fileName().startsWith(QStringLiteral("varnok-dossa-lock-")));
    EXPECT_EQ(drive->folders.front().second, 0700);
    // The folder held a readable copy of the drive file, so it must be gone when the run ends.
    EXPECT_FALSE(QFileInfo::exists(drive->folders.front().first));
    const auto entryOf = VaultLock::destination()->connectedSpace()->unlock(fake.items.begin()->second, QByteArray(32, 'g'));
    // The note names the drive and its account. The path that was locked lay in the temporary
    // folder and would lead nowhere.
    EXPECT_EQ(entryOf.value().record.notes,
              QStringLiteral("Locked in from Google Drive (ana@example.com). The original is still on the drive."));
}

TEST_F(VaultLockTest, ArabicWhereTheTextsHaveIt)
{
    L::fixLanguageForRun(true);
    // The first lock finds no app and leaves nothing waiting. The second, with the app back, opens
    // the link that both answers below reply to.
    installed = false;
    VaultLock::lock(sources({file(QStringLiteral("a.txt"))}), &window);
    installed = true;
    VaultLock::lock(sources({file(QStringLiteral("a.txt")), file(QStringLiteral("b.txt"))}), &window);
    EXPECT_TRUE(VaultLock::handle(answer(QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA=="))));
    EXPECT_TRUE(VaultLock::handle(answer()));
    waitForRun();
    std::vector<QString> texts;
    for (const Said& each : said)
        texts.push_back(each.text);
    // One text per step, in order: app missing, pairing asked, answer not matching, run started,
    // run done. The count follows the language of its sentence, ٢ in the Arabic one and 2 in the
    // English one.
    EXPECT_EQ(texts, (std::vector<QString> {
                         QStringLiteral("Varnok Cofra غير موجود على هذا الماك. ثبّته من varnok.com ثم حاول مجددًا."),
                         QStringLiteral("سيطلب Varnok Cofra ربط Varnok Dossa. إن كان مقفلًا فافتحه أولًا. ثم وافق، وستُقفل النسخة فيه."),
                         QStringLiteral("رد Varnok Cofra لم يطابق طلب هذا الماك. جرّب «اقفل في Cofra» مجددًا."),
                         QStringLiteral("يقفل ٢ ملفات في Cofra…"),
                         QStringLiteral("2 files are locked in your Cofra. The originals are still here."),
                     }));
    // A toast shows Arabic digits; the English-only sentences keep their own.
    EXPECT_EQ(TestSupport::seen(L::digits(VaultLockTexts::lockedSeveral(2))),
        QStringLiteral("2 files are locked in your Cofra. The originals are still here."));
    EXPECT_EQ(TestSupport::seen(L::digits(VaultLockTexts::withProblems(2, QStringLiteral("Photos is a folder.")))),
        QStringLiteral("2 locked in your Cofra. Photos is a folder."));
}
