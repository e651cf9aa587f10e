#pragma once

#include "core/DariVado.h"
#include "core/Outcome.h"
#include "core/SupportFolder.h"

#include <QHash>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

// Names the place of a photo's GPS point (city, country, country code). Answers
// come from a cache of one place per cell of 0.1 by 0.1 degrees, kept in
// places.json in the support folder; a cell not yet known is looked up offline
// in the world city table (the city that holds the cell's centre).
class PlaceNamer {
public:
    using LookUp = std::function<std::optional<DariVado::Place>(double latitude, double longitude)>;

    // A namer over the places.json of the support folder, with the given
    // lookup (the city table when empty).
    explicit PlaceNamer(SupportFolder support, LookUp lookUp = {});

    // The switch "namePlaces": on when never set or not a Boolean.
    static bool isEnabled();
    static void setEnabled(bool on);
    static QString enabledKey() { return QStringLiteral("namePlaces"); }
    // "%.1f,%.1f" of the point, with a dot whatever the locale.
    static QString key(double latitude, double longitude);
    // The city of the offline table that most plausibly holds the point; none without a country.
    static std::optional<DariVado::Place> tableLookUp(double latitude, double longitude);

    // The place of the point, from the cache or a lookup (only while the switch
    // is on); none when nothing is known. A found place is cached and written
    // out; a failed write is logged, and the place is written with the next one.
    std::optional<DariVado::Place> place(double latitude, double longitude);
    // Puts a place into the cache for the point's cell without writing the file.
    void remember(const DariVado::Place& place, double latitude, double longitude);

    // Replaces the lookup, so the naming logic can run without the city table.
    void setLookUp(LookUp lookUp);

private:
    Outcome write(const QHash<QString, DariVado::Place>& places) const;
    // The stored places are read on first use, on the worker that asks, not
    // when the run is made on the window's thread. Called with mutex_ held.
    void loadOnce();

    const SupportFolder support_;
    std::mutex mutex_;
    std::mutex writeMutex_;
    LookUp lookUp_;
    QHash<QString, DariVado::Place> cache_;
    bool loaded_ = false;
};
