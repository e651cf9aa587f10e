#pragma once

#include "core/DariVado.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

// Photos gathered by when and where they were taken: each run of photos abroad
// becomes a holiday folder, the other dated photos are gathered by month.
namespace Planner {

struct Trip {
    QString name;
    std::vector<QUuid> ids;
    bool abroad = false;
    QString reason; // in the interface language
    bool operator==(const Trip&) const = default;
};

// Trips abroad first (countries by their earliest photo), then months at home.
// `homeCountryCode` none counts every photo with a country code as abroad;
// a gap of more than `gapDays` between two photos starts a new trip.
std::vector<Trip> trips(const std::vector<DariVado>& files, const std::optional<QString>& homeCountryCode,
                        double gapDays);

// "March 2025", in English whatever the interface language, in local time.
QString monthName(const QDateTime& date);
// "June 2024", "June–July 2024" or "December 2024 – January 2025".
QString monthSpan(const QDateTime& first, const QDateTime& last);

} // namespace Planner
