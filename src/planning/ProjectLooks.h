#pragma once

#include "core/DariVado.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

class Defaults;
namespace KnownProjects {
struct Project;
}

// The looks of pictures known to belong to each of the user's projects, kept
// in the user defaults under "projectLooks", and which project a new picture
// looks like. Safe to use from any thread.
namespace Looks {

// Project name -> its looks, oldest first.
using Map = QMap<QString, QList<QByteArray>>;

// A picture looks like a project when it is closer than this to one of its looks.
inline constexpr float sameness = 0.35f;
// A new look this close to a kept one adds nothing.
inline constexpr float sameLook = 0.08f;
// The most looks a project keeps (the newest).
inline constexpr int kept = 24;

// The map, kept in a defaults domain (an in-memory domain for demo runs and
// tests).
class Store {
public:
    explicit Store(Defaults& domain);
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    Map all() const;
    void setAll(const Map& map);
    // Forgets the cached map so the next read goes to the domain again.
    void reload();

    // Teaches the looks of the files whose names mention one of the projects.
    void learn(const std::vector<DariVado>& files, const std::vector<KnownProjects::Project>& projects);
    // Adds one look to a project, unless it already has one just like it.
    void learn(const QByteArray& look, const QString& project);

private:
    Defaults& domain_;
    mutable std::mutex mutex_;
    mutable std::optional<Map> cache_;
};

// The project whose looks are nearest to the file's, within `sameness`.
std::optional<QString> whose(const DariVado& file, const Map& map);

// The stored form: {"project": ["<Base64>", ...]}. Entries that are not a
// list of Base64 texts are left out; the others are kept.
Map fromJson(const nlohmann::json& json);
nlohmann::json toJson(const Map& map);

} // namespace Looks
