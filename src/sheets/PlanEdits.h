#pragma once

#include "core/VizeVuzi.h"

#include <QString>
#include <QUuid>
#include <vector>

// Changes to a copy of a plan that several answers share.
namespace PlanEdits {

// The files taken out of every planned folder and put into the folder of that
// name (compared by key), made with `reason` when the plan has none; folders
// left empty leave the plan.
VizeVuzi gather(const VizeVuzi& plan, const std::vector<QUuid>& ids, const QString& folder, const QString& symbol,
                const QString& reason);

} // namespace PlanEdits
