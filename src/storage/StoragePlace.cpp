/*
 * Turns storage bars and their segments into JSON and back, and works out how much of a bar is
 * free. Writing goes from a place down to its segments through the two `toJson` overloads; reading
 * goes back through `placeFrom`, which hands each array entry to `segmentFrom`. Reading is all or
 * nothing: one bad field or one bad segment refuses the whole place, so a caller never gets a bar
 * with parts silently missing. The functions keep no state between calls.
 */
#include "storage/StoragePlace.h"

#include "storage/StorageJson.h"

using nlohmann::json;
using StorageJson::utf8;

std::optional<qint64> StoragePlace::free() const
{
    if (!total)
        return std::nullopt;
    // More can be used than the total says, and the answer is then 0, not a negative size: total
    // 100 and used 120 give 0, total 100 and used 30 give 70.
    return std::max<qint64>(0, *total - used);
}

QString StorageRecords::kindText(StoragePlace::Kind kind)
{
    switch (kind) {
    case StoragePlace::Kind::mac:
        return QStringLiteral("mac");
    case StoragePlace::Kind::volume:
        return QStringLiteral("volume");
    case StoragePlace::Kind::drive:
        return QStringLiteral("drive");
    }
    // Reached only by a value outside the enumeration; the empty text matches no kind when
    // `kindFrom` reads it back.
    return {};
}

std::optional<StoragePlace::Kind> StorageRecords::kindFrom(const QString& text)
{
    // Compares with the words `kindText` writes, so the two directions cannot drift apart. A new
    // kind must join this list too: otherwise it would be written but refused on reading, and its
    // whole place with it.
    for (auto kind : {StoragePlace::Kind::mac, StoragePlace::Kind::volume, StoragePlace::Kind::drive})
        if (kindText(kind) == text)
            return kind;
    return std::nullopt;
}

json StorageRecords::toJson(const StorageSegment& segment)
{
    json object = json::object();
    object["id"] = utf8(segment.id);
    object["name"] = utf8(segment.name);
    // An unread size leaves its key out instead of writing 0, so unknown and empty stay apart
    // after a reload.
    if (segment.bytes)
        object["bytes"] = *segment.bytes;
    if (segment.path)
        object["path"] = utf8(*segment.path);
    object["slot"] = segment.slot;
    object["hatch"] = segment.hatch;
    if (segment.note)
        object["note"] = utf8(*segment.note);
    return object;
}

json StorageRecords::toJson(const StoragePlace& place)
{
    json object = json::object();
    object["id"] = utf8(place.id);
    object["kind"] = utf8(kindText(place.kind));
    object["name"] = utf8(place.name);
    if (place.detail)
        object["detail"] = utf8(*place.detail);
    if (place.total)
        object["total"] = *place.total;
    object["used"] = place.used;
    json segments = json::array();
    for (const StorageSegment& segment : place.segments)
        segments.push_back(toJson(segment));
    object["segments"] = std::move(segments);
    if (place.note)
        object["note"] = utf8(*place.note);
    object["unlimited"] = place.unlimited;
    return object;
}

std::optional<StorageSegment> StorageRecords::segmentFrom(const json& object)
{
    if (!object.is_object())
        return std::nullopt;
    const auto id = StorageJson::text(object, "id");
    const auto name = StorageJson::text(object, "name");
    const auto bytes = StorageJson::optionalInteger(object, "bytes");
    const auto path = StorageJson::optionalText(object, "path");
    const auto slot = StorageJson::integer(object, "slot");
    const auto hatch = StorageJson::boolean(object, "hatch");
    const auto note = StorageJson::optionalText(object, "note");
    if (!id.ok || !name.ok || !bytes.ok || !path.ok || !slot.ok || !hatch.ok || !note.ok)
        return std::nullopt;
    // Checked before the narrowing to int below, which would otherwise turn a number such as
    // 2147483648 into a different slot.
    if (slot.value < std::numeric_limits<int>::min() || slot.value > std::numeric_limits<int>::max())
        return std::nullopt;
    // Filled by position, so the order must follow the fields' declaration; `id` and `name` share
    // a type, and swapping them would still compile.
    return StorageSegment {id.value, name.value, bytes.value, path.value, int(slot.value), hatch.value, note.value};
}

std::optional<StoragePlace> StorageRecords::placeFrom(const json& object)
{
    if (!object.is_object())
        return std::nullopt;
    const auto id = StorageJson::text(object, "id");
    const auto kindName = StorageJson::text(object, "kind");
    const auto name = StorageJson::text(object, "name");
    const auto detail = StorageJson::optionalText(object, "detail");
    const auto total = StorageJson::optionalInteger(object, "total");
    const auto used = StorageJson::integer(object, "used");
    const auto note = StorageJson::optionalText(object, "note");
    const auto unlimited = StorageJson::boolean(object, "unlimited");
    const auto segments = object.find("segments");
    // An empty array of segments is accepted, a missing one is not.
    if (!id.ok || !kindName.ok || !name.ok || !detail.ok || !total.ok || !used.ok || !note.ok || !unlimited.ok
        || segments == object.end() || !segments->is_array())
        return std::nullopt;
    const auto kind = kindFrom(kindName.value);
    if (!kind)
        return std::nullopt;
    StoragePlace place {id.value, *kind, name.value, detail.value, total.value, used.value, {}, note.value, unlimited.value};
    for (const json& each : *segments) {
        auto segment = segmentFrom(each);
        if (!segment)
            return std::nullopt;
        place.segments.push_back(std::move(*segment));
    }
    return place;
}
