/*
 * Turns landing points into timed waves: schedule takes the pace from the number of trips, groups
 * their indices by rounded point, and delays each group by its position times the interval.
 */
#include "moves/Flight.h"

#include <cmath>
#include <map>

namespace Flight {

Pace pace(int trips)
{
    Pace result;
    // Rounds up: 300 trips give 1 per wave, 301 give 2; the max keeps 1 when there are no trips.
    result.perLaunch = std::max(1, (trips + launchLimit - 1) / launchLimit);
    if (trips >= 41) {
        result.interval = 0.03;
        result.flightTime = 0.45;
    }
    return result;
}

std::vector<std::vector<int>> group(int count, int perLaunch, const std::function<QString(int)>& key)
{
    std::vector<std::vector<int>> groups;
    // With one trip per wave the key is never asked for.
    if (perLaunch < 2) {
        for (int i = 0; i < count; ++i)
            groups.push_back({i});
        return groups;
    }
    std::map<QString, size_t> filling; // key → the group it fills now
    for (int i = 0; i < count; ++i) {
        const QString k = key(i);
        const auto it = filling.find(k);
        // The map knows only a key's newest group: with perLaunch 2, three equal keys give {0, 1}
        // and {2}.
        if (it != filling.end() && int(groups[it->second].size()) < perLaunch) {
            groups[it->second].push_back(i);
            continue;
        }
        groups.push_back({i});
        filling[k] = groups.size() - 1;
    }
    return groups;
}

std::vector<Wave> schedule(const std::vector<QPointF>& landings)
{
    const Pace p = pace(int(landings.size()));
    // std::round rounds halves away from zero, as the landing points must.
    const auto key = [&](int i) {
        const QPointF& point = landings[size_t(i)];
        return QString::number(qint64(std::round(point.x()))) + QLatin1Char(',')
            + QString::number(qint64(std::round(point.y())));
    };
    std::vector<Wave> waves;
    int position = 0;
    for (auto& trips : group(int(landings.size()), p.perLaunch, key))
        waves.push_back({std::move(trips), position++ * p.interval});
    return waves;
}

} // namespace Flight
