#pragma once

#include "cloud/RemoteEntry.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <nlohmann/json.hpp>

// The rules for making a local copy of a remote file.
namespace RemoteCopy {

// The largest file that is copied, in bytes ("500 MB").
inline constexpr qint64 largest = 500'000'000;
// Google documents with no file of their own, copied as a PDF export.
const QSet<QString>& googleDocuments();

// One safe file name for the copy: "/" becomes ":", no NUL or control
// characters, no leading dots, colons or spaces, "File" when nothing is left,
// at most 200 characters; a Google document ends in ".pdf".
QString fileName(const RemoteEntry& entry);
// Throws CloudError when the entry cannot be copied (a folder, a Google form
// or site, a file over the limit), before any network use.
void check(const RemoteEntry& entry);
// Writes the bytes as folder/fileName(entry), complete or not at all (an
// older file of that name is replaced only by a complete write). The path
// written; throws CloudError with the system's reason when it cannot.
QString write(const QByteArray& bytes, const RemoteEntry& entry, const QString& folder);
// Compact JSON with every character above U+007F written as \uXXXX escapes
// (two for one beyond U+FFFF); "{}" when the value cannot be written.
QString asciiJSON(const nlohmann::json& object);

} // namespace RemoteCopy
