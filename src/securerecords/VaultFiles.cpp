/*
 * Restores a stored file by way of private scratch files and picks a name for it that is free in
 * the target folder. restore() downloads the locked file, unlocks it into a second scratch file,
 * checks the size and only then moves it, so the person's folder never shows a partial or
 * unverified file under the final name.
 */
#include "securerecords/VaultFiles.h"

#include "core/SafeName.h"
#include "platform/FileSystem.h"
#include "platform/PrivateFolder.h"
#include "securerecords/VaultAPI.h"

#include <QFileInfo>
#include <QSet>
#include <cstring>
#include <cerrno>

using json = nlohmann::json;

namespace {

// Enough tries to get past any number of names taken between the look and the move.
constexpr int moveAttempts = 50;

void reportRestore(const VaultCrypto::Progress& progress, double share)
{
    // Calling an empty std::function throws, and progress is empty by default.
    if (progress)
        progress(share);
}

void removeRestoreScratch(const QString& path)
{
    if (!path.isEmpty() && FileSystem::exists(path))
        (void)FileSystem::removeFile(path);
}

} // namespace

namespace VaultFiles {

std::optional<QString> scratchPath(const QString& name)
{
    const auto folder = PrivateFolder::scratch();
    if (!folder || !SafeName::isSafeComponent(name))
        return std::nullopt;
    return *folder + QLatin1Char('/') + name;
}

QString upperUuid(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }
QString lowerUuid(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toLower(); }

QString safeName(const QString& name)
{
    // Controls go first and blanks after them, so that a name made only of these ends up empty and
    // a dot behind them comes to the front before the check. "a/b:c" becomes "a-b-c", and
    // ".profile" becomes "Restored file.profile".
    QString safe = SafeName::withoutBidiControls(SafeName::withoutControls(name));
    safe.replace(QLatin1Char('/'), QLatin1Char('-'));
    safe.replace(QLatin1Char(':'), QLatin1Char('-'));
    safe = safe.trimmed();
    if (safe.isEmpty() || safe.startsWith(QLatin1Char('.')))
        safe.prepend(QStringLiteral("Restored file"));
    // Room for " 99" before the extension, within the file system's limit.
    return SafeName::capped(safe, SafeName::nameMaxBytes - 8);
}

QString freeName(const QString& name, const QString& folder)
{
    QSet<QString> taken;
    // A folder that cannot be listed counts as empty; the move in restore() then finds out whether
    // the name is usable.
    for (const QString& each : FileSystem::entries(folder).value_or(QStringList {}))
        taken.insert(each.toLower());
    const QFileInfo parts(name);
    const QString extension = parts.suffix();
    // Only the last suffix counts as the extension: a taken "a.tar.gz" gives "a.tar 2.gz". The
    // extra 1 takes off the dot.
    const QString stem = extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
    QString candidate = name;
    for (int counter = 2; taken.contains(candidate.toLower()); ++counter)
        candidate = stem + QLatin1Char(' ') + QString::number(counter)
            + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
    return folder + QLatin1Char('/') + candidate;
}

VaultResult<QString> restore(const VaultEntry& entry, const VaultAPI& api, const QString& folder,
                             const VaultCrypto::Progress& progress)
{
    if (!entry.record.file)
        return VaultError::damaged();
    const VaultRecord::FileInfo info = *entry.record.file;
    const auto answer = api.call(QStringLiteral("download"), json {{"id", lowerUuid(entry.id).toStdString()}});
    if (!answer)
        return answer.error();
    const auto url = answer.value().find("url");
    const QString address = url != answer.value().end() && url->is_string() ? QString::fromStdString(url->get<std::string>()) : QString();
    const auto downloaded = api.download(address, VaultCrypto::lockedSize(info.size));
    if (!downloaded)
        return downloaded.error();
    // Runs at every return from here on, success included, so the locked download is always
    // cleaned up. An empty path means there is nothing to remove.
    struct Cleanup {
        QString locked;
        QString copy;
        ~Cleanup()
        {
            removeRestoreScratch(locked);
            removeRestoreScratch(copy);
        }
    } cleanup {downloaded.value(), {}};
    // The download counts as the first 0.6 and the unlocking as the next 0.35: half unlocked
    // reports 0.6 + 0.35 * 0.5 = 0.775. The last step to 1.0 comes only after the move.
    reportRestore(progress, 0.6);

    const auto copy = scratchPath(QStringLiteral("varnok-cofra-") + upperUuid(QUuid::createUuid()));
    if (!copy)
        return VaultError::system(QStringLiteral("There is no private folder for the restored copy."));
    const auto unlocked = VaultCrypto::unlockFile(downloaded.value(), *copy, entry.id, entry.key,
                                                  [&](double share) { reportRestore(progress, 0.6 + 0.35 * share); });
    if (!unlocked)
        return unlocked.error();
    // Set only now, because unlockFile() removes its own partial file on failure and refuses a
    // path that already exists; naming the path earlier could delete a file this call did not
    // make.
    cleanup.copy = *copy;
    const auto identity = FileSystem::identity(*copy);
    if (!identity || identity->size != info.size)
        return VaultError::damaged();

    // Never over a file of the person's: a name taken since the look is passed by.
    const QString name = safeName(info.name);
    for (int attempt = 0; attempt < moveAttempts; ++attempt) {
        // The folder is listed afresh on each try, so a name that was taken a moment ago is now
        // seen and the next number is chosen.
        const QString destination = freeName(name, folder);
        const FileSystem::Result moved = FileSystem::moveNoReplace(*copy, destination);
        if (moved) {
            // The copy now belongs to the person's folder, so the cleanup is left with the locked
            // download alone.
            cleanup.copy.clear();
            reportRestore(progress, 1.0);
            return destination;
        }
        // Only a taken name is worth another try; any other failure ends the restore at once, and
        // the cleanup removes the unlocked copy.
        if (moved.error != EEXIST)
            return VaultError::system(moved.reason());
    }
    return VaultError::system(QString::fromLocal8Bit(strerror(EEXIST)));
}

} // namespace VaultFiles
