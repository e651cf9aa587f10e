/*
 * Places a remote node among its siblings, turns a provider's raw listing into display order and
 * derives the mirror path of a child. The outline model runs ordered() on a whole listing and then
 * childURL() on each entry that is left. An empty path passes down: a child of a folder without
 * one gets none either.
 */
#include "panels/DriveNode.h"

#include "core/L.h"
#include "core/SafeName.h"
#include "platform/Path.h"

#include <QCollator>
#include <algorithm>

DriveNode::DriveNode(RemoteEntry entry_, QString url_, DriveNode* parent_)
    : entry(std::move(entry_))
    , url(std::move(url_))
    , parent(parent_)
{
}

int DriveNode::row() const
{
    // A root, and a node not yet in its parent's list, report 0, the same as a real first child.
    if (!parent || !parent->children)
        return 0;
    const auto& siblings = *parent->children;
    const auto found = std::find_if(siblings.begin(), siblings.end(), [this](const auto& node) { return node.get() == this; });
    return found == siblings.end() ? 0 : int(found - siblings.begin());
}

std::vector<RemoteEntry> DriveNode::ordered(std::vector<RemoteEntry> entries)
{
    std::erase_if(entries, [](const RemoteEntry& entry) { return entry.name.startsWith(QLatin1Char('.')); });
    QCollator collator(L::locale());
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Sort keys made once: a folder of thousands compares each name many times.
    std::vector<std::pair<QCollatorSortKey, size_t>> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        keys.emplace_back(collator.sortKey(entries[i].name), i);
    // Only key and index pairs are sorted: the entries stay put while the comparator reads them,
    // and are moved out once afterwards.
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        const bool folderA = entries[a.second].isFolder, folderB = entries[b.second].isFolder;
        if (folderA != folderB)
            return folderA;
        return a.first.compare(b.first) < 0;
    });
    std::vector<RemoteEntry> result;
    result.reserve(entries.size());
    for (const auto& key : keys)
        result.push_back(std::move(entries[key.second]));
    return result;
}

QString DriveNode::childURL(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || !SafeName::isSafeComponent(name))
        return {};
    return Path::joined(folder, name);
}
