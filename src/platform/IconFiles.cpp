/*
 * Finds the picture file Qt's icon loader would choose for a name and decodes it into the pixel
 * layout a pixmap would hold, using QImage instead of QIcon or QPixmap. The caller takes a setting
 * from current and passes it to picture, which searches the themes, picks the entry of the best
 * size and decodes it. Wherever the outcome might differ from Qt's, a reason travels up in an
 * unsure string and the answer carries no picture. Parsed themes and finished pictures sit in one
 * store behind a mutex, which is not held while files are read.
 */
#include "platform/IconFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

const QString hicolor = QStringLiteral("hicolor");

// One folder of a theme, as its index file describes it.
struct IndexDir {
    enum class Type { fixed, scalable, threshold };
    QString path;
    Type type = Type::threshold;
    int size = 0;
    int minSize = 0;
    int maxSize = 0;
    // This and the scale of 1 are the values readTheme also uses when the index leaves the keys
    // out.
    int threshold = 2;
    int scale = 1;
};

// The theme's own list of which folders hold each icon name, written by
// gtk-update-icon-cache. Qt trusts it while it is newer than every folder it
// lists and reads the folders it names for an icon, in its order, instead of
// every folder of the index; that order decides between equally good files.
class GtkCache {
public:
    explicit GtkCache(const QString& themeDir);
    bool valid() const { return valid_; }
    // The folders holding the name; none and `broken` set when the file is damaged.
    QStringList lookup(const QString& name, bool& broken) const;

private:
    QByteArray data_;
    bool valid_ = false;

    // Numbers in the cache are big-endian and aligned to their own size, so an odd offset is
    // refused like one past the end. The subtraction is unsigned and needs at least two bytes of
    // data; the constructor sees to that by requiring 12 before the first read.
    bool read16(quint32 offset, quint32& value) const
    {
        if (offset > quint32(data_.size()) - 2 || (offset & 1))
            return false;
        const auto* bytes = reinterpret_cast<const uchar*>(data_.constData());
        value = quint32(bytes[offset]) << 8 | bytes[offset + 1];
        return true;
    }
    // Works as read16 does, for four bytes: 00 00 01 02 gives 258. The value is untouched on
    // failure, so callers must look at the result first.
    bool read32(quint32 offset, quint32& value) const
    {
        if (offset > quint32(data_.size()) - 4 || (offset & 3))
            return false;
        const auto* bytes = reinterpret_cast<const uchar*>(data_.constData());
        value = quint32(bytes[offset]) << 24 | quint32(bytes[offset + 1]) << 16 | quint32(bytes[offset + 2]) << 8 | bytes[offset + 3];
        return true;
    }
    // Reads up to the terminating zero or the end of the data, whichever comes first. The offset
    // must lie inside the data, which callers check, or the remaining length would wrap round.
    QString text(quint32 offset) const
    {
        const char* start = data_.constData() + offset;
        return QString::fromUtf8(start, qsizetype(qstrnlen(start, size_t(data_.size()) - offset)));
    }
};

// The cache counts as valid only when the whole constructor runs through; each early return leaves
// valid_ false, and search then tries every folder of the index instead.
GtkCache::GtkCache(const QString& themeDir)
{
    const QFileInfo info(themeDir + QStringLiteral("/icon-theme.cache"));
    if (!info.exists() || info.lastModified() < QFileInfo(themeDir).lastModified())
        return;
    QFile file(info.absoluteFilePath());
    if (!file.open(QFile::ReadOnly))
        return;
    data_ = file.readAll();
    // The header takes 12 bytes: the version at 0, the offset of the hash table at 4 and that of
    // the folder list at 8.
    if (data_.size() < 12)
        return;
    quint32 major = 0;
    if (!read16(0, major) || major != 1)
        return;
    const QDateTime written = info.lastModified();
    quint32 dirList = 0;
    quint32 dirCount = 0;
    if (!read32(8, dirList) || !read32(dirList, dirCount))
        return;
    // The folder list is a count followed by one offset for each folder name. A folder changed
    // after the cache was written may hold icons the cache does not know, so a single newer one
    // rules the cache out.
    for (quint32 i = 0; i < dirCount; ++i) {
        quint32 offset = 0;
        if (!read32(dirList + 4 + 4 * i, offset) || offset >= quint32(data_.size())
            || written < QFileInfo(themeDir + QLatin1Char('/') + text(offset)).lastModified())
            return;
    }
    valid_ = true;
}

