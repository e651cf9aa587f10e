#pragma once

#include <QtGlobal>
#include <nlohmann/json.hpp>
#include <optional>

// Numbers the secure-records service sends, taken into 64-bit integers
// without ever converting a value out of range (which C++ leaves undefined):
// what lies beyond the range is held at its end.
namespace VaultJson {

// Any number, a fraction cut off; none for anything that is not a number.
std::optional<qint64> clampedInteger(const nlohmann::json& value);
// A number without a fraction (2 or 2.0, not 2.5); none otherwise.
std::optional<qint64> wholeNumber(const nlohmann::json& value);

} // namespace VaultJson
