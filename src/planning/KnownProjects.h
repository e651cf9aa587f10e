#pragma once

#include "core/DariVado.h"
#include "planning/ProjectLooks.h"
#include "reading/People.h"

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

class Defaults;

// The user's remembered projects and clients, and how files are matched to them.
namespace KnownProjects {

struct Project {
    QString name;
    QStringList aliases;
    bool operator==(const Project&) const = default;
};

struct Match {
    Project project;
    int score = 0;
};

// The remembered list, kept in a defaults domain under "knownProjects" (an
// in-memory domain for demo runs and tests). Safe to use from any thread.
class Store {
public:
    explicit Store(Defaults& domain);
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    std::vector<Project> all() const;
    void setAll(const std::vector<Project>& projects);
    // Forgets the cached list so the next read goes to the domain again.
    void reload();

    // Adds a project, or an alias to the project of that name (compared by key).
    // What the person teaches this way stays until they forget it.
    void remember(const QString& name, const std::optional<QString>& alias = std::nullopt);
    // Removes every project of that name (compared by key).
    void forget(const QString& name);
    // Remembers each sub-folder of the given folders as a project, unless it is a
    // folder to leave alone (code, apps, synced or system folders). A project
    // that only folders taught is forgotten once none of them is there any
    // more: undoing the sort that made its folder takes the lesson back too.
    void learnFromFolders(const QStringList& folders);
    // The folders that taught each project nobody else taught, by name key.
    std::map<QString, QStringList> taughtByFolders() const;

private:
    void add(const QString& name, const std::optional<QString>& alias);
    void setTaught(const std::map<QString, QStringList>& taught);
    void forgetVanishedFolders();

    Defaults& domain_;
    mutable std::mutex mutex_;
    mutable std::optional<std::vector<Project>> cache_;
};

// What matching a file to projects draws on: the projects, the people the user
// named (a face of theirs in a picture counts as a mention) and the looks of
// each project's pictures. A snapshot, safe to share between threads.
struct Clues {
    std::vector<Project> projects;
    std::vector<People::Person> people;
    Looks::Map looks;
};

// The project's name and aliases, leaving out those shorter than 2 characters.
QStringList names(const Project& project);
// The projects a file scores at least 1 for, best first: 10 for a name in the
// file name, 3 in its text, 5 in its download source, 8 for the project a
// screenshot's heading names, 6 for the project its picture looks like.
std::vector<Match> matches(const DariVado& file, const std::vector<Project>& among, const Clues& clues = {});
std::vector<Match> matches(const DariVado& file, const Clues& clues);

// The stored form: [{"name": ..., "aliases": [...]}, ...]. An entry without
// both keys is left out; the others are kept.
std::vector<Project> fromJson(const nlohmann::json& json);
nlohmann::json toJson(const std::vector<Project>& projects);

} // namespace KnownProjects