// The hash the cache's buckets are built on, so it must stay in step with the file format.
// Shifting by five and subtracting multiplies by 31: "ab" gives 97 * 31 + 98 = 3105. Overflow
// wraps in 32 bits as part of the scheme.
quint32 nameHash(const QByteArray& name)
{
    const char* p = name.constData();
    auto hash = quint32(static_cast<signed char>(*p));
    for (++p; *p != '\0'; ++p)
        hash = (hash << 5) - hash + quint32(*p);
    return hash;
}

// Walks the chain of the name's hash bucket. An empty list with broken unset means the cache does
// not have the name, an ordinary result that lets search try a shorter one; broken means the file
// contradicts itself.
QStringList GtkCache::lookup(const QString& name, bool& broken) const
{
    QStringList dirs;
    const QByteArray key = name.toUtf8();
    quint32 hashes = 0;
    quint32 buckets = 0;
    if (!read32(4, hashes) || !read32(hashes, buckets) || buckets == 0) {
        broken = true;
        return dirs;
    }
    quint32 bucket = 0;
    // The table is a count followed by one chain offset per bucket. With hash 3105 and 10 buckets,
    // the name belongs to bucket 5, whose offset lies 4 + 20 bytes into the table.
    if (!read32(hashes + 4 + (nameHash(key) % buckets) * 4, bucket)) {
        broken = true;
        return dirs;
    }
    const auto size = quint32(data_.size());
    // A record has 12 bytes: the next record's offset, the name's offset and the folder list's
    // offset. Zero, or an offset with no room for a record, ends the chain without an error.
    while (bucket > 0 && bucket <= size - 12) {
        quint32 nameAt = 0;
        if (!read32(bucket + 4, nameAt)) {
            broken = true;
            return dirs;
        }
        // Different names can share a bucket, so the name itself is compared. QByteArray keeps a
        // zero after its data, which stops the comparison at the end of a damaged file.
        if (nameAt < size && std::strcmp(data_.constData() + nameAt, key.constData()) == 0) {
            quint32 dirList = 0;
            quint32 dirCount = 0;
            quint32 list = 0;
            quint32 count = 0;
            // Each of the count entries takes 8 bytes after the 4-byte count. The sum is done in
            // 64 bits because a damaged count such as 0x20000000 times 8 would wrap to 0 in 32
            // bits and pass.
            if (!read32(8, dirList) || !read32(dirList, dirCount) || !read32(bucket + 8, list) || !read32(list, count)
                || quint64(list) + 4 + 8 * quint64(count) > size) {
                broken = true;
                return {};
            }
            for (quint32 j = 0; j < count; ++j) {
                quint32 index = 0;
                quint32 at = 0;
                // An entry starts with a 16-bit index into the folder list; the rest of its 8
                // bytes is not used here.
                if (!read16(list + 4 + 8 * j, index) || index >= dirCount || !read32(dirList + 4 + index * 4, at) || at >= size) {
                    broken = true;
                    return {};
                }
                dirs << text(at);
            }
            return dirs;
        }
        // No match: go on to the next record, whose offset is the first field of this one.
        if (!read32(bucket, bucket)) {
            broken = true;
            return {};
        }
    }
    return dirs;
}

// A theme as Qt reads it: its folders under every search path, the
// folders its first index file describes, and the themes it inherits.
struct Theme {
    bool valid = false;
    // When this is set, search stops at the theme and gives no entries from it.
    QString unsure; // a part of the index this reader does not take
    QStringList contentDirs;
    std::vector<std::shared_ptr<const GtkCache>> caches; // one per content folder
    std::vector<IndexDir> dirs;
    QStringList inherits;
};

