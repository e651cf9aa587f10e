/*
 * Reads and writes stamped sync values as JSON and picks the winner between two versions of one
 * entry. Both fromJson functions share the same readers for the stamp and the device, and give
 * none when either is absent or of the wrong type. Both later functions leave the choice to
 * SyncOrder::losesTo, so plain values and deletable items follow one rule.
 */
#include "sync/SyncStamped.h"

namespace {

// Any JSON number will do, so a whole 12 reads as 12.0; a number written as text is refused.
std::optional<SyncStamp> stampOf(const nlohmann::json& json)
{
    const auto it = json.find("stamp");
    if (it == json.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

std::optional<QString> deviceOf(const nlohmann::json& json)
{
    const auto it = json.find("device");
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

namespace SyncOrder {

bool losesTo(SyncStamp stampA, const QString& deviceA, SyncStamp stampB, const QString& deviceB)
{
    if (stampA != stampB)
        return stampA < stampB;
    // Identical devices need no normalising; false here makes later() keep its first argument.
    if (deviceA == deviceB)
        return false;
    // Composing first makes an accented letter equal whether it came as one code point or as a
    // letter plus a combining mark.
    const QString a = deviceA.normalized(QString::NormalizationForm_C);
    const QString b = deviceB.normalized(QString::NormalizationForm_C);
    return codePointLess(a, b);
}

} // namespace SyncOrder

const SyncStamped& SyncStamped::later(const SyncStamped& a, const SyncStamped& b)
{
    // The result refers to one of the arguments, so it must not outlive them.
    return SyncOrder::losesTo(a.stamp, a.device, b.stamp, b.device) ? b : a;
}

std::optional<SyncStamped> SyncStamped::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto value = json.find("value");
    const std::optional<SyncStamp> stamp = stampOf(json);
    const std::optional<QString> device = deviceOf(json);
    if (value == json.end() || !stamp || !device)
        return std::nullopt;
    std::optional<SyncJSON> read = SyncJSON::fromJson(*value);
    // A value that cannot be read drops the whole entry, stamp and device included.
    if (!read)
        return std::nullopt;
    return SyncStamped {std::move(*read), *stamp, *device};
}

nlohmann::json SyncStamped::toJson() const
{
    return {{"value", value.json()}, {"stamp", stamp}, {"device", device.toStdString()}};
}

const SyncItem& SyncItem::later(const SyncItem& a, const SyncItem& b)
{
    return SyncOrder::losesTo(a.stamp, a.device, b.stamp, b.device) ? b : a;
}

std::optional<SyncItem> SyncItem::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const std::optional<SyncStamp> stamp = stampOf(json);
    const std::optional<QString> device = deviceOf(json);
    const auto deleted = json.find("deleted");
    if (!stamp || !device || deleted == json.end() || !deleted->is_boolean())
        return std::nullopt;
    SyncItem item {std::nullopt, *stamp, *device, deleted->get<bool>()};
    const auto value = json.find("value");
    if (value != json.end() && !value->is_null()) {
        // A present but unreadable value rejects the item, so it is not taken for an item without
        // a value.
        item.value = SyncJSON::fromJson(*value);
        if (!item.value)
            return std::nullopt;
    }
    return item;
}

nlohmann::json SyncItem::toJson() const
{
    nlohmann::json out {{"stamp", stamp}, {"device", device.toStdString()}, {"deleted", deleted}};
    // The key is left out, not written as null; fromJson reads both alike.
    if (value)
        out["value"] = value->json();
    return out;
}
