#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

// Mounted file systems as the kernel lists them, and the space on each.
namespace Volumes {

// statvfs of the file system holding `path`: total bytes and those free for
// an ordinary user (f_bavail × f_frsize). None when statvfs fails.
struct Space {
    qint64 total = 0;
    qint64 available = 0;
};
std::optional<Space> space(const QString& path);

// One line of /proc/self/mountinfo.
struct Mount {
    QString path;   // where it is mounted
    QString type;   // file-system type ("ext4", "nfs", "fuse.sshfs" …)
    QString source; // what is mounted ("/dev/sdb1", "server:/share" …)
    QString device; // "major:minor"
};
std::vector<Mount> mounts();
// Parses the text of a mountinfo file (tests feed their own).
std::vector<Mount> parseMountInfo(const QByteArray& text);

// "major:minor" of the file system holding `path`; empty when lstat fails.
QString deviceOf(const QString& path);

// Whether the type is a file system reached over the network.
bool isNetworkType(const QString& type);

// The file-system label of a block device ("/dev/sdb1"), from
// /dev/disk/by-label; empty when it has none.
QString label(const QString& source);

// Whether the block device sits on a disk that is neither removable nor on
// USB, as /sys/block describes it. False for anything that is no block device.
bool isInternalDisk(const QString& source);

} // namespace Volumes
