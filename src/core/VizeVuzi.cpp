#include "core/VizeVuzi.h"
#include "platform/Path.h"

#include <QDir>
#include <QFileInfo>

QString VizeVuzi::FolderMove::safeName() const
{
    return Bucket::safeLevel(name);
}

QString VizeVuzi::finalName(const DariVado& file) const
{
    if (renames && !keepNames.contains(file.id)) {
        const auto it = newNames.constFind(file.id);
        if (it != newNames.constEnd())
            return FileName::withExtensionOf(*it, file.name());
    }
    return file.name();
}

namespace {

// Whether the file's folder, cleaned, is `folder`. Asked for every planned
// file on each refresh of the window: a listed file's folder part is already
// clean, so it is compared where it lies, without a new string. An absolute
// path's folder is the text before its last slash, without asking the file system.
bool liesIn(const FilePath& path, const QString& folder)
{
    const QString& prefix = path.prefix();
    if (prefix.startsWith(QLatin1Char('/'))) {
        const QStringView parent = prefix.size() == 1 ? QStringView(prefix) : QStringView(prefix).chopped(1);
        if (Path::isClean(parent))
            return parent == folder;
    }
    const QString whole = path;
    return Path::clean(whole.startsWith(QLatin1Char('/')) ? Path::parentOf(whole) : QFileInfo(whole).absolutePath()) == folder;
}

} // namespace

bool VizeVuzi::staysPut(const DariVado& item, const QString& folder) const
{
    return liesIn(item.url, folder) && finalName(item) == item.name();
}

const Bucket* VizeVuzi::bucket(const QUuid& fileID) const
{
    for (const Bucket& b : buckets)
        if (std::find(b.itemIDs.begin(), b.itemIDs.end(), fileID) != b.itemIDs.end())
            return &b;
    return nullptr;
}

QHash<QUuid, size_t> VizeVuzi::bucketIndex() const
{
    // A file in several folders belongs to the first: the folders are walked
    // from the last, and an earlier one writes over a later one, so each file
    // is looked up once.
    qsizetype files = 0;
    for (const Bucket& bucket : buckets)
        files += qsizetype(bucket.itemIDs.size());
    QHash<QUuid, size_t> index;
    index.reserve(files);
    for (size_t i = buckets.size(); i-- > 0;)
        for (const QUuid& id : buckets[i].itemIDs)
            index.insert(id, i);
    return index;
}

std::vector<VizeVuzi::Move> VizeVuzi::moves(const std::vector<DariVado>& items, const QString& root) const
{
    std::vector<Move> out;
    if (items.empty())
        return out;
    QHash<QUuid, const DariVado*> index;
    for (const DariVado& item : items)
        index.insert(item.id, &item);
    for (const Bucket& b : buckets) {
        if (!b.isEnabled)
            continue;
        const QString folder = b.folder(root);
        for (const QUuid& id : b.itemIDs) {
            const DariVado* item = unticked.contains(id) ? nullptr : index.value(id);
            if (!item)
                continue;
            if (staysPut(*item, folder))
                continue;
            out.push_back({*item, folder, finalName(*item)});
        }
    }
    return out;
}

int VizeVuzi::renameCount(const std::vector<DariVado>& items) const
{
    if (!renames)
        return 0;
    QSet<QUuid> planned;
    for (const Bucket& b : buckets)
        if (b.isEnabled)
            for (const QUuid& id : b.itemIDs)
                if (!unticked.contains(id))
                    planned.insert(id);
    int count = 0;
    for (const DariVado& item : items)
        if (planned.contains(item.id) && newNames.contains(item.id) && !keepNames.contains(item.id))
            ++count;
    return count;
}

VizeVuzi::Counts VizeVuzi::movingCount(const std::vector<DariVado>& items, const QString& root) const
{
    const std::vector<Move> all = moves(items, root);
    QSet<QString> folders;
    for (const Move& move : all)
        folders.insert(move.folder);
    return {int(all.size()), int(folders.size())};
}
