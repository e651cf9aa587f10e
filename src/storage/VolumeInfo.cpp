/*
 * Reads the capacity and kind of a mounted volume, and picks from the mount table the volumes that
 * deserve a bar of their own. `mountHolding` links a path to its mount for `read`,
 * `mountPathHolding` and `others` alike. In `read` the sizes come from the path itself and the
 * mount adds only the name and the kind, so a path without a matching mount still gets its
 * numbers. The JSON pair at the end stores these facts, and its reader refuses an object that
 * lacks any of them.
 */
#include "storage/VolumeInfo.h"

#include "platform/Volumes.h"
#include "storage/StorageJson.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// The mount that holds `path`: the one mounted exactly there, else the
// deepest mount on the same device whose path holds it.
std::optional<Volumes::Mount> mountHolding(const QString& path, const std::vector<Volumes::Mount>& mounts)
{
    const QString device = Volumes::deviceOf(path);
    std::optional<Volumes::Mount> best;
    for (const Volumes::Mount& mount : mounts) {
        if (mount.path == path)
            return mount;
        // The added slash keeps "/mnt/usb2" from counting as inside "/mnt/usb". "/" needs its own
        // test, since adding a slash to it would give "//", which begins no ordinary path.
        const bool holds = mount.path == QLatin1String("/") || path.startsWith(mount.path + QLatin1Char('/'));
        if (mount.device == device && holds && (!best || mount.path.size() > best->path.size()))
            best = mount;
    }
    return best;
}

// Mounts the system makes for itself, which the person never put there.
bool isSystemMount(const QString& path)
{
    // Must come before the loop: disks mounted for the user under /run/media would otherwise be
    // hidden by the "/run" entry.
    if (path == QLatin1String("/run/media") || path.startsWith(QLatin1String("/run/media/")))
        return false;
    for (const char* root : {"/boot", "/snap", "/proc", "/sys", "/dev", "/run"}) {
        const QString prefix = QString::fromLatin1(root);
        if (path == prefix || path.startsWith(prefix + QLatin1Char('/')))
            return true;
    }
    return false;
}

bool isWorthShowing(const Volumes::Mount& mount)
{
    // Leaves out memory and other virtual file systems, whose source is not a device path.
    return mount.source.startsWith(QLatin1String("/dev/")) || Volumes::isNetworkType(mount.type);
}

} // namespace

qint64 VolumeInfo::used() const { return std::max<qint64>(0, total - available); }

std::optional<VolumeInfo> VolumeInfo::read(const QString& path)
{
    const auto space = Volumes::space(path);
    if (!space || space->total < 1)
        return std::nullopt;
    VolumeInfo info;
    info.path = path;
    info.total = space->total;
    info.available = std::max<qint64>(0, space->available);
    const auto mount = mountHolding(path, Volumes::mounts());
    if (mount) {
        info.isNetwork = Volumes::isNetworkType(mount->type);
        // The network test goes first, so a share is never called internal, whatever its source
        // looks like.
        info.isInternal = !info.isNetwork && Volumes::isInternalDisk(mount->source);
        info.name = Volumes::label(mount->source);
    }
    // The name falls back in steps: the label, then the last part of the path, then the path
    // itself. The last step serves "/", whose file name is empty.
    if (info.name.isEmpty())
        info.name = QFileInfo(path).fileName();
    if (info.name.isEmpty())
        info.name = path;
    return info;
}

QString VolumeInfo::mountPathHolding(const QString& path)
{
    const auto mount = mountHolding(QDir::cleanPath(path), Volumes::mounts());
    return mount ? mount->path : QStringLiteral("/");
}

QStringList VolumeInfo::others(const QString& startup)
{
    const std::vector<Volumes::Mount> mounts = Volumes::mounts();
    QSet<QString> seen;
    // The devices of the startup volume and of "/" are marked before anything is listed, so a
    // second mount of either at another path is left out too, wherever it stands in the table.
    if (const auto home = mountHolding(QDir::cleanPath(startup), mounts))
        seen.insert(home->device);
    for (const Volumes::Mount& mount : mounts)
        if (mount.path == QLatin1String("/"))
            seen.insert(mount.device);
    QStringList paths;
    for (const Volumes::Mount& mount : mounts) {
        if (mount.path == QLatin1String("/") || isSystemMount(mount.path) || !isWorthShowing(mount)
            || seen.contains(mount.device))
            continue;
        // Marked only once a mount is listed. One device mounted at /boot/x and then at /data
        // still appears, as /data, because the refused first mount does not use up its device.
        seen.insert(mount.device);
        paths << mount.path;
    }
    return paths;
}

nlohmann::json VolumeInfo::toJson() const
{
    nlohmann::json object = nlohmann::json::object();
    object["path"] = StorageJson::utf8(path);
    object["name"] = StorageJson::utf8(name);
    object["total"] = total;
    object["available"] = available;
    object["isInternal"] = isInternal;
    object["isNetwork"] = isNetwork;
    return object;
}

std::optional<VolumeInfo> VolumeInfo::fromJson(const nlohmann::json& object)
{
    if (!object.is_object())
        return std::nullopt;
    const auto path = StorageJson::text(object, "path");
    const auto name = StorageJson::text(object, "name");
    const auto total = StorageJson::integer(object, "total");
    const auto available = StorageJson::integer(object, "available");
    const auto internal = StorageJson::boolean(object, "isInternal");
    const auto network = StorageJson::boolean(object, "isNetwork");
    if (!path.ok || !name.ok || !total.ok || !available.ok || !internal.ok || !network.ok)
        return std::nullopt;
    // Filled by position; `total` and `available`, like the two flags, share a type, so a swap
    // would compile unnoticed.
    return VolumeInfo {path.value, name.value, total.value, available.value, internal.value, network.value};
}
