/*
 * Assembles the sync service from its live sources, a worker pool and the shared clock, then
 * subscribes it to account changes.
 */
#include "app/SyncWiring.h"

#include "core/Clock.h"
#include "core/Defaults.h"
#include "panels/VaultLock.h"
#include "run/WorkPools.h"
#include "suite/VarnokAccount.h"
#include "sync/MacSync.h"

namespace SyncWiring {

MacSync* make(const SupportFolder& support, const StorageOverview* overview, WorkPools& pools, bool mayStart, QObject* parent)
{
    MacSync::Sources sources = MacSync::Sources::live(support, overview, VaultLock::destination(), Defaults::standard());
    // Replaced before the sources move into the service, so its lookup yields null whatever is
    // stored.
    if (!mayStart)
        sources.connectedSpace = [] { return std::shared_ptr<const VaultSpace>(); };
    auto* sync = new MacSync(std::move(sources), pools.pool(WorkPools::Pool::sync), Clock::shared(), parent);
    // Queued: accountChanged runs later from the event loop of sync's thread, not inside the
    // emitter's call.
    QObject::connect(&VarnokAccount::notifier(), &VarnokAccount::Notifier::changed, sync, &MacSync::accountChanged,
        Qt::QueuedConnection);
    return sync;
}

} // namespace SyncWiring
