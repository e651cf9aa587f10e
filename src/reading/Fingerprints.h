#pragma once

#include "core/DariVado.h"

#include <QString>
#include <QUuid>

class QThreadPool;
#include <functional>
#include <optional>
#include <vector>

// Exact copies are found by the SHA-256 of file contents. Only files that share
// their size with another are looked at, and a cheap quick print (size, first and
// last 64 KiB) weeds out most of those before whole files are read.
namespace Analyzer {

constexpr qint64 quickPrintSpan = 65536;
constexpr qint64 digestChunk = 1048576;

// SHA-256 of the size as decimal text, the first 64 KiB and, for files above
// 128 KiB, the last 64 KiB. None when the file cannot be opened.
std::optional<QString> quickPrint(const QString& path);
// SHA-256 of the whole file as 64 lower-case hex digits. None when the file
// cannot be opened or a read fails midway: a digest of part of a file must
// never stand for the file.
std::optional<QString> sha256(const QString& path);
// Sets sha256 on the candidates (size above 0, not cloud-only) that need it to
// tell copies apart, reading on the given pool and on the calling thread.
// Blocks until done; onEach gets a record's id after its quick print, on any
// of those threads, in no fixed order.
void fingerprintSameSizes(std::vector<DariVado>& files, QThreadPool& pool,
                          const std::function<void(const QUuid&)>& onEach = {});
// How many candidates share their size with at least one other candidate.
int sameSizeCount(const std::vector<DariVado>& files);
// Number of differing bits of two picture hashes (0 to 64).
int distance(quint64 a, quint64 b);

} // namespace Analyzer
