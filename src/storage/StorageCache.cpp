/*
 * Keeps the last storage count as a JSON file and judges whether it is recent enough to reuse.
 * `save` writes the keys that `load` expects, and both pass places through StorageRecords and the
 * time through the `dateText` and `dateFrom` pair. `load` does not look at the count's age, so a
 * caller has to ask `isFresh` itself.
 */
#include "storage/StorageCache.h"

#include "core/StoredJson.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTimeZone>

namespace {

Q_LOGGING_CATEGORY(storageLog, "com.varnok.tresk.storage")

} // namespace

bool StorageCache::isFresh(const QDateTime& now) const
{
    // A count dated in the future, as after the clock was set back, is stale; otherwise it could
    // stay fresh for far longer than `maxAge`.
    if (!updated.isValid() || now < updated)
        return false;
    return updated.secsTo(now) < maxAge;
}

QString StorageCache::dateText(const QDateTime& date)
{
    // Fractions of a second are lost, so a count loaded again can differ from the saved one in
    // `updated`.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<QDateTime> StorageCache::dateFrom(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$)"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(text.chopped(1), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // The pattern checks only the shape; a date such as February 30 passes it and is stopped here.
    if (!date.isValid())
        return std::nullopt;
    date.setTimeZone(QTimeZone::utc());
    return date;
}

std::optional<StorageCache> StorageCache::load(const QString& path)
{
    const auto document = StoredJson::read(path);
    if (!document || !document->is_object())
        return std::nullopt;
    const auto updated = document->find("updated");
    const auto others = document->find("others");
    if (updated == document->end() || !updated->is_string() || others == document->end() || !others->is_array())
        return std::nullopt;
    StorageCache cache;
    const auto date = dateFrom(QString::fromStdString(updated->get<std::string>()));
    if (!date)
        return std::nullopt;
    cache.updated = *date;
    // A missing "mac" is a valid count without the startup volume, but one that cannot be read
    // fails the whole file.
    if (const auto mac = document->find("mac"); mac != document->end()) {
        cache.mac = StorageRecords::placeFrom(*mac);
        if (!cache.mac)
            return std::nullopt;
    }
    // A missing key leaves `access` false, as if the count had been made without access.
    if (const auto access = document->find("access"); access != document->end()) {
        if (!access->is_boolean())
            return std::nullopt;
        cache.access = access->get<bool>();
    }
    // One bad place discards the count, since a shortened list would look like a complete one.
    for (const nlohmann::json& each : *others) {
        auto place = StorageRecords::placeFrom(each);
        if (!place)
            return std::nullopt;
        cache.others.push_back(std::move(*place));
    }
    return cache;
}

bool StorageCache::save(const QString& path) const
{
    QDir().mkpath(QFileInfo(path).path());
    nlohmann::json document = nlohmann::json::object();
    document["updated"] = dateText(updated).toStdString();
    // The key is left out rather than written as null, which is how `load` recognises an absent
    // volume.
    if (mac)
        document["mac"] = StorageRecords::toJson(*mac);
    nlohmann::json places = nlohmann::json::array();
    for (const StoragePlace& place : others)
        places.push_back(StorageRecords::toJson(place));
    document["others"] = std::move(places);
    document["access"] = access;
    // Names from the disk may hold bytes that are no UTF-8; they are replaced
    // rather than making the whole count unwritable.
    const std::string text = document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

    QString why;
    if (!StoredJson::writeWhole(path, QByteArray::fromStdString(text), &why)) {
        qCWarning(storageLog) << "storage count not saved:" << path << why;
        return false;
    }
    return true;
}
