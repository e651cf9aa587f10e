#pragma once

#include "panels/StorageWindow.h"

class MacSync;

namespace SyncedMacs {

// The Storage window's view of the sync across the person's computers: what
// it shows of each other computer, and what its buttons do. Empty without a
// service; every hook does nothing once the service is gone.
OtherMacs of(MacSync* sync);

} // namespace SyncedMacs