// The index file's values by "section/key", the way QSettings' ini format
// names them; the folders come in the sorted order it lists its keys in.
QHash<QString, QString> readIndex(const QString& fileName, QString& unsure)
{
    QHash<QString, QString> values;
    QFile file(fileName);
    if (!file.open(QFile::ReadOnly | QFile::Text)) {
        unsure = QStringLiteral("cannot read ") + fileName;
        return values;
    }
    QString section;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        // A section lasts until the next bracketed line and becomes the front of the keys below
        // it, so Size=48 under [48x48/apps] is stored as "48x48/apps/Size".
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // Escapes and quotes mean what QSettings makes of them: not read here.
        const auto odd = [](const QString& text) {
            return text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char('"'));
        };
        if (odd(section) || odd(key) || odd(value)) {
            unsure = QStringLiteral("escapes in ") + fileName;
            return values;
        }
        // A repeated key replaces the earlier value. Keys of the General section, like those
        // before any section, are stored without a prefix.
        values.insert(section.isEmpty() || section == QLatin1String("General") ? key : section + QLatin1Char('/') + key, value);
    }
    return values;
}

// Collects the theme's folder from every search path, but takes the description from the first
// index.theme found. Later copies of the theme thus add icons without changing sizes or parents. A
// theme with no index anywhere comes back with valid unset.
Theme readTheme(const QString& name, const QStringList& searchPaths)
{
    Theme theme;
    QString index;
    for (const QString& path : searchPaths) {
        const QString themeDir = QDir(path).path() + QLatin1Char('/') + name;
        if (QFileInfo(themeDir).isDir()) {
            theme.contentDirs << themeDir;
            theme.caches.push_back(std::make_shared<const GtkCache>(themeDir));
        }
        if (!theme.valid) {
            index = themeDir + QStringLiteral("/index.theme");
            theme.valid = QFileInfo::exists(index);
        }
    }
    if (!theme.valid)
        return theme;
    const QHash<QString, QString> values = readIndex(index, theme.unsure);
    // The hash has no order of its own, so the keys are sorted; the order of the folders later
    // decides between files that fit equally well.
    QStringList sizeKeys;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (it.key().endsWith(QLatin1String("/Size")))
            sizeKeys << it.key();
    std::sort(sizeKeys.begin(), sizeKeys.end());
    for (const QString& key : sizeKeys) {
        const int size = values.value(key).toInt();
        // A size that is zero or not a number drops the folder.
        if (size == 0)
            continue;
        IndexDir dir;
        // Cuts off the five characters of "/Size": "48x48/apps/Size" leaves "48x48/apps", which is
        // both the section name and the path below the theme.
        dir.path = key.left(key.size() - 5);
        dir.size = size;
        const QString type = values.value(dir.path + QStringLiteral("/Type"));
        // A missing or unknown type counts as threshold.
        dir.type = type == QLatin1String("Fixed") ? IndexDir::Type::fixed
            : type == QLatin1String("Scalable")   ? IndexDir::Type::scalable
                                                  : IndexDir::Type::threshold;
        // Gives the fallback only when the key is missing; a value that is not a number becomes 0.
        const auto number = [&](const char* field, int otherwise) {
            const QString found = values.value(dir.path + QLatin1Char('/') + QLatin1String(field));
            return found.isNull() ? otherwise : found.toInt();
        };
        dir.threshold = number("Threshold", 2);
        // Without limits of its own a folder serves exactly its nominal size, which also makes
        // minSize and maxSize usable in distance for every type.
        dir.minSize = number("MinSize", size);
        dir.maxSize = number("MaxSize", size);
        dir.scale = number("Scale", 1);
        theme.dirs.push_back(dir);
    }
    for (const QString& parent : values.value(QStringLiteral("Icon Theme/Inherits")).split(QLatin1Char(',')))
        if (!parent.trimmed().isEmpty())
            theme.inherits << parent.trimmed();
    // Qt has put hicolor last among the parents since 6.6 and kept it in its
    // place before: the two agree only where it is last already.
    if (theme.inherits.contains(hicolor) && theme.inherits.constLast() != hicolor)
        theme.unsure = QStringLiteral("hicolor inherited before other themes in ") + index;
    return theme;
}

