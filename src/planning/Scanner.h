#pragma once

#include "core/DariVado.h"

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

class QThreadPool;

// Turns one folder into the files a tidy may touch: one level, no recursion,
// every other entry set aside with a reason the user can read. Also answers
// whether a folder may be touched at all and whether a file is only a cloud stub.
// Holds no state; every function may run on any thread.
namespace Scanner {

enum class Skip { hidden, folder, appBundle, package, codeProject, cloudPlaceholder, downloading, locked, system };
// The words shown to the user and written into scan results (English only).
QString rawValue(Skip reason);
// Exactly the nine words above, case-sensitive.
std::optional<Skip> skipFromRaw(const QString& raw);

struct Skipped {
    QString url;
    Skip reason;
    bool operator==(const Skipped&) const = default;
};

struct Result {
    std::vector<DariVado> items; // in listing order
    std::vector<Skipped> skipped; // in listing order
};

// Lower-case extensions of downloads still in progress.
const QSet<QString>& partialExtensions();
// Lower-case extensions of folders that are documents or libraries of an app
// (bundles copied from a Mac, mostly); such a folder is one thing, not a folder.
const QSet<QString>& packageExtensions();

// A big folder is sorted on the helpers' threads as well as the calling one;
// without helpers the calling thread does it all.
Result scan(const QString& folder, QThreadPool* helpers = nullptr);
// The folder's own entries, then the files of each ticked sub-folder that is
// inside it, not protected and not one to leave alone.
Result scan(const QString& folder, const QSet<QString>& including, QThreadPool* helpers = nullptr);

// True for a folder the program never scans, watches or moves anything into.
bool isProtected(const QString& path);
// True when the file's contents are not on this machine.
bool isCloudOnly(const QString& path);

enum class DownloadStatus { current, downloaded, notDownloaded };
inline constexpr quint32 datalessFlag = 0x40000000;
// The cloud-only rule on values already read.
bool isPlaceholder(bool isUbiquitous, std::optional<DownloadStatus> status, quint32 flags, const QString& name);

// Names in the order a file manager shows them: case-insensitive, numbers by
// value, equal names as given.
QStringList inFinderOrder(QStringList names);

// The path made absolute and resolved as the kernel walks it (Path::resolved).
QString resolved(const QString& path);

} // namespace Scanner
