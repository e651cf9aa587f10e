/*
 * Sorts dated files by time and splits them into two streams, abroad and at home, each with its
 * own grouping. Files abroad are gathered by country and cut into runs wherever the pause between
 * neighbours is too long; files at home are gathered by calendar month. Both passes rely on the
 * sort, since they take the first and last file of a group as its time span. The groups hold
 * pointers into the sorted list and are turned into names and ids before the function returns.
 */
#include "planning/Trips.h"

#include "core/L.h"
#include "planning/ProjectNames.h"

#include <QHash>
#include <QLocale>
#include <algorithm>

namespace {

// Fixed rather than taken from the system, so that folder names don't change with the user's
// language. Built on first use and shared from then on.
const QLocale& british()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    return locale;
}

// Points into the caller's vector, so it is valid only while trips() runs. The date is kept with
// it because sorting and grouping read it many times.
struct Dated {
    const DariVado* file;
    QDateTime date; // local time
};

} // namespace

namespace Planner {

QString monthName(const QDateTime& date)
{
    return british().toString(date.toLocalTime(), QStringLiteral("MMMM yyyy"));
}

// Expects `first` not to be later than `last`; this is not checked.
QString monthSpan(const QDateTime& first, const QDateTime& last)
{
    const QDate a = first.toLocalTime().date();
    const QDate b = last.toLocalTime().date();
    // The year counts too: March 2024 and March 2025 are not one month.
    if (a.year() == b.year() && a.month() == b.month())
        return monthName(first);
    if (a.year() == b.year())
        return british().toString(first.toLocalTime(), QStringLiteral("MMMM")) + u'\u2013' + monthName(last);
    return monthName(first) + QStringLiteral(" \u2013 ") + monthName(last);
}

// A file without a usable date ends up in no trip. One photo abroad is enough for a trip, while a
// month at home needs two.
std::vector<Trip> trips(const std::vector<DariVado>& files, const std::optional<QString>& homeCountryCode,
                        double gapDays)
{
    std::vector<Dated> dated;
    dated.reserve(files.size());
    for (const DariVado& file : files)
        if (const auto date = file.bestDate())
            dated.push_back({&file, date->toLocalTime()});
    // Must be done before the groups are built: they keep pointers to these elements, and sorting
    // later would change what the pointers show. Equal dates keep the order of the input.
    std::stable_sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) { return a.date < b.date; });

    // Both codes are compared in upper case, so "gb" and "GB" are the same country.
    const std::optional<QString> home =
        homeCountryCode ? std::optional<QString>(homeCountryCode->toUpper()) : std::nullopt;
    // A photo with no place, or with a missing or empty country code, counts as taken at home.
    const auto abroad = [&](const DariVado& file) {
        if (!file.findings().place || !file.findings().place->countryCode || file.findings().place->countryCode->isEmpty())
            return false;
        return !home || file.findings().place->countryCode->toUpper() != *home;
    };

    // Countries in the order of their earliest photo: the first appearance in the dated list.
    std::vector<std::pair<QString, std::vector<const Dated*>>> countries;
    // Maps a country to its position in `countries`. The hash has no useful order, so the vector
    // keeps it; positions stay valid when the vector grows, pointers would not.
    QHash<QString, size_t> countryIndex;
    std::vector<const Dated*> atHome;
    for (const Dated& item : dated) {
        if (!abroad(*item.file)) {
            atHome.push_back(&item);
            continue;
        }
        const QString& country = item.file->findings().place->country;
        auto found = countryIndex.constFind(country);
        if (found == countryIndex.constEnd()) {
            // The size before the push is the position the new entry is about to get.
            found = countryIndex.insert(country, countries.size());
            countries.push_back({country, {}});
        }
        countries[*found].second.push_back(&item);
    }

    std::vector<Trip> result;
    // In milliseconds, as msecsTo() counts; fractions of a day work, so 2.5 days become
    // 216,000,000.
    const qint64 gap = qint64(gapDays * 86400.0 * 1000.0);
    for (const auto& [country, photos] : countries) {
        std::vector<const Dated*> run;
        // Turns the current run into a trip and empties it for the next; an empty run adds
        // nothing.
        const auto close = [&, &country = country] {
            if (run.empty())
                return;
            Trip trip;
            trip.name = QStringLiteral("Holidays \u2013 ") + country + QStringLiteral(", ") +
                        monthSpan(run.front()->date, run.back()->date);
            for (const Dated* item : run)
                trip.ids.push_back(item->file->id);
            trip.abroad = true;
            trip.reason = L::t(QStringLiteral("Photos taken in ") + L::name(country), QStringLiteral("صور التُقطت في ") + L::name(country));
            result.push_back(std::move(trip));
            run.clear();
        };
        for (const Dated* item : photos) {
            // Measured from the previous photo, not from the start of the trip, so a long journey
            // stays whole. With a gap of 3 days, photos at noon on 1, 3 and 6 June stay together
            // and one on 12 June starts a new trip.
            if (!run.empty() && run.back()->date.msecsTo(item->date) > gap)
                close();
            run.push_back(item);
        }
        // No later photo follows to end the last run, so it is closed here.
        close();
    }

    std::vector<std::vector<const Dated*>> months;
    QHash<int, size_t> monthIndex;
    for (const Dated* item : atHome) {
        const QDate day = item->date.date();
        // Year and month as one number: March 2025 is 202503.
        const int key = day.year() * 100 + day.month();
        auto found = monthIndex.constFind(key);
        if (found == monthIndex.constEnd()) {
            found = monthIndex.insert(key, months.size());
            months.emplace_back();
        }
        months[*found].push_back(item);
    }
    for (const auto& month : months) {
        // A single photo does not make a month's folder and is left out of the result.
        if (month.size() < 2)
            continue;
        const QString name = monthName(month.front()->date);
        QStringList towns;
        for (const Dated* item : month)
            if (item->file->findings().place && item->file->findings().place->city)
                towns << *item->file->findings().place->city;
        Trip trip;
        // Without a town the name is just "Photos – March 2025".
        const auto town = mostCommon(towns);
        trip.name = QStringLiteral("Photos \u2013 ") + (town ? *town + QStringLiteral(", ") : QString()) + name;
        for (const Dated* item : month)
            trip.ids.push_back(item->file->id);
        trip.abroad = false;
        trip.reason = L::t(QStringLiteral("Photos from ") + L::name(name), QStringLiteral("صور من ") + L::name(name));
        result.push_back(std::move(trip));
    }
    return result;
}

} // namespace Planner
