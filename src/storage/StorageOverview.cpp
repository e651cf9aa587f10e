#include "storage/StorageOverview.h"

#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/EventHub.h"
#include "core/SupportFolder.h"
#include "platform/FileManager.h"
#include "run/WorkPools.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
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
    return Sources {MacStorageSources::live(), support.file(QStringLiteral("storage.json")), revealInFileManager};
}

StorageOverview::StorageOverview(WorkPools& pools, Sources sources, Clock& clock, QObject* parent)
    : QObject(parent), pools_(pools), sources_(std::move(sources)), clock_(clock)
{
}

void StorageOverview::setSources(Sources sources)
{
    sources_ = std::move(sources);
    saved_.reset();
    loaded_ = false;
}

void StorageOverview::start(bool force)
{
    if (!loaded_) {
        saved_ = StorageCache::load(sources_.cache);
        loaded_ = true;
    }
    if (force || !saved_ || !saved_->isFresh(clock_.now()))
        count();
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
