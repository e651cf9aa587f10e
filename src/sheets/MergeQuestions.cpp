/*
 * Finds names in a sorting plan and among existing folders that may mean the same thing, and
 * carries out the merge a person picks. `merges` lists the candidates, joins alike ones into
 * groups and turns each group of two or more into a question, unless that question is pointless or
 * was already declined. `apply` takes one such question with the chosen name and returns a changed
 * copy of the plan, also updating the known-projects store. `adoptingExisting` separately renames
 * planned projects to fit folders that are already there.
 */
#include "sheets/QuestionNames.h"
#include "sheets/SmartQuestions.h"

#include "platform/Unicode.h"

#include <QHash>
#include <algorithm>
#include <map>
#include <numeric>

namespace {

struct MergeEntry {
    QString name;
    // Points into the plan's own bucket vector, so an entry is valid only while that plan stays
    // alive and unchanged.
    const Bucket* bucket = nullptr; // none for an existing folder
    bool isProject = false;
    QuestionNames::Key key;
};

// Planned entries come first and folders after them, and later steps keep that order. Disabled
// buckets, buckets without a comparable name, folders starting with a dot and the folder spelled
// exactly "Projects" take no part.
std::vector<MergeEntry> entries(const VizeVuzi& plan, const QStringList& folders)
{
    std::vector<MergeEntry> list;
    for (const Bucket& bucket : plan.buckets) {
        if (!bucket.isEnabled)
            continue;
        if (const auto name = SmartQuestions::comparableName(bucket))
            list.push_back({*name, &bucket, SmartQuestions::isProject(bucket), QuestionNames::Key(*name)});
    }
    for (const QString& folder : folders) {
        if (folder.startsWith(QLatin1Char('.')) || folder == QLatin1String("Projects"))
            continue;
        list.push_back({folder, nullptr, false, QuestionNames::Key(folder)});
    }
    return list;
}

// Groups of alike entries. A pair already in one group is never compared: the
// answer could not change the groups, and comparing is the costly part.
class Groups {
public:
    explicit Groups(size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), size_t(0)); }

    // Follows parents up to the entry that is its own parent. On the way it points entries at
    // their grandparent, which shortens later walks, so even a lookup writes to `parent_`.
    size_t top(size_t index)
    {
        while (parent_[index] != index) {
            parent_[index] = parent_[parent_[index]];
            index = parent_[index];
        }
        return index;
    }
    void join(size_t i, size_t j) { parent_[top(j)] = top(i); }

private:
    std::vector<size_t> parent_;
};

// Length is counted in graphemes, not in UTF-16 units. On a tie the earlier name wins, because
// only a strictly longer one replaces it.
QString longestFirst(const QStringList& names)
{
    QString best;
    int bestLength = -1;
    for (const QString& name : names) {
        const int length = Unicode::graphemeCount(name);
        if (length > bestLength) {
            best = name;
            bestLength = length;
        }
    }
    return best;
}

// Turns one group into a question, or into nothing when there is nothing to ask. Folders alone
// make a question only if folders can be merged.
std::optional<SmartQuestions::Merge> question(const std::vector<MergeEntry>& list, const std::vector<size_t>& members,
                                              bool foldersCanMerge, const QSet<QString>& keptApart)
{
    std::vector<const MergeEntry*> planned;
    QStringList folders;
    for (size_t index : members) {
        if (list[index].bucket)
            planned.push_back(&list[index]);
        else
            folders << list[index].name;
    }
    if (planned.empty() && !foldersCanMerge)
        return std::nullopt;
    // One planned folder and one existing folder with the same key differ at most in spelling, so
    // there is no choice to offer.
    if (planned.size() == 1 && folders.size() == 1 && SmartQuestions::key(folders.first()) == planned.front()->key.text)
        return std::nullopt;
    QStringList keys;
    for (size_t index : members)
        keys << list[index].key.text;
    // Sorting makes the signature independent of the order of the members: keys "b" and "a" give
    // "a|b" either way, so a question once kept apart is recognized again.
    keys.sort();
    SmartQuestions::Merge merge;
    merge.signature = keys.join(QLatin1Char('|'));
    if (keptApart.contains(merge.signature))
        return std::nullopt;
    QSet<QString> seen;
    // Offers each key once, in the spelling met first. Planned names are offered before folders,
    // so theirs is the spelling kept in `names`.
    auto offer = [&](const QString& name, const QString& nameKey) {
        if (seen.contains(nameKey))
            return;
        seen.insert(nameKey);
        merge.names << name;
    };
    for (const MergeEntry* entry : planned) {
        merge.bucketIDs.push_back(entry->bucket->id);
        merge.fileCount += int(entry->bucket->itemIDs.size());
        offer(entry->name, entry->key.text);
    }
    for (const QString& folder : folders)
        offer(folder, SmartQuestions::key(folder));
    merge.folders = folders;
    // Once a folder exists, only folder names are suggested, even if a planned name is longer.
    merge.suggested = folders.isEmpty() ? longestFirst(merge.names) : longestFirst(folders);
    return merge;
}

} // namespace

