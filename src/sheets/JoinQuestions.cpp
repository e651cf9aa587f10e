/*
 * Finds files outside project folders that mention a project, and proposes to move them into its
 * folder. First joins collects the search keys of the project buckets, then holders looks for all
 * of them in each file, and joins shares out the hits so that a file goes to one project at most.
 * Carrying out a join is left to apply, which works on a copy of the plan.
 */
#include "sheets/SmartQuestions.h"

#include "platform/Unicode.h"
#include "sheets/KeySearch.h"

#include <QHash>
#include <algorithm>

namespace {

using Kind = DariVado::Kind;

// Photos, films, sounds and software name their project too rarely to be
// offered by a mention.
bool searched(Kind kind)
{
    switch (kind) {
    case Kind::screenshot:
    case Kind::image:
    case Kind::pdf:
    case Kind::document:
    case Kind::text:
    case Kind::spreadsheet:
    case Kind::presentation:
        return true;
    // A kind added later ends up here and is not searched until it is listed above.
    default:
        return false;
    }
}

// "Work / Atlas" gives "Atlas"; a name without the separator comes back whole.
QString lastLevel(const Bucket& bucket) { return bucket.name.split(QStringLiteral(" / ")).last(); }

QStringList searchKeys(const Bucket& project)
{
    QStringList names {lastLevel(project)};
    const QString merged = QStringLiteral("Merged: ");
    // A reason of "Merged: Atlas, Skylark" adds both names to the search. This relies on the exact
    // wording of the reason: any other text adds no names.
    if (project.reason.startsWith(merged))
        names += project.reason.mid(merged.size()).split(QStringLiteral(", "));
    QStringList keys;
    for (const QString& name : names) {
        const QString key = SmartQuestions::key(name);
        // Shorter keys are dropped, so a project with only short names has none and joins passes
        // over it.
        if (Unicode::graphemeCount(key) >= 4 && !keys.contains(key))
            keys << key;
    }
    return keys;
}

// Where a file stands in the plan: the planned folder and its place in it.
struct Place {
    size_t bucket = 0;
    size_t position = 0;
    QUuid id;
    // Goes by place in the plan alone; the id takes no part. Sorting and removing repeats in joins
    // both depend on this.
    bool operator<(const Place& other) const
    {
        return bucket != other.bucket ? bucket < other.bucket : position < other.position;
    }
    bool operator==(const Place& other) const { return bucket == other.bucket && position == other.position; }
};

// The files outside project folders that hold each key in their name or text,
// in plan order. Each file's text is searched once for every key together.
std::vector<std::vector<Place>> holders(const VizeVuzi& plan, const std::vector<DariVado>& items, const QStringList& keys)
{
    std::vector<std::vector<Place>> byKey(size_t(keys.size()));
    if (keys.isEmpty())
        return byKey;
    // Holds pointers into items, which must stay unchanged while the map is in use.
    QHash<QUuid, const DariVado*> files;
    for (const DariVado& item : items)
        files.insert(item.id, &item);
    const KeySearch search(keys);
    for (size_t b = 0; b < plan.buckets.size(); ++b) {
        const Bucket& bucket = plan.buckets[b];
        if (SmartQuestions::isProject(bucket))
            continue;
        for (size_t i = 0; i < bucket.itemIDs.size(); ++i) {
            const DariVado* file = files.value(bucket.itemIDs[i]);
            if (!file || !searched(file->kind))
                continue;
            // The space keeps the end of the file name from running into the start of the text and
            // forming a false match.
            const QString text = SmartQuestions::key(file->stem()) + QLatin1Char(' ') + file->findings().text.toString().toLower();
            // Each hit is a position in keys, and so also in byKey.
            for (const int key : search.found(Unicode::fold(text).toLower()))
                byKey[size_t(key)].push_back({b, i, file->id});
        }
    }
    return byKey;
}

} // namespace

namespace SmartQuestions {

std::vector<Join> joins(const VizeVuzi& plan, const std::vector<DariVado>& items)
{
    QStringList allKeys;
    std::vector<std::vector<int>> keysOf(plan.buckets.size());
    for (size_t p = 0; p < plan.buckets.size(); ++p) {
        if (!isProject(plan.buckets[p]))
            continue;
        for (const QString& key : searchKeys(plan.buckets[p])) {
            // A key shared by two projects is stored and searched once; both then refer to the
            // same position.
            if (!allKeys.contains(key))
                allKeys << key;
            keysOf[p].push_back(int(allKeys.indexOf(key)));
        }
    }
    const std::vector<std::vector<Place>> byKey = holders(plan, items, allKeys);
    QSet<QUuid> taken;
    std::vector<Join> found;
    for (size_t p = 0; p < plan.buckets.size(); ++p) {
        const Bucket& project = plan.buckets[p];
        if (keysOf[p].empty())
            continue;
        std::vector<Place> claimed;
        for (const int key : keysOf[p])
            for (const Place& place : byKey[size_t(key)])
                if (plan.buckets[place.bucket].base == project.base && !taken.contains(place.id))
                    claimed.push_back(place);
        // A file that holds two keys of one project is listed twice. Sorting puts the equal places
        // side by side, as std::unique needs, and brings the files into plan order.
        std::sort(claimed.begin(), claimed.end());
        claimed.erase(std::unique(claimed.begin(), claimed.end()), claimed.end());
        std::vector<QUuid> ids;
        for (const Place& place : claimed)
            ids.push_back(place.id);
        if (ids.empty())
            continue;
        for (const QUuid& id : ids)
            taken.insert(id);
        Join join;
        join.bucketID = project.id;
        join.name = lastLevel(project);
        join.itemIDs = std::move(ids);
        found.push_back(std::move(join));
    }
    return found;
}

VizeVuzi apply(const Join& join, const VizeVuzi& plan)
{
    VizeVuzi changed = plan;
    const QSet<QUuid> moving(join.itemIDs.begin(), join.itemIDs.end());
    // The files leave their old buckets first, so that none is planned in two places once they are
    // added to the project.
    for (Bucket& bucket : changed.buckets)
        if (bucket.id != join.bucketID)
            std::erase_if(bucket.itemIDs, [&](const QUuid& id) { return moving.contains(id); });
    const auto project = std::find_if(changed.buckets.begin(), changed.buckets.end(),
                                      [&](const Bucket& bucket) { return bucket.id == join.bucketID; });
    if (project != changed.buckets.end())
        project->itemIDs.insert(project->itemIDs.end(), join.itemIDs.begin(), join.itemIDs.end());
    // Drops the buckets the move has emptied, along with those that were empty before.
    std::erase_if(changed.buckets, [](const Bucket& bucket) { return bucket.itemIDs.empty(); });
    return changed;
}

} // namespace SmartQuestions
