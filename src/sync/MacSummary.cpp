/*
 * Builds, sends, reads and words the summary of one computer. here() makes this computer's own
 * from gathered facts, with counts from the list that tidiesOf() draws from the journal. json()
 * and fromJson() carry a summary out and back, and place() and line() turn it into a storage bar
 * and a sentence. What arrives is read field by field: a bad field falls back to its default, and
 * only a missing or empty name or a value that is no object refuses the whole.
 */
#include "sync/MacSummary.h"

#include "core/L.h"
#include "storage/VolumeInfo.h"
#include "sync/SyncCoding.h"

#include <QFileInfo>
#include <algorithm>
#include <map>
#include <cmath>

namespace {

// The largest whole number every computer reads back exactly from a JSON
// number; sizes and counts beyond it (1e300) are held there, so sums of them
// never overflow.
constexpr double largestWhole = 9007199254740992.0;

// A received count cut toward zero; none when it is not a number. A negative
// size or count means nothing and reads as none.
std::optional<qint64> wholeOf(const SyncJSON::Object& object, const char* key)
{
    const auto it = object.find(QString::fromLatin1(key));
    if (it == object.end())
        return std::nullopt;
    const std::optional<double> number = it->second.number();
    if (!number || !std::isfinite(*number) || *number < 0)
        return std::nullopt;
    // The cap comes before the cast, because casting a double outside the range of qint64 is
    // undefined: 1e300 becomes 9007199254740992, and 3.9 becomes 3.
    return qint64(std::trunc(std::min(*number, largestWhole)));
}

std::optional<SyncStamp> stampOf(const SyncJSON::Object& object, const char* key)
{
    const auto it = object.find(QString::fromLatin1(key));
    if (it == object.end())
        return std::nullopt;
    const std::optional<QString> text = it->second.string();
    return text ? SyncCoding::stampFromIso(*text) : std::nullopt;
}

// Gives none for an element without a name, and fromJson() then skips it. The id comes from the
// place in the received array, so it is unique within one summary but may have gaps where elements
// were skipped.
std::optional<StorageSegment> segmentOf(const SyncJSON& element, size_t position)
{
    const std::optional<SyncJSON::Object> object = element.object();
    if (!object)
        return std::nullopt;
    const auto name = object->find(QStringLiteral("name"));
    if (name == object->end() || !name->second.string())
        return std::nullopt;
    StorageSegment segment;
    segment.id = QStringLiteral("seg%1").arg(position);
    segment.name = *name->second.string();
    segment.bytes = wholeOf(*object, "bytes");
    // Slots stay within 0 to 9: 12.7 gives 9, -3 gives 0, and a missing or infinite one gives 8.
    segment.slot = 8;
    if (const auto slot = object->find(QStringLiteral("slot")); slot != object->end() && slot->second.number()) {
        const double number = *slot->second.number();
        segment.slot = std::isfinite(number) ? int(std::clamp(std::trunc(number), 0.0, 9.0)) : 8;
    }
    if (const auto hatch = object->find(QStringLiteral("hatch")); hatch != object->end() && hatch->second.boolean())
        segment.hatch = *hatch->second.boolean();
    return segment;
}

// The id is not written, since segmentOf() makes it anew from the position. An unknown size goes
// out as null.
SyncJSON segmentJson(const StorageSegment& segment)
{
    return SyncJSON::Object {{QStringLiteral("name"), SyncJSON(segment.name)},
        {QStringLiteral("bytes"), segment.bytes ? SyncJSON(double(*segment.bytes)) : SyncJSON()},
        {QStringLiteral("slot"), SyncJSON(segment.slot)}, {QStringLiteral("hatch"), SyncJSON(segment.hatch)}};
}

// "Downloads", "Downloads and Desktop", "Downloads, Desktop and Documents":
// the same English joining words in both languages.
QString folderList(const QStringList& folders)
{
    QStringList names;
    for (const QString& folder : folders) {
        QString trimmed = folder;
        while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
            trimmed.chop(1);
        names << trimmed.section(QLatin1Char('/'), -1);
    }
    if (names.size() == 1)
        return names.first();
    // Needs at least one folder, as takeLast() must not be called on an empty list; line() asks
    // only when there are some.
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString sortedSentence(qint64 n, bool thisWeek)
{
    const QString english = QStringLiteral("Sorted %1 %2").arg(n).arg(n == 1 ? QStringLiteral("file") : QStringLiteral("files"));
    const QString arabic = QStringLiteral("رتّب ") + L::files(n, L::Case::accusative);
    return thisWeek ? L::t(english + QStringLiteral(" this week."), arabic + QStringLiteral(" هذا الأسبوع."))
                    : L::t(english + QStringLiteral(" so far."), arabic + QStringLiteral(" حتى الآن."));
}

} // namespace

// These names repeat the literals in json() and fromJson(), so a new field has to be added in all
// three places.
const QStringList& MacSummary::keys()
{
    static const QStringList list {QStringLiteral("name"), QStringLiteral("updated"), QStringLiteral("folders"),
        QStringLiteral("total"), QStringLiteral("used"), QStringLiteral("segments"), QStringLiteral("sortedWeek"),
        QStringLiteral("sortedAll"), QStringLiteral("lastSort")};
    return list;
}

std::optional<MacSummary> MacSummary::fromJson(const QString& id, const SyncJSON& json)
{
    const std::optional<SyncJSON::Object> object = json.object();
    if (!object)
        return std::nullopt;
    const auto name = object->find(QStringLiteral("name"));
    if (name == object->end() || !name->second.string() || name->second.string()->isEmpty())
        return std::nullopt;
    MacSummary summary;
    summary.id = id;
    summary.name = *name->second.string();
    summary.updated = stampOf(*object, "updated").value_or(distantPast);
    if (const auto folders = object->find(QStringLiteral("folders")); folders != object->end()) {
        const SyncJSON::Array elements = folders->second.array().value_or(SyncJSON::Array {});
        for (const SyncJSON& element : elements)
            if (const std::optional<QString> folder = element.string())
                summary.folders << *folder;
    }
    summary.total = wholeOf(*object, "total");
    summary.used = wholeOf(*object, "used");
    if (const auto segments = object->find(QStringLiteral("segments")); segments != object->end()) {
        const SyncJSON::Array elements = segments->second.array().value_or(SyncJSON::Array {});
        for (size_t i = 0; i < elements.size(); ++i)
            if (std::optional<StorageSegment> segment = segmentOf(elements[i], i))
                summary.segments.push_back(*segment);
    }
    summary.sortedWeek = wholeOf(*object, "sortedWeek").value_or(0);
    summary.sortedAll = wholeOf(*object, "sortedAll").value_or(0);
    summary.lastSort = stampOf(*object, "lastSort");
    return summary;
}

// The total, used size and last sort are left out when unknown, and fromJson() reads a missing key
// as unknown again. Without "updated" the result depends only on the facts, so summaries made at
// different moments can be equal. The id is not included, so the caller has to keep it as the key.
SyncJSON MacSummary::json(bool withUpdated) const
{
    SyncJSON::Array folderArray;
    for (const QString& folder : folders)
        folderArray.emplace_back(folder);
    SyncJSON::Array segmentArray;
    for (const StorageSegment& segment : segments)
        segmentArray.push_back(segmentJson(segment));
    SyncJSON::Object object {{QStringLiteral("name"), SyncJSON(name)}, {QStringLiteral("folders"), SyncJSON(folderArray)},
        {QStringLiteral("segments"), SyncJSON(segmentArray)}, {QStringLiteral("sortedWeek"), SyncJSON(double(sortedWeek))},
        {QStringLiteral("sortedAll"), SyncJSON(double(sortedAll))}};
    if (total)
        object.emplace(QStringLiteral("total"), SyncJSON(double(*total)));
    if (used)
        object.emplace(QStringLiteral("used"), SyncJSON(double(*used)));
    if (lastSort)
        object.emplace(QStringLiteral("lastSort"), SyncJSON(SyncCoding::iso(*lastSort)));
    if (withUpdated)
        object.emplace(QStringLiteral("updated"), SyncJSON(SyncCoding::iso(updated)));
    return object;
}

StoragePlace MacSummary::place() const
{
    StoragePlace place;
    place.id = QStringLiteral("mac:") + id;
    place.kind = StoragePlace::Kind::mac;
    place.name = name;
    place.total = total;
    // An unknown used size becomes 0 here, while an unknown total is passed on as it is.
    place.used = used.value_or(0);
    place.segments = segments;
    return place;
}

QString MacSummary::line() const
{
    QStringList parts;
    if (!folders.isEmpty()) {
        const QString list = folderList(folders);
        parts << L::t(QStringLiteral("Looks after ") + list + QStringLiteral("."), QStringLiteral("يعتني بـ ") + list + QStringLiteral("."));
    }
    // The week wins over the total: 3 this week and 120 in all reads "Sorted 3 files this week.",
    // and with none this week it is "Sorted 120 files so far."
    if (sortedWeek >= 1)
        parts << sortedSentence(sortedWeek, true);
    else if (sortedAll >= 1)
        parts << sortedSentence(sortedAll, false);
    else
        parts << L::t(QStringLiteral("Nothing sorted there yet."), QStringLiteral("لم يُرتَّب شيء هناك بعد."));
    return parts.join(QLatin1Char(' '));
}

std::vector<MacSummary::Tidy> MacSummary::tidiesOf(const std::vector<Batch>& batches,
                                                   const std::function<bool(const QString& root)>& isRemote)
{
    // Years of batches share a handful of roots: each is asked about once.
    std::map<QString, bool> remote;
    // Remembers the answer per root for this one call. Without an isRemote function every root
    // counts as this computer's own.
    const auto onDrive = [&](const QString& root) {
        const auto known = remote.find(root);
        if (known != remote.end())
            return known->second;
        return remote[root] = isRemote && isRemote(root);
    };
    std::vector<Tidy> tidies;
    tidies.reserve(batches.size());
    // The date goes from Unix milliseconds to seconds on the SyncStamp scale, fraction kept, so
    // that here() can compare it with `now`. The order of the batches is kept too, and here()
    // relies on it being newest first.
    for (const Batch& batch : batches)
        if (!batch.undone && !onDrive(batch.root))
            tidies.push_back({batch.date.toMSecsSinceEpoch() / 1000.0 - SyncCoding::referenceOffset, batch.movedCount()});
    return tidies;
}

MacSummary MacSummary::here(const QString& id, SyncStamp now, const Local& local)
{
    MacSummary summary;
    summary.id = id;
    summary.updated = now;
    // fromJson() refuses an empty name, so without this fallback the other computers would drop
    // the whole summary.
    summary.name = local.computerName.isEmpty() ? QStringLiteral("Mac") : local.computerName;
    // A saved count is used even where its sizes are unknown. The volume is read only when there
    // is no count, and if that fails both sizes stay unknown.
    if (local.savedMac) {
        summary.total = local.savedMac->total;
        summary.used = local.savedMac->used;
        for (const StorageSegment& segment : local.savedMac->segments)
            if (segment.bytes && *segment.bytes > 0)
                summary.segments.push_back(segment);
    } else if (const std::optional<VolumeInfo> root = VolumeInfo::read(QStringLiteral("/"))) {
        summary.total = root->total;
        summary.used = root->used();
    }
    // 604800 is seven days in seconds. With `now` at 1000000 the limit is 395200: tidies of 3
    // files at 900000 and 5 files at 395200 give sortedAll 8 but sortedWeek 3, as the second is
    // exactly a week old.
    const SyncStamp weekAgo = now - 604800;
    for (const Tidy& tidy : local.tidies) {
        // Only the first tidy sets this, and it is the latest because the list is newest first.
        if (!summary.lastSort)
            summary.lastSort = tidy.date;
        summary.sortedAll += tidy.moved;
        if (tidy.date > weekAgo)
            summary.sortedWeek += tidy.moved;
    }
    for (const QString& folder : local.watched)
        summary.folders << SyncPaths::relative(SyncPaths::expand(folder, local.home), local.home);
    return summary;
}
