/*
 * Compresses and expands bare deflate data, without zlib header or check sum, in one call over a
 * buffer the caller sizes. Both directions refuse sizes beyond zlib's uInt counters.
 */
#include "platform/RawDeflate.h"

#include <limits>
#include <zlib.h>

namespace RawDeflate {

std::optional<QByteArray> compress(const QByteArray& data, qsizetype room)
{
    if (room <= 0 || data.size() > qsizetype(std::numeric_limits<uInt>::max()) || room > qsizetype(std::numeric_limits<uInt>::max()))
        return std::nullopt;
    // Negative window bits select the raw format; expand() must use the same.
    z_stream stream {};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    QByteArray out(room, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(room);
    const int result = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(room - stream.avail_out);
    deflateEnd(&stream);
    // Anything but the end of the stream means the result did not fit in room, and a cut stream
    // would be useless.
    if (result != Z_STREAM_END)
        return std::nullopt;
    out.truncate(written);
    return out;
}

std::optional<QByteArray> expand(const QByteArray& input, qsizetype limit)
{
    if (limit < 0 || input.size() > qsizetype(std::numeric_limits<uInt>::max()) || limit > qsizetype(std::numeric_limits<uInt>::max()))
        return std::nullopt;
    z_stream stream {};
    if (inflateInit2(&stream, -15) != Z_OK)
        return std::nullopt;
    QByteArray out(limit, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream.avail_in = uInt(input.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(limit);
    const int result = inflate(&stream, Z_SYNC_FLUSH);
    const qsizetype written = qsizetype(limit - stream.avail_out);
    inflateEnd(&stream);
    // Unlike compress(), a partial result is accepted: output that reaches limit, or input that
    // stops early, yields the bytes decoded so far. Corrupt data gives none.
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
        return std::nullopt;
    out.truncate(written);
    return out;
}

} // namespace RawDeflate
