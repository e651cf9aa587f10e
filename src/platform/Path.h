#pragma once

#include <QByteArray>
#include <QString>

// What a path means, in one place: how its text becomes the kernel's bytes and
// back, how it is cleaned, how links in it are resolved and when one path lies
// below another.
//
// Linux file names are bytes, not text. Bytes that are not valid UTF-8 are
// carried in a QString as the lone surrogates U+DC80…U+DCFF (one per byte), so
// a name read here and handed back here names the same file again; Qt's own
// file classes would turn such bytes into U+FFFD and lose the file.
namespace Path {

// Bytes of a path as the kernel wants them, and back (see above).
QByteArray encode(const QString& path);
QString decode(const QByteArray& bytes);

// "." and "//" dropped, ".." taken back one level, no trailing slash; links are
// not looked at, so this is the path as written. Relative paths stay relative.
QString clean(const QString& path);
// Whether clean() would give the path back as it is: no empty, "." or ".."
// part and no trailing slash.
bool isClean(QStringView path);

// The path as the kernel would walk it: links, "." and ".." resolved in
// order; the part that does not exist yet is appended as written.
QString resolved(const QString& path);

// The last component and everything before it ("/" for a top-level name).
QString lastComponent(const QString& path);
QString parentOf(const QString& path);
QString joined(const QString& folder, const QString& name);

// Whether `path` is `folder` or lies below it, comparing the texts as given
// (case-sensitive, whole components: /a/bc is not below /a/b).
bool isBelow(const QString& path, const QString& folder);

// A single name a folder can hold: not empty, not "." or "..", no "/".
bool isPlainName(const QString& name);

} // namespace Path
