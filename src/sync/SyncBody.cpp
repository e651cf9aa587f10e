/*
 * Moves the seven shapes of a synced document to and from JSON and answers questions about them,
 * switching on the kind each time. Reading is strict: fromJson builds a body only when the kind is
 * known and its whole payload fits, so one bad entry rejects the document. clamped and capped
 * return changed copies and leave the body itself alone. A new kind needs a name in the table, a
 * longer search loop and a case in the switches.
 */
#include "sync/SyncBody.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Indexed by the number of the Kind, so the order must match the enum in the header. The names go
// into the stored JSON; renaming one makes documents written under the old name unreadable.
const char* const kindNames[] = {"settings", "list", "ordered", "set", "appendOnly", "counters", "blob"};

// A whole number of JSON within the signed 64-bit range.
std::optional<qint64> wholeNumber(const nlohmann::json& json)
{
    // is_number_integer also holds for unsigned values, so those are set aside for the range check
    // below. A signed one fits as it is.
    if (json.is_number_integer() && !json.is_number_unsigned())
        return json.get<std::int64_t>();
    if (json.is_number_unsigned()) {
        const std::uint64_t n = json.get<std::uint64_t>();
        // Compared as unsigned, so 9223372036854775807 is taken, while 9223372036854775808 gives
        // none instead of turning negative.
        return n <= std::uint64_t(std::numeric_limits<qint64>::max()) ? std::optional<qint64>(qint64(n)) : std::nullopt;
    }
    if (json.is_number_float()) {
        const double d = json.get<double>();
        // A float without a fraction counts as whole: 5.0 gives 5, 5.5 gives none. The lower bound
        // is included because -2^63 fits in 64 bits; the upper one is left out because 2^63 does
        // not.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return qint64(d);
    }
    return std::nullopt;
}

// None for a missing key as well as for one that holds something other than an object. The first
// entry that `read` refuses ends the reading, so a partly filled map never gets out.
template <typename Value, typename Read>
std::optional<std::map<QString, Value>> readMap(const nlohmann::json& json, const char* key, Read read)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_object())
        return std::nullopt;
    std::map<QString, Value> out;
    for (auto entry = it->begin(); entry != it->end(); ++entry) {
        std::optional<Value> value = read(entry.value());
        if (!value)
            return std::nullopt;
        out.emplace(QString::fromStdString(entry.key()), std::move(*value));
    }
    return out;
}

template <typename Value, typename Write>
nlohmann::json writeMap(const std::map<QString, Value>& map, Write write)
{
    // An explicit object, so an empty map is written as {}. A default value would be null, which
    // readMap refuses.
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : map)
        out[key.toStdString()] = write(value);
    return out;
}

template <typename Value>
void addSortedKeys(const std::map<QString, Value>& map, QStringList& into)
{
    QStringList keys;
    keys.reserve(qsizetype(map.size()));
    for (const auto& entry : map)
        keys << entry.first;
    // QString's own order compares UTF-16 units, so the map puts U+10000 (first unit D800) before
    // U+FFFD. By code point U+FFFD comes first, hence this second sort.
    std::sort(keys.begin(), keys.end(), codePointLess);
    into << keys;
}

} // namespace

QString SyncBody::rawValue(Kind kind) { return QLatin1String(kindNames[int(kind)]); }

std::optional<SyncBody::Kind> SyncBody::kindFromRaw(const QString& raw)
{
    for (int i = 0; i < 7; ++i)
        if (raw == QLatin1String(kindNames[i]))
            return Kind(i);
    return std::nullopt;
}

SyncBody SyncBody::settingsOf(const std::map<QString, SyncJSON>& values, SyncStamp stamp, const QString& device)
{
    SyncBody body;
    body.kind = Kind::settings;
    for (const auto& [key, value] : values)
        body.settings.emplace(key, SyncStamped {value, stamp, device});
    return body;
}

qint64 SyncBody::count() const
{
    switch (kind) {
    case Kind::settings: return qint64(settings.size());
    // Tombstones keep their keys in the map, so its size would count removed items too.
    case Kind::list: return std::count_if(list.begin(), list.end(), [](const auto& entry) { return !entry.second.deleted; });
    case Kind::ordered: {
        // An empty array counts 0; a value that is no array counts as one entry.
        const std::optional<SyncJSON::Array> array = value.value.array();
        return array ? qint64(array->size()) : 1;
    }
    case Kind::set: return qint64(set.size());
    case Kind::appendOnly: return qint64(items.size());
    // The counters together stand for one entry, so five of them give 1.
    case Kind::counters: return counters.empty() ? 0 : 1;
    case Kind::blob: return 1;
    }
    return 0;
}

