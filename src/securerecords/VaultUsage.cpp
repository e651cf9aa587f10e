/*
 * Turns the service's usage JSON into a plan and its figures. The small readers each take one key
 * and fall back when it is missing or of another kind, so a bad key leaves the others intact, and
 * fromJson strings them together. fraction and free work from quota and used alone.
 */
#include "securerecords/VaultUsage.h"

#include "securerecords/VaultJson.h"

#include <algorithm>
#include <limits>

using json = nlohmann::json;

namespace {

// The pointer reaches into object itself, so it holds only while object lives unchanged.
const json* usageMember(const json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

QString usageText(const json& object, const char* key, const QString& fallback)
{
    // The kind is checked first because get throws on a value that is not a string.
    const json* value = usageMember(object, key);
    return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : fallback;
}

qint64 usageNumber(const json& object, const char* key, qint64 fallback, bool whole)
{
    const json* value = usageMember(object, key);
    if (!value)
        return fallback;
    return (whole ? VaultJson::wholeNumber(*value) : VaultJson::clampedInteger(*value)).value_or(fallback);
}

QMap<QString, qint64> usageByApp(const json& object)
{
    const json* apps = usageMember(object, "byApp");
    QMap<QString, qint64> figures;
    if (!apps || !apps->is_object())
        return figures;
    for (const auto& [tag, value] : apps->items()) {
        const auto number = VaultJson::clampedInteger(value);
        if (!number)
            return {}; // one value of another kind spoils the map
        figures.insert(QString::fromStdString(tag), *number);
    }
    return figures;
}

} // namespace

VaultUsage VaultUsage::fromJson(const json& usage)
{
    VaultUsage out;
    out.plan = usageText(usage, "plan", out.plan);
    out.planName = usageText(usage, "planName", out.planName);
    out.quota = usageNumber(usage, "quota", 0, false);
    out.used = usageNumber(usage, "used", 0, false);
    out.records = usageNumber(usage, "records", 0, true);
    out.files = usageNumber(usage, "files", 0, true);
    out.trashed = usageNumber(usage, "trashed", 0, true);
    out.byApp = usageByApp(usage);
    // Without a "macTrash" object the three members keep their defaults, 90 days among them.
    if (const json* trash = usageMember(usage, "macTrash"); trash && trash->is_object()) {
        out.macTrash = usageNumber(*trash, "bytes", 0, false);
        const json* unlimited = usageMember(*trash, "unlimited");
        // Only a JSON true counts; 1 or "true" reads as false.
        out.macTrashUnlimited = unlimited && unlimited->is_boolean() && unlimited->get<bool>();
        out.macTrashDays = usageNumber(*trash, "days", 90, true);
    }
    return out;
}

VaultUsage VaultUsage::make(qint64 quota, qint64 used, const QString& plan, const QString& planName, qint64 macTrash,
                            bool macTrashUnlimited)
{
    VaultUsage out;
    out.plan = plan;
    out.planName = planName;
    out.quota = quota;
    out.used = used;
    out.macTrash = macTrash;
    out.macTrashUnlimited = macTrashUnlimited;
    return out;
}

double VaultUsage::fraction() const
{
    // Also keeps the division below from a zero quota.
    if (quota < 1)
        return 0;
    // 150 used of 100 gives 1.5, held at 1.
    return std::min(1.0, double(used) / double(quota));
}

qint64 VaultUsage::free() const
{
    // Subtracting in 64 bits could overflow for figures at the ends of the range.
    qint64 left = 0;
    // The difference overflows only when the signs differ: a negative used pushes it past the top,
    // a negative quota past the bottom. Otherwise 100 minus 150 leaves -50, returned as 0.
    if (__builtin_sub_overflow(quota, used, &left))
        return used < 0 ? std::numeric_limits<qint64>::max() : 0;
    return std::max<qint64>(left, 0);
}
