/*
 * Turns a provider's folder listing into local-looking items and answers later questions about
 * their paths from memory. A scan finds the folder's remote id, lists that folder, then puts its
 * files in one map and its subfolders in the other, so a subfolder can be scanned only after its
 * parent was, or after setFolder gave its id. Lookups clean the path first, so every spelling of
 * it meets the same record. A preview goes from the recorded entry to the disk cache, then to the
 * provider, and ends as a decoded picture.
 */
#include "cloud/RemoteCatalog.h"

#include "cloud/CloudError.h"
#include "cloud/CloudService.h"
#include "core/SafeName.h"
#include "core/StoredJson.h"
#include "platform/Path.h"
#include "platform/PdfFile.h"
#include "platform/QuietDecoders.h"

#include <QBuffer>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <algorithm>
#include <mutex>
#include <unordered_map>

Q_LOGGING_CATEGORY(lcCatalog, "com.varnok.tresk.drive")

namespace {

struct Recorded {
    QString account;
    RemoteEntry entry;
};

struct Maps {
    std::mutex lock;
    std::unordered_map<QString, Recorded> entries;
    std::unordered_map<QString, QString> folders;
};

// Built on the first call, which C++ makes thread-safe, so no caller depends on the order in which
// other statics start.
Maps& maps()
{
    static Maps shared;
    return shared;
}

// The one key of a mirror path: "." and ".." resolved, no trailing "/".
QString keyOf(const QString& path) { return Path::clean(path); }

// Cleans only the root; the key must already come from keyOf. Callers that must refuse the root
// itself test for it separately, as set does.
bool under(const QString& key, const QString& root) { return Path::isBelow(key, Path::clean(root)); }

// A picture declaring more pixels than this is not decoded at all.
constexpr qint64 mostPixels = 100'000'000;

// Gives a refused name a form that can be shown on one path level: "a/b" becomes "a:b", and a
// further ":" goes in front if that still is no safe component. The result is for display only,
// since no map holds it.
QString shownName(const QString& name)
{
    QString shown = SafeName::withoutControls(name);
    shown.replace(QLatin1Char('/'), QLatin1Char(':'));
    return SafeName::isSafeComponent(shown) ? shown : QStringLiteral(":") + shown;
}

// Reads the size from the picture's header before decoding, so the limits apply before the pixels
// take memory. A format that can't tell its size is refused. A 4000 x 3000 picture with maxPixels
// 400 comes out as 400 x 300; a smaller one is not enlarged.
std::optional<QImage> pictureFrom(const QByteArray& bytes, int maxPixels)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QuietDecoders quiet; // a picture from the person's drive: its flaws are no news for standard error
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // The cast comes before the multiplication because 50000 x 50000 is 2.5 billion, more than an
    // int holds. A 12000 x 9000 picture has 108 million pixels and is refused.
    if (!size.isValid() || qint64(size.width()) * size.height() > mostPixels)
        return std::nullopt;
    // The box is square, so the limit on the longer side still holds after the automatic rotation
    // swaps width and height.
    if (std::max(size.width(), size.height()) > maxPixels)
        reader.setScaledSize(size.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio));
    const QImage picture = reader.read();
    if (picture.isNull())
        return std::nullopt;
    return picture;
}

// Replaces an earlier entry of the same key, so scanning a folder again refreshes its files. The
// lock is not recursive: callers must not hold it.
void record(const QString& key, const QString& accountID, const RemoteEntry& entry)
{
    std::lock_guard guard(maps().lock);
    maps().entries[key] = Recorded {accountID, entry};
}

void recordFolder(const QString& key, const QString& id)
{
    std::lock_guard guard(maps().lock);
    maps().folders[key] = id;
}

// Turns the null image of a failed drawing into none, so that preview can go on to its next
// attempt.
std::optional<QImage> pdfPage(const QString& file, int maxPixels)
{
    // Drawn in the limited worker: a preview built to exhaust the renderer costs only that process.
    const QImage page = PdfFile::firstPage(file, maxPixels);
    if (page.isNull())
        return std::nullopt;
    return page;
}

} // namespace

