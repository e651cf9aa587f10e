#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// The date texts providers send. Safe to use from several threads at once.
namespace CloudDates {

// RFC 3339 with a fraction of a second: 2024-03-05T10:20:30.123Z or …+02:00.
std::optional<QDateTime> precise(const QString& text);
// The same without a fraction: 2024-03-05T10:20:30Z.
std::optional<QDateTime> plain(const QString& text);
// A camera's "yyyy:MM:dd HH:mm:ss", read in this computer's time zone.
std::optional<QDateTime> camera(const QString& text);

// The first of the three forms that reads the whole text; none for anything
// that is not text.
std::optional<QDateTime> read(const nlohmann::json& value);
std::optional<QDateTime> read(const QString& text);

} // namespace CloudDates
