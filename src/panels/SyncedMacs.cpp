/*
 * Wraps a MacSync in an OtherMacs, a set of callbacks that ask the service for its state when
 * called, so the Storage window holds no copy of it.
 */
#include "panels/SyncedMacs.h"

#include "panels/VaultLock.h"
#include "sync/MacSync.h"
#include "sync/SyncCoding.h"

#include <QPointer>

namespace SyncedMacs {

OtherMacs of(MacSync* sync)
{
    OtherMacs macs;
    if (!sync)
        return macs;
    // The callbacks can outlive the service; this pointer turns null when it is destroyed.
    const QPointer<MacSync> service(sync);
    macs.isOn = [service] { return service && service->isOn(); };
    macs.pausedBecause = [service] { return service ? service->pausedBecause() : std::nullopt; };
    macs.others = [service] {
        std::vector<OtherMac> others;
        if (!service)
            return others;
        for (const MacSummary& summary : service->others()) {
            OtherMac mac {summary.id, summary.name, {}, summary.place(), summary.line()};
            // An entry without a real time keeps the empty date. Otherwise the offset moves the
            // seconds to the Unix epoch before they become milliseconds.
            if (summary.updated > MacSummary::distantPast)
                mac.updated = QDateTime::fromMSecsSinceEpoch(qint64((summary.updated + SyncCoding::referenceOffset) * 1000), Qt::UTC);
            others.push_back(std::move(mac));
        }
        return others;
    };
    macs.remove = [service](const QString& id) {
        if (service)
            service->remove(id);
    };
    macs.syncNow = [service] {
        if (service)
            service->changed(true);
    };
    macs.connectVault = [](QWidget* over) { VaultLock::connect(over); };
    return macs;
}

} // namespace SyncedMacs
