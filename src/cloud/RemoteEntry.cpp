/*
 * Converts a remote entry to a JSON object and back. Six values are required; the others are
 * written only when present and may be missing or null when read. A value that is there but can't
 * be read makes the whole entry fail, so a caller never gets one that is half filled. Dates go
 * through UTC in both directions.
 */
#include "cloud/RemoteEntry.h"

namespace {

// 14:00 at two hours ahead of UTC is written as 12:00:00.000Z.
std::string dateText(const QDateTime& date) { return date.toUTC().toString(Qt::ISODateWithMs).toStdString(); }

// Keeps "not there" apart from "there but wrong": a missing or null key leaves the field empty and
// succeeds, while a value that `read` turns down returns false.
template <typename T, typename Read>
bool readOptional(const nlohmann::json& json, const char* key, std::optional<T>& field, Read read)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return true;
    field = read(*found);
    return field.has_value();
}

// The type is checked first because get throws on a value that is no string.
std::optional<QString> textOf(const nlohmann::json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

std::optional<QDateTime> dateOf(const nlohmann::json& value)
{
    const auto text = textOf(value);
    if (!text)
        return std::nullopt;
    // A text without a zone is taken as local time by Qt and then converted to UTC.
    QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
    return date.isValid() ? std::optional(date.toUTC()) : std::nullopt;
}

std::optional<QUrl> urlOf(const nlohmann::json& value)
{
    const auto text = textOf(value);
    if (!text)
        return std::nullopt;
    QUrl url(*text);
    // An empty string makes an invalid QUrl, so it is refused instead of being read as absent.
    return url.isValid() ? std::optional(url) : std::nullopt;
}

std::optional<double> numberOf(const nlohmann::json& value)
{
    // Whole numbers are accepted too, so 48 is read as 48.0.
    return value.is_number() ? std::optional(value.get<double>()) : std::nullopt;
}

} // namespace

nlohmann::json RemoteEntry::toJson() const
{
    // These six keys are written even when empty or 0, because fromJson refuses an object that
    // lacks one of them.
    nlohmann::json json {{"id", id.toStdString()},      {"name", name.toStdString()}, {"parent", parent.toStdString()},
                         {"isFolder", isFolder},         {"size", size},               {"isLocked", isLocked}};
    if (created)
        json["created"] = dateText(*created);
    if (modified)
        json["modified"] = dateText(*modified);
    if (mime)
        json["mime"] = mime->toStdString();
    if (hash)
        json["hash"] = hash->toStdString();
    if (thumbnail)
        json["thumbnail"] = thumbnail->toString().toStdString();
    if (photoDate)
        json["photoDate"] = dateText(*photoDate);
    if (latitude)
        json["latitude"] = *latitude;
    if (longitude)
        json["longitude"] = *longitude;
    if (web)
        json["web"] = web->toString().toStdString();
    return json;
}

std::optional<RemoteEntry> RemoteEntry::fromJson(const nlohmann::json& json)
{
    // The lookups below expect an object, so this test has to come first.
    if (!json.is_object())
        return std::nullopt;
    const auto text = [&](const char* key) { return json.contains(key) ? textOf(json.at(key)) : std::nullopt; };
    const auto flag = [&](const char* key) -> std::optional<bool> {
        const auto found = json.find(key);
        return found != json.end() && found->is_boolean() ? std::optional(found->get<bool>()) : std::nullopt;
    };
    const auto id = text("id"), name = text("name"), parent = text("parent");
    const auto isFolder = flag("isFolder"), isLocked = flag("isLocked");
    const auto size = json.find("size");
    // The size must be a JSON integer: 1024 is accepted, 1024.0 is not.
    if (!id || !name || !parent || !isFolder || !isLocked || size == json.end() || !size->is_number_integer())
        return std::nullopt;
    RemoteEntry entry;
    entry.id = *id;
    entry.name = *name;
    entry.parent = *parent;
    entry.isFolder = *isFolder;
    entry.size = size->get<qint64>();
    entry.isLocked = *isLocked;
    // The chain stops at the first unreadable value. Fields filled before it are dropped with the
    // local entry.
    const bool read = readOptional(json, "created", entry.created, dateOf) && readOptional(json, "modified", entry.modified, dateOf)
        && readOptional(json, "mime", entry.mime, textOf) && readOptional(json, "hash", entry.hash, textOf)
        && readOptional(json, "thumbnail", entry.thumbnail, urlOf) && readOptional(json, "photoDate", entry.photoDate, dateOf)
        && readOptional(json, "latitude", entry.latitude, numberOf) && readOptional(json, "longitude", entry.longitude, numberOf)
        && readOptional(json, "web", entry.web, urlOf);
    if (!read)
        return std::nullopt;
    return entry;
}
