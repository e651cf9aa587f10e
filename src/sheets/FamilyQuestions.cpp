/*
 * Finds input folders that share a project or a word in their names and proposes to gather them
 * under one folder. The table lists the folders behind each word, widest first; families walks it
 * from the top, and a folder claimed by one family is closed to the later ones. Then apply turns
 * the chosen members into folder moves on a copy of the plan, leaving the plan it was given
 * unchanged.
 */
#include "sheets/SmartQuestions.h"

#include "core/TextMatch.h"
#include "planning/ProjectNames.h"
#include "platform/Unicode.h"

#include <QHash>
#include <algorithm>

namespace {

// One word or project name with the folders that carry it. The word is the key for lookup and
// sorting, while display keeps the spelling it was first entered with.
struct Entry {
    QString word; // lower case
    QString display;
    QStringList folders;
};

bool sameIgnoringCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The input folder named like `name` in any capitals, as it is written.
std::optional<QString> namedLike(const QStringList& folders, const QString& name)
{
    // When several folders differ only in capitals, the first in the list wins.
    const auto found = std::find_if(folders.begin(), folders.end(),
                                    [&](const QString& folder) { return sameIgnoringCase(folder, name); });
    if (found == folders.end())
        return std::nullopt;
    return *found;
}

// A folder mentions a project by its name or one of its aliases.
bool mentions(const QString& folder, const QString& foldedFolder, const QString& name)
{
    // The whole-word test is a pattern search; most names are not in the folder at all.
    return !name.isEmpty() && foldedFolder.contains(Unicode::fold(name).toLower()) && TextMatch::mentions(folder, name);
}

// With no projects and no everyday words, "Atlas notes" and "Atlas photos" give "atlas" with two
// folders, then "notes" and "photos" with one each.
std::vector<Entry> table(const QStringList& folders, const std::vector<KnownProjects::Project>& projects,
                         const QSet<QString>& everyday)
{
    std::vector<Entry> entries;
    QHash<QString, size_t> index;
    // The index holds positions, not pointers, because entries can move in memory as the vector
    // grows. For the same reason the returned reference is good only until the next new entry.
    auto entryFor = [&](const QString& word, const QString& display) -> Entry& {
        auto known = index.constFind(word);
        if (known == index.constEnd()) {
            known = index.insert(word, entries.size());
            entries.push_back({word, display, {}});
        }
        return entries[*known];
    };
    for (const QString& folder : folders) {
        // The Projects folder adds no words and so never becomes a member; families looks for it
        // separately.
        if (sameIgnoringCase(folder, QStringLiteral("Projects")))
            continue;
        const QString folded = Unicode::fold(folder).toLower();
        QStringList wordsOfFolder;
        for (const KnownProjects::Project& project : projects) {
            const QStringList names = QStringList {project.name} + project.aliases;
            if (std::none_of(names.begin(), names.end(), [&](const QString& name) { return mentions(folder, folded, name); }))
                continue;
            // A folder that mentions only an alias is still filed under the project's name, next
            // to those that use the name itself.
            const QString word = project.name.toLower();
            entryFor(word, project.name);
            if (!wordsOfFolder.contains(word))
                wordsOfFolder << word;
        }
        for (const QString& piece : SmartQuestions::words(folder)) {
            // Drops "q3" for its length and "2024" because it starts with a digit.
            if (Unicode::graphemeCount(piece) < 3 || !Unicode::isLetter(Unicode::firstCodePoint(piece)))
                continue;
            const QString word = piece.toLower();
            // The set is expected to hold lower-case words. Project names, entered above, do not
            // pass this test.
            if (everyday.contains(word))
                continue;
            entryFor(word, piece);
            // Keeps a folder from counting twice for one word, as when a project called Atlas is
            // also a plain word of "Atlas notes".
            if (!wordsOfFolder.contains(word))
                wordsOfFolder << word;
        }
        for (const QString& word : wordsOfFolder)
            entries[index.value(word)].folders << folder;
    }
    // The order decides who gets a folder, since families serves the first entry first. Words are
    // unique here, so comparing them settles every tie.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.folders.size() != b.folders.size())
            return a.folders.size() > b.folders.size();
        return a.word < b.word;
    });
    return entries;
}

