/*
 * Turns a GPS point into a place through a cache with one entry per cell, and goes to the lookup
 * only for a cell the cache lacks. A place found that way enters the cache, and the whole cache is
 * then written out as JSON. mutex_ guards the cache, the loaded flag and the lookup function,
 * while writeMutex_ puts insert and write in one order across threads. Where both are held,
 * writeMutex_ is taken first; the lookup itself runs with neither held.
 */
#include "reading/PlaceNamer.h"

#include "core/Defaults.h"
#include "core/StoredJson.h"
#include "platform/GeoNames.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <charconv>
#include <cmath>

Q_LOGGING_CATEGORY(lcPlaces, "com.varnok.tresk.places")

namespace {

QString placesPath(const SupportFolder& support) { return support.file(QStringLiteral("places.json")); }

// One decimal, rounded as printf does, and a dot as separator whatever the locale.
QString oneDecimal(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// A damaged entry is skipped; it never costs the other places.
QHash<QString, DariVado::Place> load(const SupportFolder& support)
{
    QHash<QString, DariVado::Place> places;
    QFile file(placesPath(support));
    if (!file.open(QIODevice::ReadOnly))
        return places;
    // With exceptions turned off, broken JSON gives a discarded value, which is no object, so it
    // ends as an empty cache.
    const nlohmann::json json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!json.is_object())
        return places;
    for (const auto& [key, value] : json.items()) {
        if (const std::optional<DariVado::Place> place = DariVado::Place::fromJson(value))
            places.insert(QString::fromStdString(key), *place);
    }
    return places;
}

} // namespace

PlaceNamer::PlaceNamer(SupportFolder support, LookUp lookUp)
    : support_(std::move(support))
    , lookUp_(lookUp ? std::move(lookUp) : LookUp(&PlaceNamer::tableLookUp))
{
}

void PlaceNamer::loadOnce()
{
    // Loading replaces the whole cache, so it has to come before the first insert. The flag is set
    // even when the file was missing, and the disk is not asked again.
    if (loaded_)
        return;
    cache_ = load(support_);
    loaded_ = true;
}

bool PlaceNamer::isEnabled()
{
    return Defaults::standard().isOn(enabledKey());
}

void PlaceNamer::setEnabled(bool on)
{
    Defaults::standard().set(enabledKey(), on);
}

QString PlaceNamer::key(double latitude, double longitude)
{
    return oneDecimal(latitude) + QLatin1Char(',') + oneDecimal(longitude);
}

std::optional<DariVado::Place> PlaceNamer::tableLookUp(double latitude, double longitude)
{
    const std::optional<GeoNames::City> city = GeoNames::cityAt(latitude, longitude);
    if (!city || city->country.isEmpty())
        return std::nullopt;
    DariVado::Place place;
    // City and country code stay unset when the table has them empty; the country is the one part
    // that is required.
    if (!city->name.isEmpty())
        place.city = city->name;
    place.country = city->country;
    if (!city->countryCode.isEmpty())
        place.countryCode = city->countryCode;
    return place;
}

std::optional<DariVado::Place> PlaceNamer::place(double latitude, double longitude)
{
    // Example: 52.3702, 4.8952 has the key "52.4,4.9", and the lookup below is asked about 52.4
    // and 4.9.
    const QString cell = key(latitude, longitude);
    LookUp lookUp;
    {
        std::lock_guard guard(mutex_);
        loadOnce();
        const auto found = cache_.constFind(cell);
        if (found != cache_.constEnd())
            return *found;
        // A copy is taken under the lock, so setLookUp can swap the function while this call still
        // uses the old one.
        lookUp = lookUp_;
    }
    // The switch is tested after the cache: places already known are still given while it is off.
    if (!isEnabled())
        return std::nullopt;
    // Every photo of a cell is named after the cell's centre (halves away from zero).
    const std::optional<DariVado::Place> place = lookUp(std::round(latitude * 10) / 10, std::round(longitude * 10) / 10);
    // A miss is not cached, so the next photo of the cell asks again.
    if (!place)
        return std::nullopt;
    // One writer at a time, each with the cache as it stands then, so a slower
    // write can never replace the file with fewer places than a later one.
    std::lock_guard writing(writeMutex_);
    QHash<QString, DariVado::Place> snapshot;
    {
        std::lock_guard guard(mutex_);
        cache_.insert(cell, *place);
        // The copy lets the disk write run without mutex_, so cached answers are not held up by
        // it.
        snapshot = cache_;
    }
    if (const Outcome written = write(snapshot); !written)
        qCWarning(lcPlaces) << "places.json not written:" << written.failure;
    return place;
}

void PlaceNamer::remember(const DariVado::Place& place, double latitude, double longitude)
{
    std::lock_guard guard(mutex_);
    loadOnce();
    cache_.insert(key(latitude, longitude), place);
}

void PlaceNamer::setLookUp(LookUp lookUp)
{
    std::lock_guard guard(mutex_);
    lookUp_ = lookUp ? std::move(lookUp) : LookUp(&PlaceNamer::tableLookUp);
}

Outcome PlaceNamer::write(const QHash<QString, DariVado::Place>& places) const
{
    if (!support_.make())
        return Outcome::failed(QStringLiteral("cannot make the support folder ") + support_.path);
    nlohmann::json json = nlohmann::json::object();
    for (auto it = places.constBegin(); it != places.constEnd(); ++it)
        json[it.key().toStdString()] = it.value().toJson();
    const QByteArray bytes = QByteArray::fromStdString(json.dump());
    QString why;
    if (!StoredJson::writeWhole(placesPath(support_), bytes, &why))
        return Outcome::failed(why);
    return Outcome::done();
}
