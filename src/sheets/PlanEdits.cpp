/*
 * Builds a changed copy of a plan in which the given files sit together in one folder; the plan
 * passed in stays as it was.
 */
#include "sheets/PlanEdits.h"

#include "sheets/SmartQuestions.h"

#include <QSet>
#include <algorithm>

namespace PlanEdits {

VizeVuzi gather(const VizeVuzi& plan, const std::vector<QUuid>& ids, const QString& folder, const QString& symbol,
                const QString& reason)
{
    VizeVuzi changed = plan;
    const QSet<QUuid> moving(ids.begin(), ids.end());
    for (Bucket& bucket : changed.buckets)
        std::erase_if(bucket.itemIDs, [&](const QUuid& id) { return moving.contains(id); });
    // Must run after the removal above: ids already in the target are taken out first, so
    // appending them doesn't list them twice.
    const QString folderKey = SmartQuestions::key(folder);
    const auto same = std::find_if(changed.buckets.begin(), changed.buckets.end(),
                                   [&](const Bucket& bucket) { return SmartQuestions::key(bucket.name) == folderKey; });
    if (same != changed.buckets.end())
        same->itemIDs.insert(same->itemIDs.end(), ids.begin(), ids.end());
    else
        changed.buckets.emplace_back(folder, ids, symbol, int(changed.buckets.size()), reason);
    // Comes last so that a target emptied above can be refilled.
    std::erase_if(changed.buckets, [](const Bucket& bucket) { return bucket.itemIDs.empty(); });
    return changed;
}

} // namespace PlanEdits