// Expects the word in lower case. The result points into the given vector and lasts only as long
// as that is left unchanged.
const KnownProjects::Project* projectNamed(const std::vector<KnownProjects::Project>& projects, const QString& word)
{
    const auto found = std::find_if(projects.begin(), projects.end(),
                                    [&](const KnownProjects::Project& project) { return project.name.toLower() == word; });
    return found == projects.end() ? nullptr : &*found;
}

} // namespace

namespace SmartQuestions {

// Cuts at anything that is neither letter nor number: "Atlas-2024 (old)" gives "Atlas", "2024" and
// "old". Going by graphemes keeps a letter together with its combining marks.
QStringList words(const QString& text)
{
    QStringList found;
    QString current;
    for (const QString& character : Unicode::graphemes(text)) {
        if (Unicode::isLetterOrNumber(Unicode::firstCodePoint(character))) {
            current += character;
        } else if (!current.isEmpty()) {
            found << current;
            current.clear();
        }
    }
    if (!current.isEmpty())
        found << current;
    return found;
}

// For the family "Atlas", "Atlas - photos" becomes "Photos". The full name is kept when it does
// not start with the family's, or when no letter or number is left after it.
QString shortName(const QString& folder, const QString& family)
{
    if (!folder.toLower().startsWith(family.toLower()))
        return folder;
    QStringList rest = Unicode::graphemes(folder.mid(family.size()));
    while (!rest.isEmpty() && !Unicode::isLetterOrNumber(Unicode::firstCodePoint(rest.first())))
        rest.removeFirst();
    if (rest.isEmpty())
        return folder;
    rest.first() = rest.first().toUpper();
    return rest.join(QString());
}

std::vector<Family> families(const QStringList& folders, const std::vector<KnownProjects::Project>& projects,
                             const QSet<QString>& everyday)
{
    const bool hasProjectsFolder = namedLike(folders, QStringLiteral("Projects")).has_value();
    const QSet<QString> skipped = familiesSkipped();
    QSet<QString> used;
    std::vector<Family> found;
    for (const Entry& entry : table(folders, projects, everyday)) {
        QStringList members;
        // Leaves out folders an earlier family has claimed, and the folder that bears the word
        // itself, since that one can be the destination.
        for (const QString& folder : entry.folders)
            if (!used.contains(folder) && !sameIgnoringCase(folder, entry.display))
                members << folder;
        const KnownProjects::Project* project = projectNamed(projects, entry.word);
        // Two members are enough for any word. One is enough only for a known project whose own
        // folder is there: "Atlas photos" beside "Atlas" qualifies if Atlas is a project, and not
        // otherwise.
        const bool qualifies = members.size() >= 2 ||
                               (project && members.size() == 1 && namedLike(folders, entry.display).has_value());
        if (!qualifies)
            continue;
        Family family;
        family.name = project ? project->name : entry.display;
        // Tested before the members are marked as used, so a skipped family leaves its folders
        // free for later words.
        if (skipped.contains(key(family.name)))
            continue;
        for (const QString& member : members)
            used.insert(member);
        // An existing folder of the family's name in other capitals is the
        // destination as it is written: names here are case-sensitive.
        if (const auto existing = namedLike(folders, family.name))
            family.into = *existing;
        else if (project || hasProjectsFolder)
            family.into = projectFolder(family.name, folders);
        else
            family.into = family.name;
        members.sort(Qt::CaseSensitive);
        for (const QString& member : members)
            family.members.push_back({member, shortName(member, family.name)});
        found.push_back(std::move(family));
    }
    return found;
}

VizeVuzi apply(const Family& family, const QSet<QString>& chosen, const VizeVuzi& plan)
{
    VizeVuzi changed = plan;
    for (const Family::Member& member : family.members) {
        if (!chosen.contains(member.from))
            continue;
        // A folder the plan already moves keeps that move, so applying the same family twice adds
        // nothing more.
        const bool moving = std::any_of(changed.folderMoves.begin(), changed.folderMoves.end(),
                                        [&](const VizeVuzi::FolderMove& move) { return move.from == member.from; });
        if (!moving)
            changed.folderMoves.push_back({member.from, family.into, member.name});
    }
    return changed;
}

} // namespace SmartQuestions