// The parsed themes, and the pictures made, for the life of the process.
struct Store {
    // Guards both containers below; hold it for any look or change.
    std::mutex mutex;
    std::map<QString, std::shared_ptr<const Theme>> themes;
    QHash<QString, QImage> pictures;
};

Store& store()
{
    // Made on first use, and C++ lets only one thread make it while others wait.
    static Store kept;
    return kept;
}

// Gives the shared, unchanging parse of a theme, reading it on first request. Themes are not read
// again, so changes to an index or its folder list on disk go unnoticed until the process
// restarts.
std::shared_ptr<const Theme> themeNamed(const QString& name, const QStringList& searchPaths)
{
    // The search paths belong to the key, since the same theme name can mean other folders under
    // other paths.
    const QString key = name + QLatin1Char('\n') + searchPaths.join(QLatin1Char('\n'));
    Store& kept = store();
    {
        const std::lock_guard lock(kept.mutex);
        if (const auto found = kept.themes.find(key); found != kept.themes.end())
            return found->second;
    }
    // The disk is read without the lock, so two threads may parse the same theme at once. emplace
    // keeps the one stored first and both callers receive that one.
    auto theme = std::make_shared<const Theme>(readTheme(name, searchPaths));
    const std::lock_guard lock(kept.mutex);
    return kept.themes.emplace(key, std::move(theme)).first->second;
}

// One file that could serve the name, with the folder description its size is judged by.
struct Entry {
    IndexDir dir;
    QString file;
    bool scalable = false;
};

// If unsure is set it outweighs the entries, which may then be incomplete; callers must test it
// first.
struct Found {
    std::vector<Entry> entries;
    QString unsure;
};

// The files of the name in the theme, else of its shorter names (for a-b-c,
// a-b, then a), else of the name in the themes it inherits.
Found search(const QString& themeName, const QString& iconName, const QStringList& searchPaths, QStringList& visited)
{
    Found found;
    // Themes may inherit each other in a circle. The list is shared through the recursion, so no
    // parent is entered twice.
    visited << themeName;
    const std::shared_ptr<const Theme> theme = themeNamed(themeName, searchPaths);
    if (!theme->valid) {
        found.unsure = QStringLiteral("no theme ") + themeName;
        return found;
    }
    if (!theme->unsure.isEmpty()) {
        found.unsure = theme->unsure;
        return found;
    }
    QString name = iconName;
    // Shortening goes on only while nothing is found: "go-next-symbolic" is followed by "go-next"
    // and then "go". A fitting size plays no part, so one file of the longer name rules out the
    // shorter ones.
    while (found.entries.empty()) {
        const QString png = name + QStringLiteral(".png");
        const QString svg = name + QStringLiteral(".svg");
        for (size_t i = 0; i < size_t(theme->contentDirs.size()); ++i) {
            std::vector<IndexDir> dirs;
            const GtkCache& cache = *theme->caches[i];
            if (cache.valid()) {
                bool broken = false;
                const QStringList listed = cache.lookup(name, broken);
                if (broken) {
                    found.unsure = QStringLiteral("a damaged icon cache in ") + theme->contentDirs[qsizetype(i)];
                    return found;
                }
                // Keeps the order of the cache, and skips folders the index does not describe
                // since their sizes are unknown.
                for (const QString& path : listed) {
                    const auto known = std::find_if(theme->dirs.begin(), theme->dirs.end(), [&](const IndexDir& dir) { return dir.path == path; });
                    if (known != theme->dirs.end())
                        dirs.push_back(*known);
                }
            } else {
                dirs = theme->dirs;
            }
            const QString content = theme->contentDirs[qsizetype(i)] + QLatin1Char('/');
            for (const IndexDir& dir : dirs) {
                const QString folder = content + dir.path + QLatin1Char('/');
                // Pictures go before scalable files, the last found first.
                if (QFile::exists(folder + png))
                    found.entries.insert(found.entries.begin(), Entry {dir, folder + png, false});
                else if (QFile::exists(folder + svg))
                    found.entries.push_back(Entry {dir, folder + svg, true});
            }
        }
        const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
        if (!found.entries.empty() || dash < 0)
            break;
        name.truncate(dash);
    }
    if (!found.entries.empty())
        return found;
    // hicolor goes last and is added even if the theme does not name it, so each search can end
    // there.
    QStringList parents = theme->inherits;
    parents.removeAll(hicolor);
    parents << hicolor;
    for (const QString& parent : parents) {
        if (visited.contains(parent))
            continue;
        // Parents get the full name again, not the shortened one. An unsure parent ends the
        // search, because a later parent's icon might not be the one Qt would show.
        found = search(parent, iconName, searchPaths, visited);
        if (!found.unsure.isEmpty() || !found.entries.empty())
            break;
    }
    return found;
}