namespace RemoteCatalog {

Listing scan(const RemoteAccount& account, const std::optional<QString>& folder)
{
    const std::shared_ptr<CloudService> service = RemoteAccounts::service(account);
    // Without a folder the account's root is scanned, whose id comes from the client and needs no
    // earlier scan.
    const QString folderPath = keyOf(folder.value_or(account.root()));
    // Every path recorded below lies under this folder, so under the account's root.
    const std::optional<QString> id = under(folderPath, account.root()) ? folderID(folderPath, account) : std::nullopt;
    // Also reached for a real folder that was not recorded since the program started, because the
    // map is kept in memory only.
    if (!id)
        throw CloudError(Path::lastComponent(folderPath) + QStringLiteral(" can't be found in ") + account.name()
                         + QStringLiteral(" any more. Open it again from Browse."));
    std::vector<RemoteEntry> entries = service->list(*id);

    QCollator order;
    // With numeric mode "file2" sorts before "file10".
    order.setNumericMode(true);
    order.setCaseSensitivity(Qt::CaseInsensitive);
    // One sort key per name, made once, instead of two collations per comparison.
    std::vector<std::pair<QCollatorSortKey, size_t>> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        keys.emplace_back(order.sortKey(entries[i].name), i);
    // The sort is stable, so names that compare equal, such as "A.txt" and "a.txt", keep the
    // provider's order.
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first.compare(b.first) < 0; });

    Listing listing;
    for (const auto& [key, index] : keys) {
        const RemoteEntry& entry = entries[index];
        // A name such as "../x" or "a/b" would make a path outside the folder
        // or alias another: it is shown as locked and recorded nowhere.
        if (!SafeName::isSafeComponent(entry.name)) {
            qCInfo(lcCatalog) << "an entry of" << account.id << "with a name that is no single path component was left out";
            listing.skipped.emplace_back(folderPath + QLatin1Char('/') + shownName(entry.name), Skip::locked);
            continue;
        }
        const QString child = folderPath + QLatin1Char('/') + entry.name;
        const bool hidden = entry.name.startsWith(QLatin1Char('.'));
        // A hidden folder's id is recorded too, although the listing reports it as hidden, so its
        // path can still be resolved.
        if (entry.isFolder) {
            recordFolder(child, entry.id);
            listing.skipped.emplace_back(child, hidden ? Skip::hidden : Skip::folder);
        } else if (hidden) {
            // Hidden is tested before locked, so a locked file with a leading dot is reported as
            // hidden. Neither kind is recorded, and entry finds nothing for them unless something
            // recorded the path before.
            listing.skipped.emplace_back(child, Skip::hidden);
        } else if (entry.isLocked) {
            listing.skipped.emplace_back(child, Skip::locked);
        } else {
            record(child, account.id, entry);
            DariVado item(child, kind(entry, child), entry.size, entry.created, entry.modified);
            item.isCloudOnly = true;
            // Despite the field's name this is the provider's fingerprint with its scheme in
            // front, such as "md5:", so it can only match fingerprints of the same scheme. Values
            // the provider left out stay empty.
            item.editFindings().sha256 = entry.hash;
            item.editFindings().photoDate = entry.photoDate;
            item.editFindings().latitude = entry.latitude;
            item.editFindings().longitude = entry.longitude;
            listing.items.push_back(std::move(item));
        }
    }
    return listing;
}

// Hands out a copy made under the lock, so a later scan or forget doesn't change what the caller
// holds.
std::optional<RemoteEntry> entry(const QString& path)
{
    const QString key = keyOf(path);
    std::lock_guard guard(maps().lock);
    const auto found = maps().entries.find(key);
    if (found == maps().entries.end())
        return std::nullopt;
    return found->second.entry;
}

std::optional<QString> accountOf(const QString& path)
{
    const QString key = keyOf(path);
    std::lock_guard guard(maps().lock);
    const auto found = maps().entries.find(key);
    if (found == maps().entries.end())
        return std::nullopt;
    return found->second.account;
}

void set(const RemoteEntry& entry, const QString& accountID, const QString& path)
{
    const QString key = keyOf(path);
    // The account is looked up before the lock is taken, as that reads the accounts file.
    const std::optional<RemoteAccount> account = RemoteAccounts::accountWithID(accountID);
    if (!account || !under(key, account->root()) || key == Path::clean(account->root())) {
        qCWarning(lcCatalog) << "a remote file outside its account's folder was not recorded";
        return;
    }
    record(key, accountID, entry);
}

