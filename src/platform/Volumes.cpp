/*
 * Answers questions about mounted file systems from statvfs, /proc/self/mountinfo,
 * /dev/disk/by-label and /sys. A Mount from mounts() supplies the inputs of the other calls: its
 * type goes to isNetworkType(), its source to label() and isInternalDisk(), and its device can be
 * compared with deviceOf(). Nothing is cached, so each call reads the system as it is then, and
 * failures come back as empty or false results.
 */
#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace {

// mountinfo writes space, tab, newline and backslash as octal escapes.
QString unescapedMountText(const QByteArray& field)
{
    // Bytes are collected first and decoded once at the end, since a character of several bytes
    // may be only partly escaped.
    QByteArray out;
    out.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        // "My\040Disk" becomes "My Disk": octal 040 is 32, a space, and the loop moves past all
        // four bytes. A backslash without three characters after it, or a value such as \777 (511)
        // that fits no byte, is kept as written.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && value < 256) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

// /dev/disk/by-label writes unsafe characters as \xNN.
QString unescapedLabel(const QString& name)
{
    QByteArray out;
    const QByteArray bytes = name.toUtf8();
    for (int i = 0; i < bytes.size(); ++i) {
        // Here the escape is \x and two hex digits, so "\xc3\xa9" gives the two bytes that decode
        // to "é".
        if (bytes[i] == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x') {
            bool ok = false;
            const int value = bytes.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += bytes[i];
    }
    return QString::fromUtf8(out);
}

// A file that cannot be opened reads as empty. Trimming drops the newline that sysfs puts after a
// value.
QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

} // namespace

std::optional<Volumes::Space> Volumes::space(const QString& path)
{
    struct statvfs info {};
    if (statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    // Block counts are in units of f_frsize; f_bsize stands in when that is zero. Widening before
    // the multiplication keeps large disks from overflowing.
    const qint64 unit = qint64(info.f_frsize ? info.f_frsize : info.f_bsize);
    return Space {qint64(info.f_blocks) * unit, qint64(info.f_bavail) * unit};
}

std::vector<Volumes::Mount> Volumes::parseMountInfo(const QByteArray& text)
{
    // id parent major:minor root mount-point options [optional…] - type source super-options
    std::vector<Mount> mounts;
    for (const QByteArray& line : text.split('\n')) {
        // Split before unescaping, or an escaped space in a mount point would shift the fields
        // after it.
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields varies, so type and source are found from the "-". In "36
        // 25 8:17 / /media/disk rw shared:1 - ext4 /dev/sdb1 rw" the dash is field 7, the type
        // field 8 and the source field 9.
        const qsizetype dash = fields.indexOf("-");
        // Also drops the empty piece after the last newline.
        if (fields.size() < 5 || dash < 5 || dash + 2 >= fields.size())
            continue;
        mounts.push_back(Mount {unescapedMountText(fields[4]), unescapedMountText(fields[dash + 1]),
            unescapedMountText(fields[dash + 2]), QString::fromLatin1(fields[2])});
    }
    return mounts;
}

std::vector<Volumes::Mount> Volumes::mounts()
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseMountInfo(file.readAll());
}

QString Volumes::deviceOf(const QString& path)
{
    // lstat does not follow a link in the last part of the path, so a link is placed on the file
    // system that holds the link itself.
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(major(info.st_dev)).arg(minor(info.st_dev));
}

bool Volumes::isNetworkType(const QString& type)
{
    static const QStringList network {QStringLiteral("nfs"), QStringLiteral("nfs4"), QStringLiteral("cifs"),
        QStringLiteral("smb3"), QStringLiteral("smbfs"), QStringLiteral("fuse.sshfs"), QStringLiteral("sshfs"),
        QStringLiteral("davfs"), QStringLiteral("fuse.davfs"), QStringLiteral("fuse.rclone"), QStringLiteral("9p"),
        QStringLiteral("afs"), QStringLiteral("ceph"), QStringLiteral("glusterfs"), QStringLiteral("fuse.glusterfs")};
    // An exact, case-sensitive match: FUSE types need their "fuse." prefix as mountinfo writes it.
    return network.contains(type);
}

QString Volumes::label(const QString& source)
{
    if (!source.startsWith(QLatin1String("/dev/")))
        return {};
    // The label entries are links and the source may be one too, so both sides are resolved before
    // they are compared.
    const QString device = QFileInfo(source).canonicalFilePath();
    const QDir labels(QStringLiteral("/dev/disk/by-label"));
    // The links lead to device nodes, which QDir lists only with the System filter.
    for (const QFileInfo& entry : labels.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        // A path that does not resolve is empty; without this check a missing device would match a
        // dangling label link.
        if (!device.isEmpty() && entry.canonicalFilePath() == device)
            return unescapedLabel(entry.fileName());
    }
    return {};
}

bool Volumes::isInternalDisk(const QString& source)
{
    if (!source.startsWith(QLatin1String("/dev/")))
        return false;
    // Resolving links first gives the kernel's name, which is what /sys/class/block is keyed by.
    const QString device = QFileInfo(QFileInfo(source).canonicalFilePath()).fileName();
    if (device.isEmpty())
        return false;
    // A partition's folder sits inside its disk's folder in /sys/devices.
    QString disk = QFileInfo(QStringLiteral("/sys/class/block/") + device).canonicalFilePath();
    if (disk.isEmpty())
        return false;
    // Only a partition has this file. For sda1 the path ends in /sda/sda1, and its parent /sda is
    // the folder with the "removable" flag.
    if (QFile::exists(disk + QStringLiteral("/partition")))
        disk = QFileInfo(disk).path();
    // The resolved path names the buses the disk hangs from. USB is tested separately because a
    // USB hard disk may report itself as not removable.
    if (disk.contains(QLatin1String("/usb")))
        return false;
    return readSmallFile(disk + QStringLiteral("/removable")) != "1";
}
