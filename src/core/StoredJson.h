#pragma once

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Reading and writing the JSON files the program keeps, with the same caution for each:
// a file nested deeper than any of ours would be is damage, not data (writing
// such a value back would overflow the stack), and a file the program is about
// to rewrite after failing to read part of it is kept beside it first.
namespace StoredJson {

// Deeper than any file this program or a sibling writes.
constexpr int maxDepth = 64;

// Whether the text nests arrays and objects deeper than maxDepth.
bool isTooDeep(const QByteArray& bytes);
// The parsed text; none when it is not JSON or is too deep.
std::optional<nlohmann::json> parse(const QByteArray& bytes);
// parse() of a whole file; none when it is missing, unreadable or damaged.
std::optional<nlohmann::json> read(const QString& path);

// Writes `bytes` as the whole file in one step (a temporary file renamed
// over it): on any failure, a full disk too, the old file stays as it was
// and the answer is false, with the reason in `why` when given.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* why = nullptr);

// Copies the file to "<path>.damaged", replacing an older copy, so what the
// person had can still be recovered after the program rewrites `path`.
// False when there was nothing to keep or the copy failed.
bool keepDamaged(const QString& path);

} // namespace StoredJson
