#pragma once

#include "storage/StoragePlace.h"
#include "storage/VolumeInfo.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace MacStorage {

// One counted category of this computer's storage: its folders add up to it.
struct Category {
    QString id;
    QString name;
    QStringList roots; // folders whose sizes add up
    int slot = 0;
    bool hatch = false;
    bool guarded = false; // counted only with access to the person's protected folders
};

} // namespace MacStorage

// Where a count of this computer's storage looks: paths and functions, so the
// counting rules run as well on fake sources in tests.
struct MacStorageSources {
    QString home;
    QStringList applications;
    QString startup; // the volume holding the home folder
    std::function<std::optional<VolumeInfo>(const QString& path)> volume;
    std::function<QStringList()> others;
    std::function<bool()> fullDiskAccess;
    std::function<std::optional<qint64>(const QString& path, const QSet<QString>& skipping)> size;
    // The categories to count; empty means MacStorage::categories(home, applications).
    std::vector<MacStorage::Category> categories = {};

    // This computer's own: its home folder, its volumes, the walker, and the
    // category table with the desktop's folders.
    static MacStorageSources live();
};

// How this computer's storage is used, by category, and the other volumes.
// Nothing here fails: what cannot be read becomes an absent size.
namespace MacStorage {

// The eleven categories under `home`, in display order.
std::vector<Category> categories(const QString& home, const QStringList& applications);
// The same ids, names, slots, stripes and guards with this desktop's folders
// (XDG user folders, mail clients, toolchains, the Trash, installed apps).
std::vector<Category> liveCategories(const QString& home);
// This system keeps no privacy database that could deny the program a
// folder, so it always has access; unreadable folders show as such anyway.
bool hasFullDiskAccess();

// This computer by category; none when the startup volume cannot be read.
std::optional<StoragePlace> scan(const MacStorageSources& sources);
// The other volumes; small local ones are broken down into their largest folders.
std::vector<StoragePlace> otherDrives(const MacStorageSources& sources, qint64 smallBelow = 2'000'000'000);

} // namespace MacStorage
