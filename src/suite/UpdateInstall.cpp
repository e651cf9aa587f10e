/*
 * Swaps the installed program for the one a signed feed describes. run() checks the feed's
 * signature and address, makes a work folder and hands it to runIn(), which downloads, compares
 * the digest, unpacks, picks the program's folder and exchanges it with the install folder. Each
 * step starts only when the one before it succeeded, and the exchange comes last, so an earlier
 * failure leaves the install untouched. run() does not ask placeOf() whether the folder may be
 * updated this way; the caller must do that first. removeLeftovers() clears the work folders of
 * runs that were cut off.
 */
#include "suite/UpdateInstall.h"

#include "cloud/Web.h"
#include "platform/FileSystem.h"
#include "platform/PrivateFolder.h"
#include "platform/Sha256.h"
#include "platform/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>


Q_LOGGING_CATEGORY(lcUpdate, "com.varnok.tresk.update")

namespace UpdateInstall {

namespace {

using VarnokUpdate::Failure;

// makeWorkFolder() puts this before a fresh UUID and removeLeftovers() finds old folders by it, so
// a folder made under another prefix would never be cleared.
const QString workPrefix = QStringLiteral("varnok-update-");

Outcome failed(Failure failure, const QString& reason = {})
{
    qCWarning(lcUpdate) << "update not installed:" << int(failure) << reason;
    return Outcome {failure, reason, {}};
}

// The added slash keeps a mere shared beginning from matching: /usr/lib is under /usr, /usrlocal
// is not.
bool isUnder(const QString& path, const QString& root) { return path == root || path.startsWith(root + QLatin1Char('/')); }

bool namedByPackage(const QString& program, const QString& dpkgLists)
{
    const QDir lists(dpkgLists);
    const QByteArray line = QFile::encodeName(program);
    for (const QString& name : lists.entryList({QStringLiteral("*.list")}, QDir::Files)) {
        QFile list(lists.filePath(name));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        while (!list.atEnd()) {
            // readLine() keeps the newline, so without trimming no line would equal the path. Both
            // sides are bytes in the file system's encoding.
            if (list.readLine().trimmed() == line)
                return true;
        }
    }
    return false;
}

// The work folder beside the install folder, on its file system, so the swap
// is one rename; only we may look into it.
std::optional<QString> makeWorkFolder(const QString& installFolder, QString& reason)
{
    // For /opt/dossa this gives /opt. A trailing slash would give /opt/dossa itself and put the
    // work folder inside the install, so the path must come without one.
    const QString parent = QFileInfo(installFolder).absolutePath();
    const QString folder = parent + QLatin1Char('/') + workPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (FileSystem::Result made = FileSystem::makeFolder(folder); !made) {
        reason = made.reason();
        return std::nullopt;
    }
    // On a failure here the caller gets no path and could not clean up, so the new folder is
    // removed at once.
    if (!PrivateFolder::ensure(folder)) {
        reason = QStringLiteral("the work folder cannot be made private");
        (void)FileSystem::removeTree(folder);
        return std::nullopt;
    }
    return folder;
}

// Streams the archive to disk while hashing it; the digest, or the failure.
struct Downloaded {
    std::optional<Failure> failure;
    QString reason;
    QString digest;
};

Downloaded download(const QUrl& url, const QString& archive, qint64 largest)
{
    QFile file(archive);
    // Unbuffered hands each chunk to the system straight away, so a full disk shows up in the
    // write that meets it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {Failure::replace, file.errorString(), {}};
    Sha256 hash;
    qint64 written = 0;
    QString writeError;
    Web::Sending sending;
    sending.largest = largest;
    sending.timeoutMs = 600'000;
    const std::optional<Web::Answer> answer = Web::receive(QNetworkRequest(url), [&](const char* bytes, qint64 count) {
        written += count;
        // The chunk is counted before it is written, so the file never grows past the limit: with
        // 900 of 1,000 bytes written, a chunk of 200 makes 1,100 and is dropped whole.
        if (written > largest)
            return false;
        hash.add(bytes, count);
        if (file.write(bytes, count) != count) {
            writeError = file.errorString();
            return false;
        }
        return true;
    }, sending);
    // A failed write also makes the receiver return false, so it is looked at before the answer;
    // otherwise a full disk could pass for a failed download.
    if (!writeError.isEmpty())
        return {Failure::replace, writeError, {}};
    if (!answer || answer->status != 200)
        return {Failure::download, {}, {}};
    if (!file.flush()) {
        return {Failure::replace, file.errorString(), {}};
    }
    file.close();
    return {std::nullopt, {}, hash.hex()};
}

// The archive's top-level folders in the order it lists them.
QStringList topFolders(const QString& archive)
{
    QStringList folders;
    for (const QString& name : ZipArchive::names(archive)) {
        const qsizetype slash = name.indexOf(QLatin1Char('/'));
        // A position above 0 skips names without a folder and names that begin with a slash. The
        // names dossa/a, dossa/b and readme give just dossa.
        if (slash > 0 && !folders.contains(name.left(slash)))
            folders << name.left(slash);
    }
    return folders;
}

// A folder qualifies when it holds the program and a readable file list, and each file on that
// list is there as a plain file. An archive that lacks part of what it lists is thus refused
// before the swap.
bool isProgramFolder(const QString& folder)
{
    if (!FileSystem::isProgram(folder + QLatin1Char('/') + programName))
        return false;
    const std::optional<QStringList> files = listedFiles(folder);
    if (!files)
        return false;
    return std::all_of(files->begin(), files->end(), [&folder](const QString& file) {
        return FileSystem::isPlainFile(folder + QLatin1Char('/') + file);
    });
}

std::optional<QString> candidateIn(const QString& unpacked, const QString& archive)
{
    // The first qualifying folder in the archive's order wins; other top-level folders before it
    // are passed over.
    for (const QString& top : topFolders(archive)) {
        const QString folder = unpacked + QLatin1Char('/') + top;
        if (isProgramFolder(folder))
            return folder;
    }
    return std::nullopt;
}

// Everything after the work folder exists; the caller removes it whatever happens.
Outcome runIn(const QString& work, const QUrl& url, const VarnokUpdate::Feed& feed, const Setup& setup)
{
    const QString archive = work + QStringLiteral("/update.zip");
    const Downloaded downloaded = download(url, archive, setup.largestDownload);
    if (downloaded.failure)
        return failed(*downloaded.failure, downloaded.reason);
    // Compared before anything is unpacked, so only an archive with the digest the feed names is
    // ever opened.
    if (!VarnokUpdate::matches(downloaded.digest, feed.sha256))
        return failed(Failure::mismatch);
    const QString unpacked = work + QStringLiteral("/app");
    if (FileSystem::Result made = FileSystem::makeFolder(unpacked); !made)
        return failed(Failure::replace, made.reason());
    const ZipArchive::Unpacked result = ZipArchive::unpack(archive, unpacked, setup.largestUnpacked);
    // A disk that cannot be written is told apart from a refused archive: the first is reported as
    // replace with its reason, the second as notSigned with the reason only in the log.
    if (result.outcome == ZipArchive::Unpacked::Outcome::unwritable)
        return failed(Failure::replace, result.reason);
    if (!result) {
        qCWarning(lcUpdate) << "archive refused:" << result.reason;
        return failed(Failure::notSigned);
    }
    const std::optional<QString> candidate = candidateIn(unpacked, archive);
    if (!candidate)
        return failed(Failure::notSigned);
    if (FileSystem::Result swapped = FileSystem::exchange(*candidate, setup.installFolder); !swapped)
        return failed(Failure::replace, swapped.reason());
    // The old copy now sits where the candidate was, inside the work folder.
    return Outcome {std::nullopt, {}, setup.installFolder + QLatin1Char('/') + programName};
}

} // namespace

Place placeOf(const QString& installFolder, const QString& dpkgLists)
{
    // Links are resolved first, so an install reached through a link is judged by where it really
    // lies. A path that cannot be resolved is used as given.
    const QString folder = FileSystem::realPath(installFolder).value_or(installFolder);
    for (const char* root : {"/usr", "/snap", "/var/lib/flatpak", "/app"}) {
        if (isUnder(folder, QString::fromLatin1(root)))
            return Place::packageManager;
    }
    // Without the list nothing here updates it, whoever put it there; the
    // package manager's lists are only read for a folder that has one.
    if (!QFileInfo::exists(folder + QLatin1Char('/') + listName))
        return Place::notOurs;
    return namedByPackage(folder + QLatin1Char('/') + programName, dpkgLists) ? Place::packageManager : Place::own;
}

std::optional<QStringList> listedFiles(const QString& folder)
{
    QFile list(folder + QLatin1Char('/') + listName);
    // The list is read whole into memory, hence the cap of 1 << 20, which is 1,048,576 bytes.
    if (!FileSystem::isPlainFile(list.fileName()) || list.size() > (1 << 20) || !list.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringList files;
    for (const QByteArray& line : list.readAll().split('\n')) {
        // Trimming and dropping blank lines keeps the newline at the end of the list from adding
        // an empty name.
        const QString file = QString::fromUtf8(line).trimmed();
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

Outcome run(const VarnokUpdate::Feed& feed, const Setup& setup)
{
    // The feed's signature is what makes the digest, and so the archive, the maker's.
    if (!VarnokUpdate::isSigned(feed, setup.identifier, setup.makerKey))
        return failed(Failure::notSigned);
    const QUrl url(feed.url.value_or(QString()), QUrl::StrictMode);
    // A feed without an address gives an empty QUrl, which is not valid, so it ends here too.
    // Schemes other than https pass only for an address isLocal() accepts.
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && !VarnokUpdate::isLocal(url)))
        return failed(Failure::download);
    QString reason;
    const std::optional<QString> work = makeWorkFolder(setup.installFolder, reason);
    if (!work)
        return failed(Failure::replace, reason);
    // runIn() returns from many places, so the folder is removed here once for all of them. After
    // a swap this is what deletes the old copy.
    Outcome outcome = runIn(*work, url, feed, setup);
    (void)FileSystem::removeTree(*work);
    return outcome;
}

void removeLeftovers(const QString& installFolder)
{
    const QString parent = QFileInfo(installFolder).absolutePath();
    const std::optional<QStringList> names = FileSystem::entries(parent);
    if (!names)
        return;
    // Folders are matched by prefix and kind alone, whoever is using them. This must not run while
    // an update is under way beside the same install, or it would delete that run's work folder.
    for (const QString& name : *names) {
        if (name.startsWith(workPrefix) && FileSystem::isFolder(parent + QLatin1Char('/') + name))
            (void)FileSystem::removeTree(parent + QLatin1Char('/') + name);
    }
}

} // namespace UpdateInstall
