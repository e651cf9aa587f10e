#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// Offline place names from libgeonames' built-in world city table, found through
// an index over the table that is built once per process.
namespace GeoNames {

struct City {
    QString name;
    QString country;     // English country name
    QString countryCode; // two-letter ISO code
    double latitude = 0;
    double longitude = 0;
    quint32 population = 0;
};

// The city nearest to the point by great-circle distance; none when the table
// is empty or the point is not a valid coordinate. Safe from any thread.
std::optional<City> nearestCity(double latitude, double longitude);

// How far from its listed point a city of this many people still reaches, in
// kilometres: its area grows with its people, so the reach with their square root.
double reachKm(quint32 population);

// The city that most plausibly contains the point: the most populous one whose
// reach holds it, else the nearest. The table lists suburbs and districts as
// cities of their own, and the nearest of those is rarely what a person calls
// the place they were. Safe from any thread.
std::optional<City> cityAt(double latitude, double longitude);

} // namespace GeoNames
