#pragma once

#include <QString>

// The one gate every folder or file name from outside (file contents, rules,
// typed names, remote names, synced documents) passes before it becomes a
// path component.
namespace SafeName {

// The name without NUL, C0 and C1 control characters and DEL.
QString withoutControls(const QString& name);
// The name without the bidirectional embeddings, overrides and isolates
// (U+202A–U+202E, U+2066–U+2069) that make a name read otherwise than it is.
QString withoutBidiControls(const QString& name);
// True when the text can stand as one path component as it is: not empty,
// not "." or "..", no "/", no control characters.
bool isSafeComponent(const QString& name);

// The most bytes one name may take on Linux file systems.
inline constexpr qsizetype nameMaxBytes = 255;
// The name cut to `maxBytes` bytes of UTF-8, between two characters.
QString capped(const QString& name, qsizetype maxBytes = nameMaxBytes);

// What the gate made of a name the person typed: the name exactly as it will
// land on disk, or why none can be made of it.
struct Typed {
    QString name;    // empty when refused
    QString problem; // the reason, in the interface language, when refused
    bool ok() const { return problem.isEmpty(); }
};

// One file or folder name the person typed: control and bidirectional
// characters go, "/" and ":" become "-", spaces around it are trimmed, and it
// is cut to fit the length limit together with ".extension" when one is
// given. Refused when nothing is left, or when it begins with a dot: the
// reason names what was typed ("." or ".." before any "/" stand for a folder,
// any other leading dot would hide the name).
Typed typedName(const QString& typed, const QString& extension = {});
// A folder the person typed, whose levels " / " separates: each level passes
// typedName, empty levels drop out, and the levels are joined again.
Typed typedFolder(const QString& typed);

} // namespace SafeName
