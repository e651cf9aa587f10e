#pragma once

#include "sync/SyncStamped.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

struct SyncBody;

// The one JSON writer and reader of everything synced, the text form of its
// times and the fingerprint of a body. Every computer writes the same value
// to the same bytes: keys in code-point order, compact, "/" as is, UTF-8 as
// is, a whole number within ±2^53 as an integer, any other number in the
// shortest form that reads back the same. Pure; any thread.
namespace SyncCoding {

// Readers treat deeper nesting as damaged.
inline constexpr int maxDepth = 100;
// Seconds from 1970-01-01 to 2001-01-01, where sync's stamps count from.
inline constexpr double referenceOffset = 978307200.0;

// None when the value holds a number that is not finite.
std::optional<QByteArray> encode(const nlohmann::json& value);
// None for what is not JSON, or nests deeper than maxDepth.
std::optional<nlohmann::json> decode(const QByteArray& bytes);

// "2025-12-09T00:00:00.250Z": UTC with milliseconds.
QString iso(SyncStamp stamp);
// The stamp of an ISO 8601 text (a time without a zone counts as UTC).
std::optional<SyncStamp> stampFromIso(const QString& text);
// Now as a stamp.
SyncStamp now();

// The SHA-256 of the body's written form, as 64 lower-case hex digits; none
// when the body cannot be written.
std::optional<QString> fingerprint(const SyncBody& body);

} // namespace SyncCoding

// Folder paths written relative to the home folder, so they mean the same on every computer.
namespace SyncPaths {
// "~", "~/rest", or the path unchanged when it lies outside `home`.
QString relative(const QString& path, const QString& home);
// The folder a relative path names.
QString expand(const QString& path, const QString& home);
// Whether a folder (not a file) is there.
bool exists(const QString& path, const QString& home);
} // namespace SyncPaths
