/*
 * Creates and checks folders that only the current user may enter. The public functions that
 * return a folder end in ensurePrivate(), which creates one level and then inspects what is really
 * there, so an existing folder meets the same test as a new one. make() builds on base(), while
 * scratch() and ensure() work from other locations. removeOlderThan() is the separate clean-up by
 * age.
 */
#include "platform/PrivateFolder.h"

#include "platform/FileSystem.h"
#include "platform/Path.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when `path` is a real folder (not a link) of this user that nobody else may enter.
bool isPrivate(const QString& path)
{
    struct stat info {};
    if (lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // The mask covers all group and other bits: 0700 leaves 0 and passes, 0750 leaves 050 and is
    // refused.
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

std::optional<QString> ensurePrivate(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is no error yet; the check that follows decides whether it will do. The
    // parent must exist, since mkdir makes a single level.
    if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    return isPrivate(path) ? std::optional<QString>(path) : std::nullopt;
}

} // namespace

namespace PrivateFolder {

std::optional<QString> base()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // The runtime folder must itself pass the check, otherwise the temporary folder is used. There
    // the user id in the name keeps users apart.
    if (!runtime.isEmpty() && isPrivate(QFile::decodeName(runtime)))
        return ensurePrivate(QFile::decodeName(runtime) + QStringLiteral("/varnok"));
    return ensurePrivate(QDir::tempPath() + QStringLiteral("/varnok-") + QString::number(geteuid()));
}

std::optional<QString> make(const QString& name, bool fresh)
{
    const auto root = base();
    // The name must be one plain component; a slash or ".." would lead out of the base folder.
    if (!root || name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")
        || name == QLatin1String("."))
        return std::nullopt;
    const QString path = *root + QLatin1Char('/') + name;
    struct stat info {};
    const bool present = lstat(QFile::encodeName(path).constData(), &info) == 0;
    // Only a real folder of this user is ever emptied: never a link's target.
    if (present && !(S_ISDIR(info.st_mode) && info.st_uid == geteuid()))
        return std::nullopt;
    if (present && fresh && !FileSystem::removeTree(path))
        return std::nullopt;
    // A kept folder may have looser bits, which ensurePrivate() would refuse, so they are reset
    // first. The result needs no check here because the mode is read again below.
    if (present && !fresh)
        chmod(QFile::encodeName(path).constData(), 0700);
    return ensurePrivate(path);
}

std::optional<QString> scratch()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return std::nullopt;
    const QString parent = cache + QStringLiteral("/Varnok Tresk");
    if (!FileSystem::makePath(parent))
        return std::nullopt;
    return ensurePrivate(parent + QStringLiteral("/Scratch"));
}

std::optional<QString> ensure(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (lstat(native.constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid())
            return std::nullopt;
        // Ownership and type were settled just above, because chmod follows links and must not
        // reach a link's target.
        if ((info.st_mode & 077) != 0 && chmod(native.constData(), 0700) != 0)
            return std::nullopt;
    }
    return ensurePrivate(path);
}

void removeOlderThan(const QString& folder, const QDateTime& cutoff)
{
    const std::optional<QStringList> names = FileSystem::entries(folder);
    if (!names)
        return;
    const qint64 limit = cutoff.toSecsSinceEpoch();
    for (const QString& name : *names) {
        const QString path = folder + QLatin1Char('/') + name;
        struct stat info {};
        const bool known = lstat(Path::encode(path).constData(), &info) == 0;
        // Compared in whole seconds: with a cutoff of 100.9 the limit is 100, and an entry changed
        // at 100 stays.
        if (known && info.st_mtim.tv_sec >= limit)
            continue;
        (void)FileSystem::removeTree(path);
    }
}

} // namespace PrivateFolder