namespace SmartQuestions {

std::vector<Merge> merges(const VizeVuzi& plan, const QStringList& folders, bool foldersCanMerge)
{
    const std::vector<MergeEntry> list = entries(plan, folders);
    Groups groups(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        for (size_t j = i + 1; j < list.size(); ++j) {
            const MergeEntry& a = list[i];
            const MergeEntry& b = list[j];
            // Two planned folders that are not projects are never compared with each other, but
            // both can still join one group through a project or an existing folder.
            if (a.bucket && b.bucket && !a.isProject && !b.isProject)
                continue;
            if (groups.top(i) == groups.top(j))
                continue;
            if (!QuestionNames::alike(a.key, b.key))
                continue;
            // Two planned folders of one key are the planner's own choice; only
            // an existing folder makes them one question.
            if (a.key.text != b.key.text || !a.bucket || !b.bucket)
                groups.join(i, j);
        }
    }
    // The top of a group need not be its first member. If planned entries 0 and 1 share a key and
    // folder 2 is alike to both, 0 takes in 2 first, then 1 takes in 0, so the top is 1. Keying by
    // the first member, 0, keeps the groups in list order.
    std::map<size_t, std::vector<size_t>> byFirstMember;
    QHash<size_t, size_t> firstOfTop;
    for (size_t index = 0; index < list.size(); ++index) {
        const size_t top = groups.top(index);
        if (!firstOfTop.contains(top))
            firstOfTop.insert(top, index);
        byFirstMember[firstOfTop.value(top)].push_back(index);
    }
    const QSet<QString> kept = keptApart();
    std::vector<Merge> found;
    for (const auto& [first, members] : byFirstMember) {
        if (members.size() < 2)
            continue;
        if (auto merge = question(list, members, foldersCanMerge, kept))
            found.push_back(std::move(*merge));
    }
    // Questions touching the most planned files come first. Groups of folders alone count 0 files
    // and come last, and equal counts keep their list order.
    std::stable_sort(found.begin(), found.end(),
                     [](const Merge& a, const Merge& b) { return a.fileCount > b.fileCount; });
    return found;
}

VizeVuzi apply(const Merge& merge, const QString& chosen, const VizeVuzi& plan, KnownProjects::Store& projects,
               const QStringList& existing, bool foldersCanMerge)
{
    const std::optional<QString> typed = folderName(chosen);
    // A name that cannot be a folder's name changes nothing: the plan comes back as it was and the
    // store is not touched.
    if (!typed)
        return plan;
    QString target = *typed;
    const QString targetKey = key(target);
    const auto same = std::find_if(existing.begin(), existing.end(),
                                   [&](const QString& folder) { return key(folder) == targetKey; });
    const bool intoExisting = same != existing.end();
    // The spelling on disk wins over the typed one when both have the same key.
    if (intoExisting)
        target = *same;

    VizeVuzi changed = plan;
    auto inMerge = [&](const Bucket& bucket) {
        return std::find(merge.bucketIDs.begin(), merge.bucketIDs.end(), bucket.id) != merge.bucketIDs.end();
    };
    const bool anyProject = std::any_of(changed.buckets.begin(), changed.buckets.end(),
                                        [&](const Bucket& bucket) { return inMerge(bucket) && isProject(bucket); });
    const QString finalName = anyProject && !intoExisting ? projectFolder(target, existing) : target;

    const auto kept = std::find_if(changed.buckets.begin(), changed.buckets.end(), inMerge);
    // The first merged bucket survives and takes the items of all of them in plan order. They are
    // gathered in a separate list because the survivor's own items are read in the same loop. A
    // merge of folders alone finds no bucket here and goes straight on.
    if (kept != changed.buckets.end()) {
        std::vector<QUuid> ids;
        for (const Bucket& bucket : changed.buckets)
            if (inMerge(bucket))
                ids.insert(ids.end(), bucket.itemIDs.begin(), bucket.itemIDs.end());
        kept->itemIDs = std::move(ids);
        kept->name = finalName;
        kept->reason = QStringLiteral("Merged: ") + merge.names.join(QStringLiteral(", "));
        const QUuid keptID = kept->id;
        std::erase_if(changed.buckets, [&](const Bucket& bucket) { return inMerge(bucket) && bucket.id != keptID; });
    }

    // The store gets the bare target, not `finalName`, which may have come from `projectFolder`. A
    // merge with neither a project nor an existing folder leaves the store alone.
    if (intoExisting || anyProject) {
        for (const QString& name : merge.names)
            if (key(name) != targetKey)
                projects.remember(target, name);
        projects.remember(target);
    }
    // On a linked drive existing folders stay where they are: the files of the
    // merged planned folders still go to the chosen name.
    if (foldersCanMerge)
        for (const QString& folder : merge.folders)
            if (key(folder) != targetKey)
                changed.folderMerges.push_back({folder, finalName});
    return changed;
}

VizeVuzi adoptingExisting(const VizeVuzi& plan, const QStringList& folders)
{
    VizeVuzi adopted = plan;
    const QString projects = projectsLevel(folders);
    for (Bucket& bucket : adopted.buckets) {
        if (!isProject(bucket) || bucket.base)
            continue;
        // Only the last part is matched: "Projects / Alpha" is looked up as "Alpha". A match
        // replaces the whole planned path with the folder's name.
        const QString last = bucket.name.split(QStringLiteral(" / ")).last();
        const QString lastKey = key(last);
        const auto same = std::find_if(folders.begin(), folders.end(),
                                       [&](const QString& folder) { return key(folder) == lastKey; });
        if (same != folders.end()) {
            bucket.name = *same;
            continue;
        }
        // An existing "projects" folder in other capitals is the one to use:
        // here it would otherwise get a second Projects folder beside it.
        if (bucket.name.startsWith(QStringLiteral("Projects / ")) && projects != QLatin1String("Projects"))
            bucket.name = projects + bucket.name.mid(8);
    }
    return adopted;
}

} // namespace SmartQuestions
