/*
 * Keeps the list of known projects and scores how strongly a file points to each of them. Store
 * holds the projects behind a mutex and a cache, and beside them a record of which folders taught
 * which project, tied to it by TextMatch::key() of its name. Projects learned from folders go when
 * the last of those folders is gone, while those named through remember() stay. matches() turns
 * the file's name, text, source, headings, people and look into points per project and returns the
 * best first.
 */
#include "planning/KnownProjects.h"

#include "core/Defaults.h"
#include "planning/FolderVerdict.h"
#include "platform/IcuRegex.h"
#include "platform/Unicode.h"
#include "core/TextMatch.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <optional>
#include <mutex>

namespace {

const QString storeKey = QStringLiteral("knownProjects");
// {name key: [folder, …]}: the folders that alone taught a project.
const QString taughtKey = QStringLiteral("knownProjectsFolders");

// Spaces and tabs only: a name typed with a line break keeps it.
QString trimmedName(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// A whole-word mention needs the folded word inside the folded text: checking
// that first spares most of the costly pattern searches.
class MentionCheck {
public:
    explicit MentionCheck(const QString& text) : text_(text) {}
    bool mentions(const QString& name, const QString& foldedName) const
    {
        // Folding a page costs more than all the rest of a file's matching:
        // it waits until a name is looked for, and a person with no known
        // projects never pays for it.
        if (!folded_)
            folded_ = Unicode::fold(text_).toCaseFolded();
        // The substring test can only rule a name out: "art" is found inside "party", and the
        // pattern search then decides whether it stands as a word.
        return folded_->contains(foldedName) && TextMatch::mentions(text_, name);
    }

private:
    QString text_;
    // Filled inside a const method without a lock, so one object must stay on one thread;
    // matches() makes its own on each call.
    mutable std::optional<QString> folded_;
};

// Has to fold exactly as MentionCheck folds its text, or the substring test would turn down names
// that are there.
QString foldedWord(const QString& name) { return Unicode::fold(name).toCaseFolded(); }

QString spaced(QString text)
{
    // Separators become spaces so that the parts stand as words: "alpha_plan-final" is searched as
    // "alpha plan final".
    return text.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
}

} // namespace


namespace KnownProjects {

std::vector<Project> fromJson(const nlohmann::json& json)
{
    std::vector<Project> projects;
    if (!json.is_array())
        return projects;
    // A damaged entry costs that entry only, never the user's other projects.
    for (const auto& entry : json) {
        // The contains() tests come first because operator[] on a const JSON object must not be
        // given a key that is absent.
        if (!entry.is_object() || !entry.contains("name") || !entry.contains("aliases") || !entry["name"].is_string() ||
            !entry["aliases"].is_array())
            continue;
        Project project {QString::fromStdString(entry["name"].get<std::string>()), {}};
        bool damaged = false;
        for (const auto& alias : entry["aliases"]) {
            // One alias that is not a string drops the whole project, not just that alias.
            if (!alias.is_string()) {
                damaged = true;
                break;
            }
            project.aliases << QString::fromStdString(alias.get<std::string>());
        }
        if (!damaged)
            projects.push_back(std::move(project));
    }
    return projects;
}

nlohmann::json toJson(const std::vector<Project>& projects)
{
    nlohmann::json json = nlohmann::json::array();
    for (const Project& project : projects) {
        nlohmann::json aliases = nlohmann::json::array();
        for (const QString& alias : project.aliases)
            aliases.push_back(alias.toStdString());
        json.push_back({{"name", project.name.toStdString()}, {"aliases", aliases}});
    }
    return json;
}

Store::Store(Defaults& domain) : domain_(domain) {}

std::vector<Project> Store::all() const
{
    std::lock_guard lock(mutex_);
    // The optional tells "not read yet" from "read and empty", so an empty list is not parsed
    // again. Callers get a copy they can use after the lock is released.
    if (!cache_)
        cache_ = fromJson(domain_.value(storeKey));
    return *cache_;
}

void Store::setAll(const std::vector<Project>& projects)
{
    std::lock_guard lock(mutex_);
    // Cache and stored value change under one lock, so all() cannot return the old list once the
    // new one is stored.
    cache_ = projects;
    domain_.set(storeKey, toJson(projects));
}

void Store::reload()
{
    std::lock_guard lock(mutex_);
    // The next all() reads the stored value again, which is needed after it was changed by
    // anything other than setAll().
    cache_.reset();
}

void Store::remember(const QString& name, const std::optional<QString>& alias)
{
    add(name, alias);
    // The person named it: no folder's absence takes it away again.
    std::map<QString, QStringList> taught = taughtByFolders();
    // With its entry gone, learnFromFolders() sees a project that is known but not taught and
    // skips it, so the folders do not claim it again.
    if (taught.erase(TextMatch::key(trimmedName(name))) > 0)
        setTaught(taught);
}

void Store::add(const QString& name, const std::optional<QString>& alias)
{
    const QString trimmed = trimmedName(name);
    // Counted in graphemes, so a single emoji made of several code units is still one character
    // and too short. The alias is dropped along with the name.
    if (Unicode::graphemeCount(trimmed) < 2)
        return;
    const QString key = TextMatch::key(trimmed);
    std::vector<Project> projects = all();
    // Only project names are compared, not aliases. A known project keeps its first spelling and
    // can gain an alias, unless one with the same key is there.
    const auto known = std::find_if(projects.begin(), projects.end(),
                                    [&](const Project& project) { return TextMatch::key(project.name) == key; });
    const bool hasAlias = alias && !alias->isEmpty();
    if (known != projects.end()) {
        if (hasAlias) {
            const QString aliasKey = TextMatch::key(*alias);
            const bool already = std::any_of(known->aliases.begin(), known->aliases.end(),
                                             [&](const QString& a) { return TextMatch::key(a) == aliasKey; });
            if (!already)
                known->aliases << *alias;
        }
    } else {
        projects.push_back({trimmed, hasAlias ? QStringList {*alias} : QStringList {}});
    }
    setAll(projects);
}

void Store::forget(const QString& name)
{
    const QString key = TextMatch::key(name);
    std::vector<Project> projects = all();
    std::erase_if(projects, [&](const Project& project) { return TextMatch::key(project.name) == key; });
    setAll(projects);
    std::map<QString, QStringList> taught = taughtByFolders();
    if (taught.erase(key) > 0)
        setTaught(taught);
}

std::map<QString, QStringList> Store::taughtByFolders() const
{
    std::map<QString, QStringList> taught;
    const nlohmann::json json = domain_.value(taughtKey);
    if (!json.is_object())
        return taught;
    for (const auto& [key, folders] : json.items()) {
        if (!folders.is_array())
            continue;
        QStringList paths;
        for (const auto& folder : folders)
            if (folder.is_string())
                paths << QString::fromStdString(folder.get<std::string>());
        // A key left without a usable path is skipped, so each entry returned has at least one
        // folder. forgetVanishedFolders() relies on this: it takes an empty list to mean that the
        // project's folders are gone.
        if (!paths.isEmpty())
            taught[QString::fromStdString(key)] = paths;
    }
    return taught;
}

void Store::setTaught(const std::map<QString, QStringList>& taught)
{
    if (taught.empty()) {
        domain_.remove(taughtKey);
        return;
    }
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, folders] : taught) {
        nlohmann::json paths = nlohmann::json::array();
        for (const QString& folder : folders)
            paths.push_back(folder.toStdString());
        json[key.toStdString()] = paths;
    }
    domain_.set(taughtKey, json);
}

