#pragma once

#include "core/SupportFolder.h"

class MacSync;
class QObject;
class StorageOverview;
class WorkPools;

// The sync across the person's computers as the program joins it at launch.
namespace SyncWiring {

// Makes the one service over the run's support folder and has it follow the
// maker account's changes; startIfConnected() starts it. A service that may
// not start never finds a grant, so nothing of a demonstration or a scripted
// run reaches the person's other computers.
MacSync* make(const SupportFolder& support, const StorageOverview* overview, WorkPools& pools, bool mayStart, QObject* parent);

} // namespace SyncWiring
