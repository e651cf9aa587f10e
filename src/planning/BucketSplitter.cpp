/*
 * Splits large planned folders into sub-folders. segment() looks up each bucket's files, groups
 * them by month and, if that gives no usable split, by picture label. Groups that are large enough
 * and have a real key become new buckets, and what is left stays in a bucket with the old name.
 * The input plan is not changed; a new one is returned.
 */
#include "planning/BucketSplitter.h"

#include "planning/Trips.h"
#include "reading/Analyzer.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// Stand in for a missing month or label. segment() compares keys with them, so such files stay in
// the parent folder.
const QString undated = QStringLiteral("Undated");
const QString other = QStringLiteral("Other");

QString capitalised(const QString& text)
{
    if (text.isEmpty())
        return text;
    // A character outside the basic plane takes two QChars; cutting after one would break it in
    // half.
    const qsizetype first = text.front().isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(first).toUpper() + text.mid(first);
}

struct Segment {
    QString key;
    std::vector<const DariVado*> files;
};

// Files grouped by key, in the order each key first appears.
std::vector<Segment> groupBy(const std::vector<const DariVado*>& files, QString (*keyOf)(const DariVado&))
{
    std::vector<Segment> segments;
    // Maps a key to a position in segments. A pointer would go stale when push_back moves the
    // vector.
    QHash<QString, size_t> index;
    for (const DariVado* file : files) {
        const QString key = keyOf(*file);
        auto found = index.constFind(key);
        if (found == index.constEnd()) {
            found = index.insert(key, segments.size());
            segments.push_back({key, {}});
        }
        segments[*found].files.push_back(file);
    }
    return segments;
}

// A split needs two groups of at least smallestSegment files. Sizes 20 and 6 pass; 22 and 3 do
// not, because they would give one sub-folder and a remainder.
bool usable(const std::vector<Segment>& segments)
{
    const auto big = std::count_if(segments.begin(), segments.end(), [](const Segment& segment) {
        return int(segment.files.size()) >= Planner::smallestSegment;
    });
    return segments.size() >= 2 && big >= 2;
}

bool neverSplit(const QString& name)
{
    return name.startsWith(QStringLiteral("Projects / ")) || name.startsWith(QStringLiteral("Holidays")) ||
           name.startsWith(QStringLiteral("Photos \u2013 "));
}

} // namespace

namespace Planner {

QString monthKey(const DariVado& file)
{
    const auto date = file.bestDate();
    return date ? monthName(*date) : undated;
}

QString labelKey(const DariVado& file)
{
    if (file.findings().labels.isEmpty())
        return other;
    // The first label decides. If it is not a food word, later food labels are ignored.
    if (!Analyzer::foodWords().contains(file.findings().labels.front()))
        return capitalised(file.findings().labels.front());
    // Looks for a food word more exact than "food", starting with the first label itself. If
    // "pizza" is a food word, both "pizza" and "food, pizza" give "Food / Pizza".
    for (const QString& label : file.findings().labels)
        if (label != QStringLiteral("food") && Analyzer::foodWords().contains(label))
            return QStringLiteral("Food / ") + capitalised(label);
    return QStringLiteral("Food");
}

VizeVuzi segment(const VizeVuzi& plan, const std::vector<DariVado>& items)
{
    QHash<QUuid, const DariVado*> byID;
    byID.reserve(qsizetype(items.size()));
    for (const DariVado& item : items)
        byID.insert(item.id, &item);

    VizeVuzi result = plan;
    result.buckets.clear();
    // New sub-folders count on from the number of planned buckets: with 5 planned, the first one
    // gets hue 5.
    int hue = int(plan.buckets.size());
    for (const Bucket& bucket : plan.buckets) {
        std::vector<const DariVado*> files;
        for (const QUuid& id : bucket.itemIDs)
            if (const DariVado* file = byID.value(id))
                files.push_back(file);
        // Counts the files that were found among the items, not the IDs in the bucket. With the
        // limit at 24, a folder of 24 stays whole and one of 25 is tried.
        if (neverSplit(bucket.name) || int(files.size()) <= segmentAbove) {
            result.buckets.push_back(bucket);
            continue;
        }
        std::vector<Segment> segments = groupBy(files, monthKey);
        if (!usable(segments))
            segments = groupBy(files, labelKey);
        if (!usable(segments)) {
            result.buckets.push_back(bucket);
            continue;
        }
        // Largest first; equal sizes keep the order their keys first appeared in.
        std::stable_sort(segments.begin(), segments.end(),
                         [](const Segment& a, const Segment& b) { return a.files.size() > b.files.size(); });
        std::vector<QUuid> rest;
        for (const Segment& segment : segments) {
            // 30 files as 16 March, 8 April, 4 Undated and 2 May give two sub-folders; the other 6
            // go to rest.
            if (int(segment.files.size()) < smallestSegment || segment.key == other || segment.key == undated) {
                for (const DariVado* file : segment.files)
                    rest.push_back(file->id);
                continue;
            }
            std::vector<QUuid> ids;
            for (const DariVado* file : segment.files)
                ids.push_back(file->id);
            result.buckets.emplace_back(bucket.name + QStringLiteral(" / ") + segment.key, std::move(ids), bucket.symbol,
                                        hue++, bucket.reason + QStringLiteral(", ") + segment.key);
        }
        if (!rest.empty()) {
            // Keeps the bucket's name, symbol, hue and reason, and follows its sub-folders in the
            // list.
            Bucket remainder = bucket;
            remainder.itemIDs = std::move(rest);
            result.buckets.push_back(std::move(remainder));
        }
    }
    return result;
}

} // namespace Planner