// Searches the current theme with its parents, then the fallback theme if that gave nothing. Both
// share the visited list, so parents already searched are not searched again.
Found lookup(const IconFiles::Setting& setting, const QString& name)
{
    QStringList visited;
    Found found;
    if (!setting.theme.isEmpty())
        found = search(setting.theme, name, setting.searchPaths, visited);
    if (found.unsure.isEmpty() && found.entries.empty() && !setting.fallbackTheme.isEmpty())
        found = search(setting.fallbackTheme, name, setting.searchPaths, visited);
    if (!found.unsure.isEmpty() || !found.entries.empty())
        return found;
    // Loose files in the fallback folders are not served, only reported: one that exists turns
    // "not found" into "unsure".
    for (const QString& folder : setting.fallbackPaths)
        for (const char* suffix : {".png", ".xpm", ".svg"})
            if (QDir(folder).exists(name + QLatin1String(suffix)))
                found.unsure = QStringLiteral("a picture outside the themes: ") + QDir(folder).filePath(name + QLatin1String(suffix));
    return found;
}

// Whether a folder is meant for exactly this side. A threshold folder of size 48 and threshold 2
// takes 46 to 50, both ends included. Folders drawn for a higher scale do not match, though
// entryFor may still choose them by distance.
bool matches(const IndexDir& dir, int side)
{
    if (dir.scale != 1)
        return false;
    switch (dir.type) {
    case IndexDir::Type::fixed:
        return dir.size == side;
    case IndexDir::Type::scalable:
        return side <= dir.maxSize && side >= dir.minSize;
    case IndexDir::Type::threshold:
        return side >= dir.size - dir.threshold && side <= dir.size + dir.threshold;
    }
    return false;
}

// How many pixels the folder is from the side, with its sizes multiplied by its scale. A fixed
// folder of size 24 and scale 2 is 0 away from 48 and 16 away from 32.
int distance(const IndexDir& dir, int side)
{
    switch (dir.type) {
    case IndexDir::Type::fixed:
        return std::abs(dir.size * dir.scale - side);
    case IndexDir::Type::scalable:
        if (side < dir.minSize * dir.scale)
            return dir.minSize * dir.scale - side;
        return side > dir.maxSize * dir.scale ? side - dir.maxSize * dir.scale : 0;
    // Inside the threshold the distance is 0; outside it is measured to minSize or maxSize, which
    // equal the size unless the index sets them.
    case IndexDir::Type::threshold:
        if (side < (dir.size - dir.threshold) * dir.scale)
            return dir.minSize * dir.scale - side;
        return side > (dir.size + dir.threshold) * dir.scale ? side - dir.maxSize * dir.scale : 0;
    }
    return INT_MAX;
}

