#pragma once

#include <QString>

// The running program as the system knows it, and handing the process over to
// another program.
namespace Process {

// The executable's own path, byte for byte, whatever argv[0] says; empty when
// the system will not tell.
QString ownExecutable();

// A program with the given file name in the running executable's folder.
QString besideOwnExecutable(const QString& fileName);

// Replaces this process with `program`, keeping the arguments and the
// environment. Returns only on failure, with the errno that says why.
int replaceWith(const QString& program, char** argv);

} // namespace Process
