#pragma once

#include "storage/StoragePlace.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// The last count of this computer's storage, kept in "storage.json" in the
// support folder and reused while it is fresh: counting takes long.
struct StorageCache {
    QDateTime updated; // when the count began
    std::optional<StoragePlace> mac; // absent when the startup volume could not be read
    std::vector<StoragePlace> others;
    // Whether the count could read the person's protected folders; a count
    // without leaves them unread, which a later one with the access fills in.
    bool access = false;

    static constexpr qint64 maxAge = 14400; // seconds: four hours

    // Not earlier than `updated`, and less than four hours after it.
    bool isFresh(const QDateTime& now) const;

    // None when the file is missing, unreadable or not a whole, well-formed count.
    static std::optional<StorageCache> load(const QString& path);
    // Writes the file whole or not at all, making its folder when needed.
    // False when it could not be written; the count then lives on in memory.
    bool save(const QString& path) const;

    // "2026-01-31T09:05:00Z": UTC, whole seconds. The reader takes exactly
    // that form and nothing else.
    static QString dateText(const QDateTime& date);
    static std::optional<QDateTime> dateFrom(const QString& text);

    bool operator==(const StorageCache&) const = default;
};
