#pragma once

#include <QDateTime>

// A moment as the record format stores it: seconds (with fraction) since
// 2001-01-01 00:00:00 UTC, kept as the stored number so a record read and
// written again keeps every digit.
struct VaultTime {
    double seconds = 0;

    static VaultTime fromDateTime(const QDateTime& moment);
    static VaultTime now();
    QDateTime toDateTime() const;

    bool operator==(const VaultTime&) const = default;
};
