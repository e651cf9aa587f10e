#include "storage/StorageOverview.h"

#include "cloud/CloudError.h"
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/EventHub.h"
#include "core/SupportFolder.h"
#include "platform/FileManager.h"
#include "run/WorkPools.h"
#include "storage/DriveQuota.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QUrl>

namespace {

void revealInFileManager(const QString& path)
{
    if (Offscreen::isOn || !QFileInfo(path).exists())
        return;
    if (FileManager::showItems({path}))
        return;
    // Without a file manager on the bus, its folder opens instead; a folder
    // never runs anything.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace

StorageOverview::Sources StorageOverview::Sources::live(const SupportFolder& support)
{
    return Sources {MacStorageSources::live(), support.file(QStringLiteral("storage.json")), revealInFileManager,
        [] { return RemoteAccounts::all(); }, [](const RemoteAccount& account) { return DriveQuota::fetch(account); }};
}

StorageOverview::StorageOverview(WorkPools& pools, Sources sources, Clock& clock, QObject* parent)
    : QObject(parent), pools_(pools), sources_(std::move(sources)), clock_(clock)
{
    // Whoever links or signs out an account says so on the hub.
    connect(&EventHub::shared(), &EventHub::drivesChanged, this, &StorageOverview::drivesChanged, Qt::QueuedConnection);
}

void StorageOverview::setSources(Sources sources)
{
    sources_ = std::move(sources);
    saved_.reset();
    loaded_ = false;
    online_.reset();
    drives_.clear();
}

void StorageOverview::drivesChanged()
{
    online_.reset();
    start(false);
}

void StorageOverview::start(bool force)
{
    if (!loaded_) {
        saved_ = StorageCache::load(sources_.cache);
        loaded_ = true;
    }
    if (force || !saved_ || !saved_->isFresh(clock_.now()))
        count();
    QSet<QString> linked;
    for (const RemoteAccount& account : sources_.accounts())
        linked.insert(account.id);
    QSet<QString> known;
    for (const auto& [id, state] : drives_)
        known.insert(id);
    if (force || known != linked || !online_ || online_->msecsTo(clock_.now()) > drivesMaxAge * 1000)
        fetchDrives();
}

void StorageOverview::fetchDrives()
{
    online_ = clock_.now();
    const std::vector<RemoteAccount> accounts = sources_.accounts();
    drives_.clear();
    for (const RemoteAccount& account : accounts)
        drives_[account.id] = DriveState {};
    announce();
    const QPointer<StorageOverview> self(this);
    for (const RemoteAccount& account : accounts) {
        pools_.pool(WorkPools::Pool::cloud).start([self, account, quota = sources_.quota] {
            DriveState state;
            try {
                state = DriveState {DriveState::Kind::shown, quota(account), {}};
            } catch (const CloudError& error) {
                state = DriveState {DriveState::Kind::failed, std::nullopt, error.description};
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, id = account.id, state = std::move(state)]() mutable {
                    if (self)
                        self->finishDrive(id, std::move(state));
                },
                Qt::QueuedConnection);
        });
    }
}

void StorageOverview::finishDrive(const QString& id, DriveState state)
{
    // An account that a later asking no longer lists was removed meanwhile.
    const auto entry = drives_.find(id);
    if (entry == drives_.end())
        return;
    entry->second = std::move(state);
    announce();
}

void StorageOverview::count()
{
    if (counting_)
        return;
    counting_ = true;
    announce();
    // The stamp is the count's start: what changed on the disk during a long
    // count is not in it, and the next count after four hours will see it.
    const QDateTime began = clock_.now();
    const MacStorageSources mac = sources_.mac;
    const QString cache = sources_.cache;
    const QPointer<StorageOverview> self(this);
    pools_.pool(WorkPools::Pool::storage).start([self, began, mac, cache] {
        StorageCache result {began, MacStorage::scan(mac), MacStorage::otherDrives(mac), mac.fullDiskAccess()};
        result.save(cache); // a failed write leaves the count in memory only
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, cache, result = std::move(result)]() mutable {
                if (self)
                    self->finishCount(cache, std::move(result));
            },
            Qt::QueuedConnection);
    });
}

void StorageOverview::finishCount(const QString& cache, StorageCache result)
{
    // A count for a cache that is no longer ours is dropped, but it still
    // ends the counting: otherwise no count would ever start again.
    counting_ = false;
    if (cache == sources_.cache)
        saved_ = std::move(result);
    announce();
}

void StorageOverview::announce() { Q_EMIT EventHub::shared().storageChanged(); }
