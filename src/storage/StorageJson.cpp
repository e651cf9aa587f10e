/*
 * Looks up one key at a time and returns the value with an `ok` flag, which a caller must test
 * before it uses the value. The optional readers check that the key exists and then rely on the
 * required ones, so both follow the same type rules.
 */
#include "storage/StorageJson.h"

#include <limits>

namespace {

// Unsigned numbers are tested first, because is_number_integer accepts them too and a large one
// would wrap. A float is refused even when it is whole, such as 5.0.
std::optional<qint64> integerOf(const nlohmann::json& value)
{
    if (value.is_number_unsigned()) {
        const auto number = value.get<quint64>();
        if (number > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    return std::nullopt;
}

} // namespace

StorageJson::Read<qint64> StorageJson::integer(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return {};
    const auto number = integerOf(*found);
    return number ? Read<qint64> {*number, true} : Read<qint64> {};
}

// An absent key gives no value with `ok` true. A key that holds null or "5" is present but no
// integer, so `ok` is false.
StorageJson::Read<std::optional<qint64>> StorageJson::optionalInteger(const json& object, const char* key)
{
    if (!object.contains(key))
        return {std::nullopt, true};
    const auto read = integer(object, key);
    return {read.ok ? std::optional<qint64>(read.value) : std::nullopt, read.ok};
}

StorageJson::Read<QString> StorageJson::text(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return {};
    return {QString::fromStdString(found->get<std::string>()), true};
}

StorageJson::Read<std::optional<QString>> StorageJson::optionalText(const json& object, const char* key)
{
    if (!object.contains(key))
        return {std::nullopt, true};
    const auto read = text(object, key);
    return {read.ok ? std::optional<QString>(read.value) : std::nullopt, read.ok};
}

// The numbers 0 and 1 do not count as booleans.
StorageJson::Read<bool> StorageJson::boolean(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_boolean())
        return {};
    return {found->get<bool>(), true};
}

std::string StorageJson::utf8(const QString& text) { return text.toStdString(); }
