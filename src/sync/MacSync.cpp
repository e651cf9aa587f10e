/*
 * Keeps this computer's summary and rules in step with a connected vault space. start() gives a
 * SyncEngine callbacks that read from and apply to a MacSyncBox. Events, the regular tick and
 * removals ask for a sync through changed(bool), whose timer ends in runSync(). What the engine
 * reports back is queued onto the window's thread before it touches the service. stop() ends the
 * connection, and refused() does so when the server turns the grant down. changed() without an
 * argument is the signal to listeners, not a request to sync.
 */
#include "sync/MacSync.h"

#include "cloud/RemoteAccounts.h"
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/EventHub.h"
#include "core/L.h"
#include "moves/Journal.h"
#include "platform/ComputerName.h"
#include "securerecords/VaultDestination.h"
#include "storage/StorageOverview.h"
#include "suite/VarnokAccount.h"
#include "sync/MacSyncDocs.h"
#include "sync/SyncCoding.h"
#include "sync/SyncStates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcMacSync, "com.varnok.tresk.sync")

const QString deviceKey = QStringLiteral("dossa.deviceID");

// Runs `work` on the window's thread once the service is still there.
void onWindowThread(const QPointer<MacSync>& service, std::function<void(MacSync&)> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [service, work = std::move(work)] {
        if (service)
            work(*service);
    }, Qt::QueuedConnection);
}

bool isRefusedGrant(const SyncFailure& failure)
{
    const auto* vault = std::get_if<VaultError>(&failure.error);
    return vault && vault->kind == VaultError::Case::server && vault->status == 401;
}

} // namespace

QString MacSync::notConnected() { return L::t(QStringLiteral("Not connected"), QStringLiteral("غير مربوط")); }

QString MacSync::connected() { return L::t(QStringLiteral("Connected"), QStringLiteral("مربوط")); }

QString MacSync::disconnected()
{
    const QString app = AppConfig::appName();
    return L::t(QStringLiteral("Varnok Cofra disconnected ") + app + QStringLiteral(". Connect again to see your other Macs."),
        QStringLiteral("فصل Varnok Cofra ") + app + QStringLiteral(". اربطه مجددًا لترى أجهزة الماك الأخرى."));
}

// Makes an id on the first call and returns the stored one afterwards. This computer's summary is
// filed under it, so a new id would make it look like another Mac.
QString MacSync::Sources::deviceID(Defaults& defaults)
{
    if (const std::optional<QString> stored = defaults.string(deviceKey); stored && !stored->isEmpty())
        return *stored;
    const QString id = SyncEngine::newDeviceID();
    defaults.setString(deviceKey, id);
    return id;
}

void MacSync::Sources::useRuleStore(const SupportFolder& support)
{
    readRules = [support] { return RuleStore(support).read(); };
    // The rules are read when the queued call runs, not when it is asked for, so the write starts
    // from the current ones. The setter handed to `write` refers to the local store and must not
    // be kept after the call.
    writeRules = [support](MacSyncBox::RuleWrite write) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [support, write = std::move(write)] {
            RuleStore store(support);
            write(store.read(), [&store](const std::vector<Rule>& rules) { return store.setRules(rules); });
        }, Qt::QueuedConnection);
    };
}

MacSync::Sources MacSync::Sources::live(const SupportFolder& support, const StorageOverview* overview,
                                        std::shared_ptr<VaultDestination> destination, Defaults& defaults)
{
    Sources sources;
    sources.device = deviceID(defaults);
    sources.folder = support.file(QStringLiteral("Sync"));
    // The tidies are read again only when the journal's folder changed: a
    // copy of years of batches would hold the window up at every tick.
    struct Tidies {
        std::optional<QDateTime> modified;
        std::vector<MacSummary::Tidy> list;
    };
    auto tidies = std::make_shared<Tidies>();
    sources.summary = [support, overview = QPointer<const StorageOverview>(overview), tidies](const QString& device) {
        MacSummary::Local local;
        if (overview && overview->saved())
            local.savedMac = overview->saved()->mac;
        const Journal journal(support);
        const QFileInfo folder(journal.folder());
        const std::optional<QDateTime> modified = folder.exists() ? std::optional(folder.lastModified().toUTC()) : std::nullopt;
        // Without a journal folder there is no time to compare, so the journal is read on each
        // call until the folder exists.
        if (!tidies->modified || tidies->modified != modified) {
            tidies->list = MacSummary::tidiesOf(journal.all(), [](const QString& root) { return RemoteAccounts::isRemote(root); });
            tidies->modified = modified;
        }
        local.tidies = tidies->list;
        local.watched = RuleStore(support).watchedFolders();
        local.computerName = ComputerName::current();
        local.home = QDir::homePath();
        return MacSummary::here(device, SyncCoding::now(), local);
    };
    sources.useRuleStore(support);
    sources.account = [] { return VarnokAccount::email(); };
    sources.connectedSpace = [destination] { return destination->connectedSpace(); };
    sources.vaultEmail = [destination] { return destination->email(); };
    // A new connection may have been made by then, so the destination is forgotten only while it
    // still holds the refused space.
    sources.forget = [destination](const std::shared_ptr<const VaultSpace>& refused) {
        if (destination->connectedSpace() == refused)
            destination->forget();
    };
    return sources;
}

