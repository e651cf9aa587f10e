#pragma once

#include <QString>

// The system's words for a failure, in the interface language. English keeps
// the system's own wording ("No space left on device"); in Arabic the common
// failures a person can act on (a full disk, no permission, something gone,
// a read-only disk, too many open files) read in Arabic. Anything else is
// shown as the system wrote it.
namespace SystemErrors {

// The words for an error number.
QString text(int error);
// The words for a failure the system already wrote out (a file's error
// string): turned into Arabic when it is one of the common failures.
QString shown(const QString& systemWords);

} // namespace SystemErrors