qint64 SyncBody::total() const
{
    if (kind != Kind::counters)
        return 0;
    qint64 sum = 0;
    // On overflow the builtin leaves a wrapped sum behind, which is then replaced by a limit. Two
    // numbers overflow only when they have the same sign, so the sign of the entry tells which
    // limit: 5 added to the maximum minus 1 gives the maximum.
    for (const auto& entry : counters)
        if (__builtin_add_overflow(sum, entry.second, &sum))
            sum = entry.second > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

std::map<QString, SyncJSON> SyncBody::itemValues() const
{
    std::map<QString, SyncJSON> out;
    if (kind == Kind::list) {
        // Both tests are needed: an item that is not deleted may still hold no value to
        // dereference.
        for (const auto& [key, item] : list)
            if (!item.deleted && item.value)
                out.emplace(key, *item.value);
    } else if (kind == Kind::appendOnly) {
        for (const auto& [key, entry] : items)
            out.emplace(key, entry.value);
    }
    return out;
}

QStringList SyncBody::strings() const
{
    QStringList out;
    switch (kind) {
    case Kind::settings:
        addSortedKeys(settings, out);
        // The values follow in the map's own order, which can differ from the sorted keys before
        // them.
        for (const auto& entry : settings)
            entry.second.value.addStrings(out);
        break;
    case Kind::list:
        addSortedKeys(list, out);
        for (const auto& entry : list)
            if (entry.second.value)
                entry.second.value->addStrings(out);
        break;
    case Kind::ordered:
    case Kind::blob: value.value.addStrings(out); break;
    case Kind::set: addSortedKeys(set, out); break;
    case Kind::appendOnly:
        addSortedKeys(items, out);
        for (const auto& entry : items)
            entry.second.value.addStrings(out);
        break;
    case Kind::counters: addSortedKeys(counters, out); break;
    }
    return out;
}

SyncBody SyncBody::clamped(SyncStamp now, double allowance) const
{
    // With `now` at 1000 and the default allowance the limit is 1600. A stamp of 1600 stays, one
    // of 1601 becomes 1000, and a set member's 1601 becomes 1600.
    const SyncStamp limit = now + allowance;
    SyncBody out = *this;
    for (auto& entry : out.settings)
        if (entry.second.stamp > limit)
            entry.second.stamp = now;
    for (auto& entry : out.items)
        if (entry.second.stamp > limit)
            entry.second.stamp = now;
    for (auto& entry : out.list)
        if (entry.second.stamp > limit)
            entry.second.stamp = now;
    // Every body carries this field whatever its kind, so it is adjusted only for the two kinds
    // that use it.
    if ((kind == Kind::ordered || kind == Kind::blob) && out.value.stamp > limit)
        out.value.stamp = now;
    for (auto& entry : out.set)
        if (entry.second > limit)
            entry.second = limit;
    return out;
}

SyncBody SyncBody::capped() const
{
    if (kind != Kind::appendOnly || qint64(items.size()) <= cap)
        return *this;
    // Iterators are sorted instead of entries, so a value is copied out only once it is known to
    // stay. They point into this body's own map, which does not change while `out` is rebuilt.
    std::vector<std::map<QString, SyncStamped>::const_iterator> order;
    order.reserve(items.size());
    for (auto it = items.begin(); it != items.end(); ++it)
        order.push_back(it);
    // Keys are unique, so no two entries tie and the same entries are dropped on every computer.
    // With a cap of 2 and stamps a=5, b=7, c=5 the order is b, c, a, and a goes.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        if (a->second.stamp != b->second.stamp)
            return a->second.stamp > b->second.stamp;
        return codePointLess(b->first, a->first);
    });
    SyncBody out = *this;
    out.items.clear();
    // The early return guarantees more entries than the cap, so the index stays within `order`. A
    // negative cap counts as 0 and leaves no entries.
    for (qint64 i = 0; i < std::max<qint64>(cap, 0); ++i)
        out.items.insert(*order[size_t(i)]);
    return out;
}