void Store::forgetVanishedFolders()
{
    std::map<QString, QStringList> taught = taughtByFolders();
    QStringList gone;
    for (auto it = taught.begin(); it != taught.end();) {
        // A project taught by two folders survives the loss of one and goes with the second. A
        // file now standing at the path does not count as the folder.
        it->second.removeIf([](const QString& folder) { return !QFileInfo(folder).isDir(); });
        if (it->second.isEmpty()) {
            gone << it->first;
            it = taught.erase(it);
        } else {
            ++it;
        }
    }
    // With no project to drop nothing is written: a single vanished path stays stored and is
    // checked again next time.
    if (gone.isEmpty())
        return;
    setTaught(taught);
    std::vector<Project> projects = all();
    std::erase_if(projects, [&](const Project& project) { return gone.contains(TextMatch::key(project.name)); });
    setAll(projects);
}

void Store::learnFromFolders(const QStringList& folders)
{
    forgetVanishedFolders();
    // Read only after forgetVanishedFolders() has saved its result; a copy taken earlier would
    // bring the dropped entries back when it is stored below.
    std::map<QString, QStringList> taught = taughtByFolders();
    bool changed = false;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        // Direct subfolders only. The Hidden flag also lets in folders hidden by a file attribute,
        // while the test below drops those with a leading dot.
        const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QString& entry : entries) {
            if (entry.startsWith(QLatin1Char('.')))
                continue;
            const QString path = QDir::cleanPath(dir.filePath(entry));
            if (FolderInspector::inspect(path).kind == FolderVerdict::Kind::leaveAlone)
                continue;
            const QString key = TextMatch::key(trimmedName(entry));
            // Read anew for each entry because add() below may just have extended the list. A
            // second folder with the same name then finds the project both known and taught, and
            // its path is noted too.
            const std::vector<Project> known = all();
            const bool isKnown = std::any_of(known.begin(), known.end(), [&](const Project& project) { return TextMatch::key(project.name) == key; });
            const auto taughtBy = taught.find(key);
            // Known from the person (or from before folders were kept track of): nothing to note.
            if (isKnown && taughtBy == taught.end())
                continue;
            add(entry, std::nullopt);
            // Repeats the length test of add(), which ignores such names without a word: otherwise
            // a folder would be noted for a project that does not exist.
            if (key.isEmpty() || Unicode::graphemeCount(trimmedName(entry)) < 2)
                continue;
            QStringList& paths = taught[key];
            if (!paths.contains(path)) {
                paths << path;
                changed = true;
            }
        }
    }
    if (changed)
        setTaught(taught);
}

