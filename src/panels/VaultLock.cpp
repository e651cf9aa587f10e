/*
 * Copies chosen files into the records app, pairing with it first when there is no connection.
 * lock() checks that the app is installed, then connected, then that no run is going. Without a
 * connection the files are parked in the shared LockState, and handle() takes them up once the
 * pairing answer is accepted. With one, startLockRun() builds a LockRun and lockNext() works
 * through it, one worker job at a time, until finishLockRun() stores the result and shows the
 * toast. LockState has no mutex, so worker code must stay out of it.
 */
#include "panels/VaultLock.h"

#include "cloud/CloudError.h"
#include "cloud/CloudService.h"
#include "cloud/RemoteCopy.h"
#include "core/AppConfig.h"
#include "core/L.h"
#include "core/MemoryKeychain.h"
#include "panels/Toast.h"
#include "panels/VaultLockTexts.h"
#include "platform/FileSystem.h"
#include "planning/Scanner.h"
#include "securerecords/VaultFiles.h"
#include "suite/SiblingApps.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcVaultLock, "com.varnok.tresk.cofra.lock")

namespace {

// How one file ended: locked, refused by the service, or refused with a sentence of its own.
struct LockOutcome {
    bool locked = false;
    // Set when save() failed. lockProblem() then words it on the window's thread, and problem
    // stays empty.
    std::optional<VaultError> error;
    QString problem;
};

struct LockState {
    std::shared_ptr<VaultDestination> live;
    // Files parked by lock() until handle() accepts a pairing answer. A later request without a
    // connection replaces them instead of adding to them.
    QList<VaultLock::Source> waiting;
    // A QPointer, because the window may be closed before the answer arrives; it then reads as
    // null.
    QPointer<QWidget> waitingWindow;
    // True from startLockRun() to finishLockRun(); lock() refuses a second run in between.
    bool busy = false;
    std::optional<VaultLock::Run> lastRun;
    QThreadPool* pool = nullptr;
};

LockState& lockState()
{
    // Made on the first call and kept until the program ends, so every caller shares the same
    // state.
    static LockState state;
    return state;
}

// One run: its files, the connection taken when it started and the window it reports over.
struct LockRun {
    QList<VaultLock::Source> sources;
    std::shared_ptr<VaultDestination> destination;
    QPointer<QWidget> over;
    // Index of the next source to start. It moves on when a file is taken, not when it is done.
    qsizetype next = 0;
    // done and problems are changed on the window's thread alone, so they need no lock. Each file
    // adds to exactly one of them.
    int done = 0;
    QStringList problems;
};

void lockToast(const QString& text, const QString& symbol, QWidget* over) { VaultLock::showToast(text, symbol, over); }
void lockWarn(const QString& text, QWidget* over) { lockToast(text, QStringLiteral("exclamationmark.triangle.fill"), over); }

LockOutcome lockRefused(const QString& problem) { return LockOutcome {false, std::nullopt, problem}; }

LockOutcome lockSent(const VaultResult<VaultEntry>& saved)
{
    if (saved)
        return LockOutcome {true, std::nullopt, {}};
    return LockOutcome {false, saved.error(), {}};
}

// Runs on a worker: the checks that need the disk, then the save.
LockOutcome lockLocalFile(const QString& path, const QString& name, const QString& notes, VaultDestination& destination)
{
    // QFileInfo follows links, so a link whose target is gone counts as missing here.
    const QFileInfo info(path);
    if (!info.exists())
        return lockRefused(VaultLockTexts::fileGone(name));
    // The regular-file test below would refuse a folder too, but with a sentence that gives less
    // help.
    if (info.isDir())
        return lockRefused(VaultLockTexts::folder(name));
    if (Scanner::isCloudOnly(path))
        return lockRefused(VaultLockTexts::cloudOnly(name));
    // A pipe or a device would block the reader or never end.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return lockRefused(VaultLockTexts::notLockable(name));
    return lockSent(destination.save(path, name, notes));
}

// Runs on a worker: downloads the drive file into a folder of its own, then saves that copy. The
// folder goes away on every path out once the guard exists.
LockOutcome lockDriveFile(const VaultLock::Source& source, const QString& notes, VaultDestination& destination)
{
    const auto folder = VaultLock::privateFolder();
    if (!folder)
        return lockRefused(VaultLockTexts::noPrivateFolder());
    // The destructor runs after the return value is built, so the copy is still on disk while
    // save() reads it. It also runs when the download throws.
    struct RemoveFolder {
        QString path;
        ~RemoveFolder() { (void)FileSystem::removeTree(path); }
    } removeAfterwards {*folder};
    QString copy;
    try {
        copy = RemoteAccounts::service(source.account)->download(source.entry, *folder);
    } catch (const CloudError& error) {
        // A failed download becomes this file's problem, so the run goes on with the next file.
        return lockRefused(error.description);
    } catch (const std::exception& error) {
        return lockRefused(QString::fromLocal8Bit(error.what()));
    }
    return lockSent(destination.save(copy, QFileInfo(copy).fileName(), notes));
}

LockOutcome lockSource(const VaultLock::Source& source, const QString& notes, VaultDestination& destination)
{
    if (source.kind == VaultLock::Source::Kind::drive)
        return lockDriveFile(source, notes, destination);
    return lockLocalFile(source.path, source.name(), notes, destination);
}

// The record's notes, in the interface's language at the moment of locking.
QString lockNotes(const VaultLock::Source& source)
{
    if (source.kind == VaultLock::Source::Kind::drive)
        return VaultLockTexts::driveNotes(source.account.name(), source.account.label);
    QString parent = QFileInfo(source.path).absolutePath();
    // Trailing slashes go, but the root keeps its one: "/data/in/a.pdf" gives "/data/in", and
    // "/a.pdf" gives "/".
    while (parent.size() > 1 && parent.endsWith(QLatin1Char('/')))
        parent.chop(1);
    return VaultLockTexts::localNotes(parent);
}

QString lockProblem(const LockOutcome& outcome, const QString& name)
{
    if (!outcome.error)
        return outcome.problem;
    return VaultLockTexts::words(*outcome.error, name);
}

// Clears busy and stores the result before the toast, so code called from showToast already sees
// the run as ended.
void finishLockRun(const std::shared_ptr<LockRun>& run)
{
    LockState& state = lockState();
    state.busy = false;
    state.lastRun = VaultLock::Run {run->done, run->problems};
    if (!run->problems.isEmpty()) {
        // The toast has room for the first problem; lastRun() keeps the full list.
        lockWarn(VaultLockTexts::withProblems(run->done, run->problems.first()), run->over);
        return;
    }
    // Without problems done equals the number of sources, so done == 1 means that first() is the
    // file that was locked.
    const QString text = run->done == 1 ? VaultLockTexts::lockedOne(run->sources.first().name())
                                        : VaultLockTexts::lockedSeveral(run->done);
    lockToast(text, QStringLiteral("lock.shield.fill"), run->over);
}

// Starts one file and returns; the watcher's finished signal calls it again for the next. With
// three files it is called four times, and the last call finds next == 3 and finishes the run.
void lockNext(const std::shared_ptr<LockRun>& run)
{
    if (run->next >= run->sources.size()) {
        finishLockRun(run);
        return;
    }
    const VaultLock::Source source = run->sources[run->next++];
    // Worded here, before the job starts, so the worker gets finished text.
    const QString notes = lockNotes(source);
    QThreadPool* pool = lockState().pool;
    if (!pool) {
        qCWarning(lcVaultLock) << "no pool to lock files on";
        // Without a pool each file is recorded as a problem and the run still reaches
        // finishLockRun(); otherwise busy would stay true and block later runs.
        run->problems << VaultLockTexts::words(VaultError::unreachable(QStringLiteral("no worker")), source.name());
        lockNext(run);
        return;
    }
    // The job holds its own reference, so the destination outlives a reset() that drops the live
    // one.
    const std::shared_ptr<VaultDestination> destination = run->destination;
    auto* watcher = new QFutureWatcher<LockOutcome>;
    // Connected before setFuture(), so that a job that ends quickly is not missed. The watcher is
    // also the context object, which brings the lambda back to the thread that made it.
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, run, source] {
        const LockOutcome outcome = watcher->result();
        // deleteLater(), not delete, because the watcher is still emitting the signal that called
        // this lambda.
        watcher->deleteLater();
        if (outcome.locked)
            ++run->done;
        else
            run->problems << lockProblem(outcome, source.name());
        lockNext(run);
    });
    watcher->setFuture(QtConcurrent::run(pool, [source, notes, destination] { return lockSource(source, notes, *destination); }));
}