std::optional<SyncBody> SyncBody::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto kindText = json.find("kind");
    if (kindText == json.end() || !kindText->is_string())
        return std::nullopt;
    const std::optional<Kind> kind = kindFromRaw(QString::fromStdString(kindText->get<std::string>()));
    if (!kind)
        return std::nullopt;
    SyncBody body;
    body.kind = *kind;
    // Integers are taken as well as floats, because the writer puts a stamp of 800.0 down as 800.
    const auto stamp = [](const nlohmann::json& each) { return each.is_number() ? std::optional<SyncStamp>(each.get<double>()) : std::nullopt; };
    const auto single = [&json]() -> std::optional<SyncStamped> {
        const auto it = json.find("value");
        return it == json.end() ? std::nullopt : SyncStamped::fromJson(*it);
    };
    switch (*kind) {
    case Kind::settings: {
        auto map = readMap<SyncStamped>(json, "settings", SyncStamped::fromJson);
        if (!map)
            return std::nullopt;
        body.settings = std::move(*map);
        break;
    }
    case Kind::list: {
        auto map = readMap<SyncItem>(json, "list", SyncItem::fromJson);
        if (!map)
            return std::nullopt;
        body.list = std::move(*map);
        break;
    }
    case Kind::ordered:
    case Kind::blob: {
        std::optional<SyncStamped> value = single();
        if (!value)
            return std::nullopt;
        body.value = std::move(*value);
        break;
    }
    case Kind::set: {
        auto map = readMap<SyncStamp>(json, "set", stamp);
        if (!map)
            return std::nullopt;
        body.set = std::move(*map);
        break;
    }
    case Kind::appendOnly: {
        auto map = readMap<SyncStamped>(json, "items", SyncStamped::fromJson);
        const auto capIt = json.find("cap");
        // 500 and 500.0 both read as 500. A cap that is missing, has a fraction or lies outside 64
        // bits gives none and is refused below.
        const std::optional<qint64> cap = capIt == json.end() ? std::nullopt : wholeNumber(*capIt);
        // Only another computer sends a negative cap; taken at its word it
        // would empty the document everywhere.
        if (!map || !cap || *cap < 0)
            return std::nullopt;
        body.items = std::move(*map);
        body.cap = *cap;
        break;
    }
    case Kind::counters: {
        // A counter of 1.5, or one beyond 64 bits, rejects the body instead of being rounded.
        auto map = readMap<qint64>(json, "counters", wholeNumber);
        if (!map)
            return std::nullopt;
        body.counters = std::move(*map);
        break;
    }
    }
    return body;
}

nlohmann::json SyncBody::toJson() const
{
    // The field names must match those fromJson looks up. Only the fields of the kind are written,
    // so anything left in the others changes neither the bytes nor the fingerprint.
    nlohmann::json out {{"kind", rawValue(kind).toStdString()}};
    const auto stamped = [](const SyncStamped& each) { return each.toJson(); };
    switch (kind) {
    case Kind::settings: out["settings"] = writeMap(settings, stamped); break;
    case Kind::list: out["list"] = writeMap(list, [](const SyncItem& each) { return each.toJson(); }); break;
    case Kind::ordered:
    case Kind::blob: out["value"] = value.toJson(); break;
    case Kind::set: out["set"] = writeMap(set, [](SyncStamp each) { return nlohmann::json(each); }); break;
    case Kind::appendOnly:
        out["items"] = writeMap(items, stamped);
        out["cap"] = cap;
        break;
    case Kind::counters: out["counters"] = writeMap(counters, [](qint64 each) { return nlohmann::json(each); }); break;
    }
    return out;
}

// Compares the same fields that toJson writes for the kind. SyncEngine relies on this to tell
// whether a merge changed the local copy and whether a document still needs sending.
bool SyncBody::operator==(const SyncBody& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::settings: return settings == other.settings;
    case Kind::list: return list == other.list;
    case Kind::ordered:
    case Kind::blob: return value == other.value;
    case Kind::set: return set == other.set;
    case Kind::appendOnly: return items == other.items && cap == other.cap;
    case Kind::counters: return counters == other.counters;
    }
    return false;
}