// Members are initialised in the order the class declares them: box_ needs sources_, and others_
// needs both, so that order must hold. What the box already holds is listed before any sync.
MacSync::MacSync(Sources sources, QThreadPool& pool, Clock& clock, QObject* parent)
    : QObject(parent)
    , sources_(std::move(sources))
    , pool_(pool)
    , clock_(clock)
    , box_(std::make_shared<MacSyncBox>(sources_.folder, sources_.readRules, sources_.writeRules))
    , others_(MacSyncDocs::others(box_->macs(), sources_.device))
    , status_(notConnected())
{
}

MacSync::~MacSync()
{
    if (engine_)
        engine_->stop();
}

void MacSync::startIfConnected()
{
    const std::shared_ptr<const VaultSpace> space = sources_.connectedSpace ? sources_.connectedSpace() : nullptr;
    if (!space)
        return;
    start(space, sources_.vaultEmail ? sources_.vaultEmail() : std::nullopt);
}

// Starting again with the space in use changes nothing; another space stops the old engine first.
// The callbacks hold the box by shared pointer and the service by QPointer, so one that runs after
// the service is gone does no harm to either.
void MacSync::start(std::shared_ptr<const VaultSpace> space, const std::optional<QString>& vaultEmail,
                    std::shared_ptr<SyncTransport> transport, std::shared_ptr<SyncStateStore> state, double debounce)
{
    if (!space)
        return;
    if (engine_) {
        if (space_ == space)
            return;
        engine_->stop();
    }
    if (!state)
        state = std::make_shared<SyncDefaultsState>(Defaults::standard(), QStringLiteral("tresk"));
    auto engine = std::make_shared<SyncEngine>(space, sources_.device, MacSyncDocs::whitelist(), pool_, std::move(transport),
                                               std::move(state));
    debounce_ = debounce;
    const QPointer<MacSync> self(this);
    engine->read = [box = box_, device = sources_.device](const QString& name) {
        return box->read(name, device, SyncCoding::now());
    };
    engine->apply = [box = box_, self](const QString& name, const SyncBody& body) {
        box->apply(name, body);
        onWindowThread(self, [](MacSync& service) { service.refresh(); });
    };
    // The pointer is weak because an engine that held itself through its own callback would never
    // be freed.
    engine->onStatus = [self, engine = std::weak_ptr<SyncEngine>(engine)](const QString& text) {
        onWindowThread(self, [text, engine](MacSync& service) {
            // A stopped engine's last words do not overwrite the service's own.
            if (service.engine_ && service.engine_ == engine.lock())
                service.setStatus(text);
        });
    };
    engine->onError = [self, space](const SyncFailure& failure) {
        if (isRefusedGrant(failure))
            onWindowThread(self, [space](MacSync& service) { service.refused(space); });
    };
    engine_ = engine;
    // Moved only now, after the engine and the error callback took their copies; refused()
    // compares their pointer with this one.
    space_ = std::move(space);
    vaultEmail_ = vaultEmail;
    pausedBecause_ = SyncEngine::mismatch(sources_.account ? sources_.account() : std::nullopt, vaultEmail_);
    engine_->setPausedBecause(pausedBecause_);
    status_ = pausedBecause_.value_or(connected());
    watch();
    changed(true);
}