// Drops the file's entry only; an id in the folder map stays.
void forget(const QString& path)
{
    const QString key = keyOf(path);
    std::lock_guard guard(maps().lock);
    maps().entries.erase(key);
}

void setFolder(const QString& id, const QString& path)
{
    const QString key = keyOf(path);
    if (!RemoteAccounts::account(key)) {
        qCWarning(lcCatalog) << "a remote folder outside every linked account was not recorded";
        return;
    }
    recordFolder(key, id);
}

// The root is answered before the lock is taken, since its id comes from the client, which may
// block or throw CloudError. An id stored for the root by setFolder is therefore never read here.
std::optional<QString> folderID(const QString& path, const RemoteAccount& account)
{
    const QString key = keyOf(path);
    if (key == Path::clean(account.root()))
        return RemoteAccounts::service(account)->rootID();
    std::lock_guard guard(maps().lock);
    const auto found = maps().folders.find(key);
    if (found == maps().folders.end())
        return std::nullopt;
    return found->second;
}

DariVado::Kind kind(const RemoteEntry& entry, const QString& path)
{
    using K = DariVado::Kind;
    if (entry.mime == QLatin1String("application/vnd.google-apps.document"))
        return K::document;
    if (entry.mime == QLatin1String("application/vnd.google-apps.spreadsheet"))
        return K::spreadsheet;
    if (entry.mime == QLatin1String("application/vnd.google-apps.presentation"))
        return K::presentation;
    const K byName = DariVado::kindOf(path);
    // Catches pictures whose name says nothing: a file of unknown kind with the MIME type
    // "image/jpeg" becomes an image, while a name with a known kind wins over the MIME type.
    if (byName == K::other && entry.mime && entry.mime->startsWith(QLatin1String("image/")))
        return K::image;
    return byName;
}

// Derived from the accounts file's place, so the cache moves along with useSupportFolder.
QString previewFolder() { return QFileInfo(RemoteAccounts::listFile()).path() + QStringLiteral("/Cloud previews"); }

// With a hash, equal contents share one cache file and changed contents get a new one: "md5:ab12"
// gives "md5_ab12". Without one, id "7" modified at second 1700000000 gives "7-1700000000", and an
// entry with no date ends in "-0".
QString previewName(const RemoteEntry& entry)
{
    QString name = entry.hash ? *entry.hash
                              : entry.id + QLatin1Char('-') + QString::number(entry.modified ? entry.modified->toSecsSinceEpoch() : 0);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    return name;
}

std::optional<QImage> preview(const QString& path, int maxPixels)
{
    const std::optional<RemoteEntry> found = entry(path);
    if (!found || maxPixels <= 0)
        return std::nullopt;
    const std::optional<RemoteAccount> account = RemoteAccounts::account(keyOf(path));
    if (!account)
        return std::nullopt;
    const QString cached = previewFolder() + QLatin1Char('/') + SafeName::withoutControls(previewName(*found));
    QByteArray bytes;
    bool onDisk = false;
    QFile file(cached);
    // The size is checked before reading, so an oversized cache file is ignored and fetched again.
    // A missing file has size 0 and fails at open instead.
    if (file.size() <= CloudService::largestPreview && file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
        // An empty cache file counts as missing, so the provider is asked again.
        onDisk = !bytes.isEmpty();
    }
    if (!onDisk) {
        std::optional<QByteArray> fetched;
        // A provider error leaves nothing fetched and ends as no preview, which keeps the promise
        // not to throw CloudError.
        try {
            fetched = RemoteAccounts::service(*account)->preview(*found);
        } catch (const CloudError&) {
        }
        // A hostile or broken answer must not fill the disk or memory.
        if (!fetched || fetched->isEmpty() || fetched->size() > CloudService::largestPreview)
            return std::nullopt;
        bytes = std::move(*fetched);
        QDir().mkpath(previewFolder());
        // A failed write costs only the cache: an ordinary picture is still decoded from the bytes
        // in memory.
        onDisk = StoredJson::writeWhole(cached, bytes);
    }
    // A PDF is drawn from its cache file; one that could not be kept is not drawn.
    if (bytes.startsWith("%PDF") && onDisk)
        if (auto page = pdfPage(cached, maxPixels))
            return page;
    return pictureFrom(bytes, maxPixels);
}

} // namespace RemoteCatalog
