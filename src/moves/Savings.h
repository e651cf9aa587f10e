#pragma once

#include "moves/Batch.h"

#include <QString>
#include <QtGlobal>
#include <vector>

// What tidying has saved the user: time, counted from the moves and new names
// still in effect in the journal, and space, the running total of bytes freed
// from the Trash. Also the program's one wording of a saved time and of a byte
// count. Runs on the caller's thread.
namespace Savings {

inline constexpr double secondsPerFile = 8.0;
inline constexpr double secondsPerRename = 12.0;

struct Totals {
    int files = 0;   // moves still done
    int renamed = 0; // of those, the ones that changed the file's name
    qint64 bytesFreed = 0;

    double seconds() const { return renamed * secondsPerRename + files * secondsPerFile; }
};

// Over the given batches (a journal's all()).
Totals totals(const std::vector<Batch>& batches);
double seconds(const Batch& batch);

// The stored total ("bytesFreed" in the program's defaults).
qint64 bytesFreed();
void setBytesFreed(qint64 bytes);
// Adds a positive count to the total; zero or less leaves it as it is.
void freed(qint64 bytes);

// "under a minute", "about 12 min", "2 h", "1 h 30 min".
QString time(double seconds);
// Decimal units: "0 bytes", "912 KB", "1.2 MB", "3.45 GB".
QString bytes(qint64 count);

} // namespace Savings