QStringList names(const Project& project)
{
    QStringList out;
    // Aliases are stored without a length test, so short ones are sorted out here. The result can
    // be empty, and such a project can then score only through its look.
    for (const QString& name : QStringList {project.name} + project.aliases)
        if (Unicode::graphemeCount(name) >= 2)
            out << name;
    return out;
}

namespace {

// The names of each project and their folded forms, for one list of projects.
struct Prepared {
    std::vector<Project> among;
    std::vector<std::pair<QStringList, QStringList>> names; // names, folded names
};

// Every file of a folder is scored against the same list: its names are
// prepared once per list and thread, not once per file.
const Prepared& prepared(const std::vector<Project>& among)
{
    // One copy per thread needs no lock. The reference returned holds until the same thread asks
    // for a different list.
    thread_local Prepared last;
    // The lists are compared by value, so a renamed project or a new alias triggers a rebuild. The
    // size test also catches a fill cut short by an exception, when the list was already copied
    // but the names were not complete.
    if (last.among != among || last.names.size() != among.size()) {
        last.among = among;
        last.names.clear();
        for (const Project& project : among) {
            const QStringList projectNames = KnownProjects::names(project);
            QStringList folded;
            for (const QString& name : projectNames)
                folded << foldedWord(name);
            last.names.emplace_back(projectNames, folded);
        }
    }
    return last;
}

} // namespace