// Expects a list that is not empty and a connected destination; lock() has checked both.
void startLockRun(const QList<VaultLock::Source>& sources, const std::shared_ptr<VaultDestination>& destination, QWidget* over)
{
    LockState& state = lockState();
    state.busy = true;
    // The old result goes at the start, so lastRun() is empty while a run is going.
    state.lastRun.reset();
    const QString text = sources.size() == 1 ? VaultLockTexts::lockingOne(sources.first().name())
                                             : VaultLockTexts::lockingSeveral(int(sources.size()));
    lockToast(text, QStringLiteral("lock.fill"), over);
    auto run = std::make_shared<LockRun>();
    run->sources = sources;
    run->destination = destination;
    run->over = over;
    lockNext(run);
}

// The secure-records app's program, when its desktop entry names one that
// proves by its signed manifest to be the maker's Varnok Cofra.
std::optional<QString> verifiedVaultProgram()
{
    const auto installed = SiblingApps::find(VaultLock::vaultBundleID);
    if (!installed || installed->executable.isEmpty())
        return std::nullopt;
    const auto app = VKTrust::varnokApp(VKTrust::Caller::bundle(installed->executable));
    // Passing as one of the maker's apps is not enough: the verified ID must also be the one that
    // was looked up.
    if (!app || app->bundleID != VaultLock::vaultBundleID) {
        qCWarning(lcVaultLock) << "Varnok Cofra's desktop entry names a program that is not verified; counted as not installed";
        return std::nullopt;
    }
    return installed->executable;
}

} // namespace