// A pause that is lifted asks for a sync at once. A new or different reason only pauses the engine
// and changes the status, and an unchanged one does nothing.
void MacSync::accountChanged()
{
    if (!engine_)
        return;
    const std::optional<QString> reason = SyncEngine::mismatch(sources_.account ? sources_.account() : std::nullopt, vaultEmail_);
    if (reason == pausedBecause_)
        return;
    const bool cleared = pausedBecause_ && !reason;
    pausedBecause_ = reason;
    engine_->setPausedBecause(reason);
    setStatus(reason.value_or(connected()));
    if (cleared)
        changed(true);
}

void MacSync::watch()
{
    // Changing to another space without stop() finds these connections still in place; connecting
    // again would ask for a sync twice per event.
    if (!watching_.empty())
        return;
    EventHub& hub = EventHub::shared();
    const auto later = [this] { changed(false); };
    watching_.push_back(connect(&hub, &EventHub::rulesChanged, this, later, Qt::QueuedConnection));
    watching_.push_back(connect(&hub, &EventHub::storageChanged, this, later, Qt::QueuedConnection));
    watching_.push_back(connect(&hub, &EventHub::watcherMoved, this, later, Qt::QueuedConnection));
    watching_.push_back(connect(&hub, &EventHub::journalSaved, this, later, Qt::QueuedConnection));
    ticking_ = true;
    tick(++tickGeneration_);
}

// The generation ends old chains of timers. With generation 1 running, stop() makes it 2 and the
// next watch() 3, so a timer still waiting from before finds 1 and ends; without the number it
// would go on beside the new chain.
void MacSync::tick(quint64 generation)
{
    clock_.after(tickMs, this, [this, generation] {
        if (!ticking_ || generation != tickGeneration_)
            return;
        changed(true);
        tick(generation);
    });
}

void MacSync::changed(bool now)
{
    if (!engine_)
        return;
    // A newer request makes the earlier ones void, so a burst gives one sync after its last event:
    // with a debounce of 2 seconds and events at 0 and 1 it runs at 3.
    const quint64 request = ++waiting_;
    // NaN becomes 0 and other values are held between zero and a day before they turn into
    // milliseconds, so 2.5 gives 2500.
    const qint64 wait = now ? 0 : qint64(std::llround(std::clamp(std::isnan(debounce_) ? 0.0 : debounce_, 0.0, 86400.0) * 1000));
    clock_.after(wait, this, [this, request] {
        if (request == waiting_ && engine_)
            runSync();
    });
}

void MacSync::runSync()
{
    // The fresh summary has to be in the box before sync(), because the engine's read callback
    // takes its documents from there.
    box_->setHere(sources_.summary(sources_.device));
    ++syncs_;
    engine_->sync();
}

void MacSync::refresh()
{
    others_ = MacSyncDocs::others(box_->macs(), sources_.device);
    Q_EMIT changed();
}

// This computer cannot remove itself. The list is refreshed at once, while the removal goes out
// with a sync after the debounce.
void MacSync::remove(const QString& id)
{
    if (id == sources_.device)
        return;
    box_->removeMac(id, sources_.device, SyncCoding::now());
    refresh();
    changed(false);
}

void MacSync::stop()
{
    if (engine_)
        engine_->stop();
    engine_.reset();
    space_.reset();
    pausedBecause_.reset();
    // Voids a request still waiting on the clock, so it cannot start a sync in an engine that a
    // quick new start() has set up.
    ++waiting_;
    ticking_ = false;
    ++tickGeneration_;
    for (const QMetaObject::Connection& connection : watching_)
        disconnect(connection);
    watching_.clear();
    setStatus(notConnected());
}

void MacSync::refused(const std::shared_ptr<const VaultSpace>& space)
{
    // Only the running grant's refusal ends it; a late answer about an older one does not.
    if (!engine_ || space_ != space)
        return;
    qCInfo(lcMacSync) << "the records service refused the grant; sync stops";
    if (sources_.forget)
        sources_.forget(space);
    stop();
    // stop() has just set the plain "Not connected"; this has to come after it so that the person
    // reads why.
    setStatus(disconnected());
}

void MacSync::setStatus(const QString& status)
{
    status_ = status;
    Q_EMIT changed();
}
