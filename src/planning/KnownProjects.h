#pragma once

#include "core/DariVado.h"

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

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

// The remembered list, kept in the user defaults under "knownProjects".
// Safe to read from any thread.
std::vector<Project> all();
void setAll(const std::vector<Project>& projects);
// While set, replaces the stored list entirely (demo runs); none goes back to the defaults.
void setMemoryStore(std::optional<std::vector<Project>> store);
// Forgets the cached list so the next read goes to the defaults again (tests).
void resetCache();

// Adds a project, or an alias to the project of that name (compared by key).
void remember(const QString& name, const std::optional<QString>& alias = std::nullopt);
// Removes every project of that name (compared by key).
void forget(const QString& name);
// Remembers each sub-folder of the given folders as a project, unless it is a
// folder to leave alone (code, apps, synced or system folders).
void learnFromFolders(const QStringList& folders);

// The project's name and aliases, leaving out those shorter than 2 characters.
QStringList names(const Project& project);
// The projects a file scores at least 1 for, best first: 10 for a name in the
// file name, 3 in its text, 5 in its download source, 8 for the project a
// screenshot's heading names, 6 for the project its picture looks like.
std::vector<Match> matches(const DariVado& file, const std::vector<Project>& among);
std::vector<Match> matches(const DariVado& file);

// The stored form: [{"name": ..., "aliases": [...]}, ...]. An entry without
// both keys is left out; the others are kept.
std::vector<Project> fromJson(const nlohmann::json& json);
nlohmann::json toJson(const std::vector<Project>& projects);

} // namespace KnownProjects