namespace VaultLock {

std::shared_ptr<VaultDestination> destinationOverride;

std::function<void(const QString&, const QString&, QWidget*)> showToast = [](const QString& text, const QString& symbol,
                                                                              QWidget* over) { Toast::show(text, symbol, over); };

std::function<bool()> isInstalled = [] { return verifiedVaultProgram().has_value(); };

// Looks the program up again instead of relying on an earlier isInstalled(), so the one started
// has just been verified. The link goes as one percent-encoded argument.
std::function<void(const QUrl&)> openLink = [](const QUrl& link) {
    const auto program = verifiedVaultProgram();
    if (!program || !SiblingApps::launch(*program, {link.toString(QUrl::FullyEncoded)}))
        qCWarning(lcVaultLock) << "the connect link could not be handed to Varnok Cofra";
};

Source Source::file(const QString& path)
{
    Source source;
    source.kind = Kind::file;
    source.path = path;
    return source;
}

Source Source::drive(const RemoteAccount& account, const RemoteEntry& entry)
{
    Source source;
    source.kind = Kind::drive;
    source.account = account;
    source.entry = entry;
    return source;
}

QString Source::name() const { return kind == Kind::file ? QFileInfo(path).fileName() : RemoteCopy::fileName(entry); }

std::shared_ptr<VaultDestination> destination()
{
    // Asked on every call, so an override takes effect even after the live connection was made.
    if (destinationOverride)
        return destinationOverride;
    LockState& state = lockState();
    if (!state.live) {
        std::shared_ptr<GrantStore> store;
        // With the in-memory keychain active, grants go to the memory store and the real keychain
        // store is not created.
        if (MemoryKeychain::isActive())
            store = std::make_shared<MemoryGrantStore>();
        else
            store = std::make_shared<KeychainGrantStore>();
        state.live = std::make_shared<VaultDestination>(AppConfig::serverAppTag(), AppConfig::urlScheme(), store);
    }
    return state.live;
}

// The pointer is borrowed: nothing here deletes the pool, so it must outlive the runs that use it.
void usePool(QThreadPool* pool) { lockState().pool = pool; }

std::optional<QString> blocker(bool installed)
{
    if (installed)
        return std::nullopt;
    return VaultLockTexts::notInstalled();
}

// The caller owns the folder and has to remove it, as lockDriveFile() does. The fresh UUID keeps
// two copies with the same name apart.
std::optional<QString> privateFolder()
{
    const auto path = VaultFiles::scratchPath(QStringLiteral("varnok-dossa-lock-") + VaultFiles::upperUuid(QUuid::createUuid()));
    if (!path || !FileSystem::makeFolder(*path))
        return std::nullopt;
    QFile::setPermissions(*path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The order of the checks decides which toast is shown: not installed, then not connected, then
// busy. handle() comes back through here, so parked files pass the same checks again.
void lock(const QList<Source>& sources, QWidget* over)
{
    if (sources.isEmpty())
        return;
    if (const auto blocked = blocker(isInstalled())) {
        lockWarn(*blocked, over);
        return;
    }
    LockState& state = lockState();
    const std::shared_ptr<VaultDestination> target = destination();
    if (!target->isConnected()) {
        // Parked before the link goes out, so that handle() finds the files whenever the answer
        // comes.
        state.waiting = sources;
        state.waitingWindow = over;
        openLink(target->connectLink());
        lockToast(VaultLockTexts::connectAskLong(), QStringLiteral("lock.shield"), over);
        return;
    }
    if (state.busy) {
        lockWarn(VaultLockTexts::busy(), over);
        return;
    }
    startLockRun(sources, target, over);
}

void choose(QWidget* over)
{
    auto* panel = new QFileDialog(over ? over->window() : nullptr, VaultLockTexts::panelMessage());
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setObjectName(QStringLiteral("lockInCofraPanel"));
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setLabelText(QFileDialog::Accept, VaultLockTexts::panelPrompt());
    panel->setWindowModality(over ? Qt::WindowModal : Qt::ApplicationModal);
    const QPointer<QWidget> window(over);
    // filesSelected comes when the panel is accepted, so cancelling it locks nothing. The QPointer
    // gives lock() a null window if that window has gone.
    QObject::connect(panel, &QFileDialog::filesSelected, panel, [window](const QStringList& files) {
        QList<Source> sources;
        for (const QString& file : files)
            sources << Source::file(file);
        lock(sources, window);
    });
    panel->open();
}

void connect(QWidget* over)
{
    if (const auto blocked = blocker(isInstalled())) {
        lockWarn(*blocked, over);
        return;
    }
    LockState& state = lockState();
    // Drops files parked by an earlier lock(); otherwise the answer to this request would lock
    // them.
    state.waiting.clear();
    state.waitingWindow = over;
    openLink(destination()->connectLink());
    lockToast(VaultLockTexts::connectAskShort(), QStringLiteral("lock.shield"), over);
}

bool handle(const QUrl& link, const std::optional<VKTrust::Caller>& sender)
{
    if (link.host() != QLatin1String("cofra"))
        return false;
    LockState& state = lockState();
    bool accepted = false;
    const auto app = sender ? VKTrust::varnokApp(sender) : std::nullopt;
    // A known sender must verify as the records app before the link is looked at. Without a
    // sender, destination()->handle() alone decides.
    if (sender && (!app || app->bundleID != vaultBundleID))
        qCWarning(lcVaultLock) << "a pairing answer came from a program that is not Varnok Cofra; refused";
    else
        accepted = destination()->handle(link);
    if (!accepted) {
        // The parked files stay, so a later answer that is accepted still locks them. True is
        // returned because the link was meant for this handler.
        lockWarn(VaultLockTexts::mismatch(), state.waitingWindow);
        return true;
    }
    // Copied and cleared before lock(), which may park the files again if there is still no
    // connection; clearing afterwards would lose them.
    const QList<Source> sources = state.waiting;
    state.waiting.clear();
    if (sources.isEmpty())
        lockToast(VaultLockTexts::connected(), QStringLiteral("checkmark.seal.fill"), state.waitingWindow);
    else
        lock(sources, state.waitingWindow);
    return true;
}

bool isBusy() { return lockState().busy; }
std::optional<Run> lastRun() { return lockState().lastRun; }
QList<Source> waiting() { return lockState().waiting; }

void reset()
{
    LockState& state = lockState();
    // The pool is set through usePool() and not by a run, so it survives the reset.
    QThreadPool* pool = state.pool;
    state = LockState {};
    state.pool = pool;
}

} // namespace VaultLock
