#pragma once

#include <QString>

// The one gate every folder or file name from outside (file contents, rules,
// typed names, remote names, synced documents) passes before it becomes a
// path component.
namespace SafeName {

// The name without NUL, C0 and C1 control characters and DEL.
QString withoutControls(const QString& name);
// True when the text can stand as one path component as it is: not empty,
// not "." or "..", no "/", no control characters.
bool isSafeComponent(const QString& name);

} // namespace SafeName