std::vector<Match> matches(const DariVado& file, const std::vector<Project>& among, const Clues& clues)
{
    if (among.empty())
        return {}; // nothing to score against: the file's text is never opened
    const Prepared& ready = prepared(among);
    const QString stem = spaced(file.stem());
    // Known people the picture shows join the text, so a person named like a project counts.
    const QStringList people = file.findings().faces.empty() ? QStringList() : People::names(file, clues.people);
    const std::optional<QString> lookOwner = Looks::whose(file, clues.looks);
    const QString whole = file.findings().text.toString();
    // Only the first 4000 characters are searched. The people's names are appended after the cut,
    // so a long text cannot push them out.
    QString text = whole.left(4000);
    if (!people.isEmpty())
        text += QLatin1Char('\n') + people.join(QLatin1Char('\n'));
    QString source;
    // Works on a copy and splits the source into words: "notes/alpha.pdf" becomes "notes alpha
    // pdf".
    if (file.findings().source)
        source = QString(*file.findings().source).replace(QLatin1Char('.'), QLatin1Char(' ')).replace(QLatin1Char('/'), QLatin1Char(' '));

    QStringList headings;
    // Screenshots alone have headings: their first twelve non-empty lines, taken from the full
    // text without the people's names.
    if (file.kind == DariVado::Kind::screenshot)
        headings = whole.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(0, 12);
    std::optional<QString> headingProject;
    qsizetype headingIndex = headings.size();
    if (!headings.isEmpty()) {
        // A name in a heading is in the headings' folded text: most projects are not, and
        // skipping them spares a pattern search per line and name.
        const QString foldedHeadings = Unicode::fold(headings.join(QLatin1Char('\n'))).toCaseFolded();
        for (size_t p = 0; p < among.size(); ++p) {
            const Project& project = among[p];
            const auto& [projectNames, foldedNames] = ready.names[p];
            if (std::none_of(foldedNames.begin(), foldedNames.end(),
                             [&](const QString& folded) { return foldedHeadings.contains(folded); }))
                continue;
            for (qsizetype line = 0; line < headingIndex; ++line) {
                const bool named = std::any_of(projectNames.begin(), projectNames.end(),
                                               [&](const QString& name) { return TextMatch::mentions(headings[line], name); });
                if (named) {
                    headingIndex = line; // strictly earlier lines only: the first noted wins ties
                    headingProject = project.name;
                    break;
                }
            }
        }
    }

    const MentionCheck inStem(stem);
    const MentionCheck inText(text);
    const MentionCheck inSource(source);
    std::vector<Match> found;
    for (size_t p = 0; p < among.size(); ++p) {
        const Project& project = among[p];
        const auto& [projectNames, foldedNames] = ready.names[p];
        // Points add up over a project's names: one name in both file name and text gives 13, and
        // a name and an alias both in the file name give 20.
        int score = 0;
        for (qsizetype n = 0; n < projectNames.size(); ++n) {
            const QString& name = projectNames[n];
            const QString& folded = foldedNames[n];
            if (inStem.mentions(name, folded))
                score += 10;
            if (!text.isEmpty() && inText.mentions(name, folded))
                score += 3;
            if (file.findings().source && inSource.mentions(name, folded))
                score += 5;
        }
        // The heading only strengthens a project already mentioned. A name in the text and the top
        // heading reaches 11 and so passes one found only in the file name, with 10.
        if (score >= 1 && headingProject && project.name == *headingProject)
            score += 8;
        // A look is enough for a match by itself, with 6 points. It is added after the heading
        // step, so those points cannot unlock the heading bonus.
        if (lookOwner && project.name == *lookOwner)
            score += 6;
        if (score >= 1)
            found.push_back({project, score});
    }
    // The stable sort leaves projects with equal scores in the order of the list passed in.
    std::stable_sort(found.begin(), found.end(), [](const Match& a, const Match& b) { return a.score > b.score; });
    return found;
}

std::vector<Match> matches(const DariVado& file, const Clues& clues) { return matches(file, clues.projects, clues); }

} // namespace KnownProjects
