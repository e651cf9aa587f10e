#pragma once

#include <QByteArray>
#include <optional>

// Raw DEFLATE streams (no zlib or gzip wrapper), as synced documents pack
// their bodies. Thread-safe.
namespace RawDeflate {

// The compressed bytes when they fit in `room` bytes; none otherwise.
std::optional<QByteArray> compress(const QByteArray& data, qsizetype room);
// Inflates at most `limit` bytes and stops there, so a small stream that
// claims to hold gigabytes never grows past it; none for a damaged stream.
std::optional<QByteArray> expand(const QByteArray& stream, qsizetype limit);

} // namespace RawDeflate