// The first entry of the right size, else the nearest.
const Entry* entryFor(const std::vector<Entry>& entries, int side)
{
    for (const Entry& entry : entries)
        if (matches(entry.dir, side))
            return &entry;
    const Entry* nearest = nullptr;
    int best = INT_MAX;
    // Only a strictly smaller distance replaces the choice, so a tie goes to the earlier entry:
    // for side 48, fixed folders of 32 and 64 are both 16 away and the first wins. Search puts
    // pictures in front, so they also win ties with scalable files.
    for (const Entry& entry : entries)
        if (const int away = distance(entry.dir, side); away < best) {
            best = away;
            nearest = &entry;
        }
    return nearest;
}

// Whether a picture with an alpha channel really has see-through pixels, as
// the pixmap that takes it decides; none for layouts it is not sure of.
std::optional<bool> seeThrough(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Indexed8: {
        // Looks at the colour table and not at the pixels, so a see-through colour counts even
        // when no pixel uses it.
        const QList<QRgb> colours = image.colorTable();
        return std::any_of(colours.begin(), colours.end(), [](QRgb colour) { return qAlpha(colour) != 255; });
    }
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            // Both layouts keep alpha in the top byte. ANDing a row leaves that byte at ff only if
            // every pixel has ff there; one pixel of 80ffffff brings it down to 80. The test after
            // each row lets the scan stop early.
            quint32 alpha = 0xff000000;
            for (int x = 0; x < image.width(); ++x)
                alpha &= line[x];
            if (alpha != 0xff000000)
                return true;
        }
        return false;
    default:
        return std::nullopt;
    }
}

// The picture in the layout a pixmap made from it keeps.
std::optional<QImage> asPixmapKeeps(QImage image, const IconFiles::Setting& setting)
{
    QImage::Format format = setting.opaqueFormat;
    // One-bit pictures do not follow the screen's formats; they get a fixed 32-bit layout, chosen
    // by whether they have an alpha channel.
    if (image.depth() == 1) {
        format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    } else if (image.hasAlphaChannel()) {
        const std::optional<bool> alpha = seeThrough(image);
        if (!alpha)
            return std::nullopt;
        format = *alpha ? setting.alphaFormat : setting.opaqueFormat;
    }
    // Both layouts have 32 bits with the colours in the same places, so the picture is only
    // relabelled and its colour values are not recalculated.
    if (format == QImage::Format_RGB32 && (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied)) {
        image.reinterpretAsFormat(QImage::Format_RGB32);
        return image;
    }
    return std::move(image).convertToFormat(format);
}

// The answer without a picture: the caller learns why but must get the icon another way. Compare
// the null picture at the end of picture, which means that no icon exists.
IconFiles::Answer unsure(const QString& why) { return {std::nullopt, why}; }

// Reads the file, brings it into the pixmap layout, shrinks it if needed and brings it into that
// layout again.
IconFiles::Answer decode(const QString& file, int side, const IconFiles::Setting& setting)
{
    const QImage read = QImageReader(file).read();
    if (read.isNull())
        return unsure(QStringLiteral("cannot decode ") + file);
    std::optional<QImage> picture = asPixmapKeeps(read, setting);
    if (!picture)
        return unsure(QStringLiteral("an unusual pixel layout in ") + file);
    // A bigger picture is scaled down to fit, a smaller one kept as it is.
    QSize fitted = picture->size();
    // Keeps the proportions: 64 x 32 for a side of 48 becomes 48 x 24, while 32 x 32 stays as it
    // is.
    if (fitted.width() > side || fitted.height() > side)
        fitted.scale(side, side, Qt::KeepAspectRatio);
    if (fitted != picture->size()) {
        // Smooth scaling may return another pixel format, so the result passes through the layout
        // step once more. The proportions are already settled in fitted and need no second
        // adjustment.
        picture = asPixmapKeeps(picture->scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), setting);
        if (!picture)
            return unsure(QStringLiteral("an unusual pixel layout in ") + file);
    }
    // Drops any ratio the reader gave the picture, so one pixel counts as one point.
    picture->setDevicePixelRatio(1.0);
    return {picture, {}};
}

} // namespace

