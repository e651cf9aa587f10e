#pragma once

#include "core/DariVado.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

// The looks of pictures known to belong to each of the user's projects, kept
// in the user defaults under "projectLooks", and which project a new picture
// looks like. Safe to read from any thread.
namespace Looks {

// Project name -> its looks, oldest first.
using Map = QMap<QString, QList<QByteArray>>;

// A picture looks like a project when it is closer than this to one of its looks.
inline constexpr float sameness = 0.35f;
// A new look this close to a kept one adds nothing.
inline constexpr float sameLook = 0.08f;
// The most looks a project keeps (the newest).
inline constexpr int kept = 24;

Map all();
void setAll(const Map& map);
// While set, replaces the stored map entirely (demo runs); none goes back to the defaults.
void setMemoryStore(std::optional<Map> store);
// Forgets the cached map so the next read goes to the defaults again (tests).
void resetCache();

// The project whose looks are nearest to the file's, within `sameness`.
std::optional<QString> whose(const DariVado& file, const Map& map);
std::optional<QString> whose(const DariVado& file);
// Teaches the looks of the files whose names mention a known project.
void learn(const std::vector<DariVado>& files);
// Adds one look to a project, unless it already has one just like it.
void learn(const QByteArray& look, const QString& project);

// The stored form: {"project": ["<Base64>", ...]}. Entries that are not a
// list of Base64 texts are left out; the others are kept.
Map fromJson(const nlohmann::json& json);
nlohmann::json toJson(const Map& map);

} // namespace Looks
