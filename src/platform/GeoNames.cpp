/*
 * Answers which city a coordinate belongs to, from the table of the geonames library. The first
 * lookup copies the whole table into a k-d tree of points on the unit sphere, which later lookups
 * share and only read. A lookup turns its latitude and longitude into such a point and descends
 * the tree, either for the single nearest city or for all within a radius. The second kind then
 * prefers the most populous city whose population-based reach covers the point, and falls back to
 * the nearest.
 */
#include "platform/GeoNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <geonames/geonames.h>
#include <limits>
#include <vector>

namespace {

using Point = std::array<double, 3>;

// Points on the unit sphere: the straight-line (chord) distance between two of
// them grows with their great-circle distance, so the nearest by chord is the
// nearest on the globe, and a plain 3-d k-d tree finds it.
Point onSphere(double latitude, double longitude)
{
    const double phi = latitude * M_PI / 180.0;
    const double lambda = longitude * M_PI / 180.0;
    return {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
}

// Left squared because comparing needs no root; limits compared with it must be squared too.
double squaredDistance(const Point& a, const Point& b)
{
    const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

class CityIndex {
public:
    CityIndex()
    {
        const int count = geonames_get_n_cities();
        cities_.reserve(size_t(std::max(count, 0)));
        for (int i = 0; i < count; ++i) {
            GeonamesCity* city = geonames_get_city(i);
            if (!city)
                continue;
            GeoNames::City entry;
            entry.name = QString::fromUtf8(geonames_city_get_name(city));
            entry.country = QString::fromUtf8(geonames_city_get_country(city));
            entry.countryCode = QString::fromUtf8(geonames_city_get_country_code(city));
            entry.latitude = geonames_city_get_latitude(city);
            entry.longitude = geonames_city_get_longitude(city);
            entry.population = geonames_city_get_population(city);
            // The strings were copied into QStrings above, so the library's record can be released
            // here.
            geonames_city_free(city);
            cities_.push_back(std::move(entry));
        }
        nodes_.resize(cities_.size());
        for (size_t i = 0; i < cities_.size(); ++i)
            nodes_[i] = {onSphere(cities_[i].latitude, cities_[i].longitude), int(i)};
        // Reorders nodes_ but not cities_, so from here on a node finds its city only through its
        // stored index.
        build(0, int(nodes_.size()), 0);
    }

    std::optional<GeoNames::City> nearest(double latitude, double longitude) const
    {
        if (nodes_.empty())
            return std::nullopt;
        const Point target = onSphere(latitude, longitude);
        int best = -1;
        double bestDistance = std::numeric_limits<double>::infinity();
        search(0, int(nodes_.size()), 0, target, best, bestDistance);
        if (best < 0)
            return std::nullopt;
        // `best` is a position in nodes_, hence the second step through `city`.
        return cities_[size_t(nodes_[size_t(best)].city)];
    }

    // Every city within the chord distance of the point, in no order.
    std::vector<GeoNames::City> within(double latitude, double longitude, double chord) const
    {
        std::vector<GeoNames::City> found;
        if (!nodes_.empty())
            collect(0, int(nodes_.size()), 0, onSphere(latitude, longitude), chord * chord, found);
        return found;
    }

private:
    struct Node {
        Point point;
        int city;
    };

    // Nodes [begin, end) form a subtree whose root is the median at (begin + end) / 2.
    void build(int begin, int end, int axis)
    {
        if (end - begin <= 1)
            return;
        const int middle = (begin + end) / 2;
        // Only partitions around the median: smaller or equal coordinates end up before it,
        // greater or equal ones after, so ties can lie on both sides. The layout is the tree
        // itself, so search() and collect() must use the same middle and axis sequence, starting
        // at axis 0.
        std::nth_element(nodes_.begin() + begin, nodes_.begin() + middle, nodes_.begin() + end,
                         [axis](const Node& a, const Node& b) { return a.point[size_t(axis)] < b.point[size_t(axis)]; });
        build(begin, middle, (axis + 1) % 3);
        build(middle + 1, end, (axis + 1) % 3);
    }

    // Takes the half holding the target first, so bestDistance shrinks early. The other half lies
    // at least |offset| away, beyond the splitting plane: with offset 0.1 and bestDistance 0.004,
    // 0.01 is not below 0.004 and that half is skipped.
    void search(int begin, int end, int axis, const Point& target, int& best, double& bestDistance) const
    {
        if (begin >= end)
            return;
        const int middle = (begin + end) / 2;
        const Node& node = nodes_[size_t(middle)];
        const double d = squaredDistance(node.point, target);
        if (d < bestDistance) {
            bestDistance = d;
            best = middle;
        }
        const double offset = target[size_t(axis)] - node.point[size_t(axis)];
        const int next = (axis + 1) % 3;
        if (offset < 0) {
            search(begin, middle, next, target, best, bestDistance);
            if (offset * offset < bestDistance)
                search(middle + 1, end, next, target, best, bestDistance);
        } else {
            search(middle + 1, end, next, target, best, bestDistance);
            if (offset * offset < bestDistance)
                search(begin, middle, next, target, best, bestDistance);
        }
    }

    // Unlike search(), the limit stays fixed, so the target's own half is always entered and the
    // other only when the splitting plane is within the chord. The comparisons include equality,
    // so a city exactly at the limit is kept.
    void collect(int begin, int end, int axis, const Point& target, double squaredChord, std::vector<GeoNames::City>& found) const
    {
        if (begin >= end)
            return;
        const int middle = (begin + end) / 2;
        const Node& node = nodes_[size_t(middle)];
        if (squaredDistance(node.point, target) <= squaredChord)
            found.push_back(cities_[size_t(node.city)]);
        const double offset = target[size_t(axis)] - node.point[size_t(axis)];
        const int next = (axis + 1) % 3;
        if (offset < 0 || offset * offset <= squaredChord)
            collect(begin, middle, next, target, squaredChord, found);
        if (offset >= 0 || offset * offset <= squaredChord)
            collect(middle + 1, end, next, target, squaredChord, found);
    }

    std::vector<GeoNames::City> cities_;
    std::vector<Node> nodes_;
};

constexpr double earthRadiusKm = 6371.0;
// No city's reach goes further: the table's largest cities reach about 30 km.
constexpr double farthestReachKm = 40.0;

bool isCoordinate(double latitude, double longitude)
{
    return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90 && std::abs(longitude) <= 180;
}

const CityIndex& cityIndex()
{
    static const CityIndex index; // built once, on first use; thread-safe static
    return index;
}

double kilometresBetween(double latitude, double longitude, const GeoNames::City& city)
{
    // Going through the sphere keeps longitudes 179.9 and -179.9 on the equator about 22 km apart.
    // The min() stops rounding for opposite points from pushing asin past 1 into NaN.
    const double chord = std::sqrt(squaredDistance(onSphere(latitude, longitude), onSphere(city.latitude, city.longitude)));
    return 2.0 * earthRadiusKm * std::asin(std::min(1.0, chord / 2.0));
}

} // namespace

std::optional<GeoNames::City> GeoNames::nearestCity(double latitude, double longitude)
{
    if (!isCoordinate(latitude, longitude))
        return std::nullopt;
    return cityIndex().nearest(latitude, longitude);
}

double GeoNames::reachKm(quint32 population)
{
    // Paris (2.1 million) reaches about 9 km, a town of 20,000 under 1 km.
    return 0.006 * std::sqrt(double(population));
}

std::optional<GeoNames::City> GeoNames::cityAt(double latitude, double longitude)
{
    if (!isCoordinate(latitude, longitude))
        return std::nullopt;
    // Inverse of the formula in kilometresBetween(): 40 km becomes a chord of about 0.00628. A
    // population above roughly 44 million would reach past this radius, so raising the factor in
    // reachKm() may require raising farthestReachKm.
    const double chord = 2.0 * std::sin(farthestReachKm / (2.0 * earthRadiusKm));
    std::optional<City> best;
    for (City& city : cityIndex().within(latitude, longitude, chord)) {
        if (kilometresBetween(latitude, longitude, city) > reachKm(city.population))
            continue;
        // Size beats closeness: 5 km from Paris and 0.5 km from a town of 20,000, both reach the
        // point and Paris wins.
        if (!best || city.population > best->population)
            best = std::move(city);
    }
    return best ? best : cityIndex().nearest(latitude, longitude);
}