namespace IconFiles {

// Gathers what picture needs from Qt's global state. The first call makes pixmaps, which need a
// QGuiApplication to exist; the two formats are then kept, while the theme and paths are read
// afresh on each call.
Setting current()
{
    // How this screen's pixmaps keep pictures, asked once of two tiny ones.
    static const std::pair<QImage::Format, QImage::Format> formats = [] {
        QImage opaque(1, 1, QImage::Format_RGB32);
        opaque.fill(Qt::black);
        QImage clear(1, 1, QImage::Format_ARGB32);
        // Half-transparent, so that the pixmap has to keep an alpha channel and shows the format
        // it uses for one.
        clear.fill(qRgba(0, 0, 0, 0x80));
        return std::pair {QPixmap::fromImage(opaque).toImage().format(), QPixmap::fromImage(clear).toImage().format()};
    }();
    Setting setting;
    setting.theme = QIcon::themeName();
    setting.fallbackTheme = QIcon::fallbackThemeName();
    setting.searchPaths = QIcon::themeSearchPaths();
    setting.fallbackPaths = QIcon::fallbackSearchPaths();
    setting.pixelRatio = qApp ? qApp->devicePixelRatio() : 1.0;
    setting.opaqueFormat = formats.first;
    setting.alphaFormat = formats.second;
    return setting;
}

// Tries the names in order and answers for the first that has any file. It has three outcomes: a
// picture, a null picture when no name is found, and none with a reason when the choice is unsure.
// An unsure name ends the loop, since going on could return a later name's icon where Qt would
// show this one.
Answer picture(const Setting& setting, const QStringList& names, int side)
{
    if (setting.pixelRatio > 1.0)
        return unsure(QStringLiteral("a screen of more than one pixel per point"));
    if (setting.opaqueFormat == QImage::Format_Invalid || setting.alphaFormat == QImage::Format_Invalid)
        return unsure(QStringLiteral("no pixmap formats"));
    // A fallback theme other than these is searched at different places by
    // different versions of Qt.
    if (!setting.fallbackTheme.isEmpty() && setting.fallbackTheme != setting.theme && setting.fallbackTheme != hicolor)
        return unsure(QStringLiteral("the fallback theme ") + setting.fallbackTheme);
    for (const QString& name : names) {
        // Names become parts of file paths, and a slash would lead into other folders.
        if (name.isEmpty() || name.contains(QLatin1Char('/')))
            return unsure(QStringLiteral("the icon name \"") + name + QLatin1Char('"'));
        const Found found = lookup(setting, name);
        if (!found.unsure.isEmpty())
            return unsure(found.unsure);
        if (found.entries.empty())
            continue;
        // The entries are not empty here, so there is a nearest one to point to. It points into
        // found, which must outlive it.
        const Entry* entry = entryFor(found.entries, side);
        if (entry->scalable)
            return unsure(QStringLiteral("a scalable picture: ") + entry->file);
        // The same file gives different pictures for other sides or pixmap formats, so all of them
        // are in the key, as in "/icons/a.png@48/4/6" with RGB32 as 4 and premultiplied ARGB32 as
        // 6.
        const QString key = entry->file + QLatin1Char('@') + QString::number(side) + QLatin1Char('/')
            + QString::number(int(setting.opaqueFormat)) + QLatin1Char('/') + QString::number(int(setting.alphaFormat));
        Store& kept = store();
        {
            const std::lock_guard lock(kept.mutex);
            if (const auto made = kept.pictures.constFind(key); made != kept.pictures.constEnd())
                return {*made, {}};
        }
        // Decoding runs without the lock, so two threads may make the same picture and the later
        // insert replaces the earlier. Failures are not stored, and the next request tries the
        // file again.
        Answer answer = decode(entry->file, side, setting);
        if (answer.picture) {
            const std::lock_guard lock(kept.mutex);
            kept.pictures.insert(key, *answer.picture);
        }
        return answer;
    }
    return {QImage(), {}};
}

} // namespace IconFiles
