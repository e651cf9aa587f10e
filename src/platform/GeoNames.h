#pragma once

#include <QString>
#include <optional>

// Offline place names: the nearest city of libgeonames' built-in world city
// table, found through an index over the table that is built once per process.
namespace GeoNames {

struct City {
    QString name;
    QString country;     // English country name
    QString countryCode; // two-letter ISO code
    double latitude = 0;
    double longitude = 0;
};

// The city nearest to the point by great-circle distance; none when the table
// is empty or the point is not a valid coordinate. Safe from any thread.
std::optional<City> nearestCity(double latitude, double longitude);

} // namespace GeoNames
