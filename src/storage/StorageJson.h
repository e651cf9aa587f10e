#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

// Strict reading of the storage records' keys: a required key that is missing
// or of another kind fails the whole record, an optional one is absent only
// when its key is missing. Integers must be whole numbers that fit 64 bits.
namespace StorageJson {

using json = nlohmann::json;

// A value read from one key; `ok` false when the record cannot be read.
template <typename T>
struct Read {
    T value {};
    bool ok = false;
};

Read<qint64> integer(const json& object, const char* key);
Read<std::optional<qint64>> optionalInteger(const json& object, const char* key);
Read<QString> text(const json& object, const char* key);
Read<std::optional<QString>> optionalText(const json& object, const char* key);
Read<bool> boolean(const json& object, const char* key);

std::string utf8(const QString& text);

} // namespace StorageJson
