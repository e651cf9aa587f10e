#pragma once

#include "storage/StoragePlace.h"

#include <QString>

// The words a count of this computer and of the other volumes writes into its
// places. A saved count keeps them in the language it ran in; `relabel` puts
// them back into the language shown, so switching languages never leaves a
// stored English "Used" in an Arabic window until the next count.
namespace StorageNames {

QString thisComputer();
QString systemAll();
QString systemRest();
QString systemRestNote();
QString otherUserFiles();
QString unreadNote();
QString other();
QString used();
QString networkDrive();
QString internalDrive();
QString externalDrive();

// The place with every known stored word in the interface language. Names
// that come from the disk (a volume's, a folder's) and from another machine
// are left as they are.
StoragePlace relabel(StoragePlace place);

} // namespace StorageNames
