/*
 * Narrows JSON numbers to qint64 by first asking how the parser stored them (unsigned, signed or
 * floating), so each form gets its own range check before any cast.
 */
#include "securerecords/VaultJson.h"

#include <cmath>
#include <limits>

namespace {

constexpr qint64 largest = std::numeric_limits<qint64>::max();
constexpr qint64 smallest = std::numeric_limits<qint64>::min();

qint64 clampedDouble(double value)
{
    // 2^63 is the first double past the range; -2^63 is in it.
    if (value >= 9223372036854775808.0)
        return largest;
    if (value <= -9223372036854775808.0)
        return smallest;
    // Both ends are handled above, so this cast fits: 2.9 gives 2 and -2.9 gives -2.
    return qint64(std::trunc(value));
}

} // namespace

namespace VaultJson {

std::optional<qint64> clampedInteger(const nlohmann::json& value)
{
    // Asked first because is_number_integer is also true for unsigned values, whose upper half
    // would not fit.
    if (value.is_number_unsigned()) {
        const quint64 number = value.get<quint64>();
        return number > quint64(largest) ? largest : qint64(number);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float() && std::isfinite(value.get<double>()))
        return clampedDouble(value.get<double>());
    return std::nullopt;
}

// 2.5 gives none, while 1e300 has no fraction and is held at the largest value.
std::optional<qint64> wholeNumber(const nlohmann::json& value)
{
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (!std::isfinite(number) || std::trunc(number) != number)
            return std::nullopt;
    }
    return clampedInteger(value);
}

} // namespace VaultJson
