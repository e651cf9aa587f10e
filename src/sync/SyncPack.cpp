/*
 * Packs bytes behind a five-byte header, four for the unpacked length and one telling whether the
 * payload is compressed, and checks both on the way back. Also derives the fixed id of a
 * document's record.
 */
#include "sync/SyncPack.h"

#include "platform/Crypto.h"
#include "platform/RawDeflate.h"
#include "sync/SyncError.h"

namespace SyncPack {

QByteArray pack(const QByteArray& data)
{
    const qint64 n = data.size();
    if (n > qint64(0xFFFFFFFF))
        throw SyncError::tooBig({}, n);
    QByteArray out;
    out.reserve(5 + data.size());
    // Highest byte first: a length of 300 is written 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((quint64(n) >> shift) & 0xFF));
    if (n == 0) {
        out.append('\0');
        return out;
    }
    const std::optional<QByteArray> compressed = RawDeflate::compress(data, data.size() + 64);
    // Compression is kept only when it saves space, so packing adds at most the five header bytes.
    if (compressed && !compressed->isEmpty() && compressed->size() < data.size()) {
        out.append('\1');
        out.append(*compressed);
    } else {
        out.append('\0');
        out.append(data);
    }
    return out;
}

QByteArray unpack(const QByteArray& packed)
{
    if (packed.size() < 5)
        throw SyncError::damaged();
    quint32 n = 0;
    for (int i = 0; i < 4; ++i)
        n = (n << 8) | quint8(packed[i]);
    // Checked before expanding, because the stated length sets how much output is asked for.
    if (n > quint32(unpackedLimit))
        throw SyncError::damaged();
    const QByteArray payload = packed.mid(5);
    if (packed[4] != '\0') {
        if (n == 0)
            return {};
        const std::optional<QByteArray> data = RawDeflate::expand(payload, qsizetype(n));
        if (!data || data->size() != qsizetype(n))
            throw SyncError::damaged();
        return *data;
    }
    if (payload.size() != qsizetype(n))
        throw SyncError::damaged();
    return payload;
}

} // namespace SyncPack

namespace SyncID {

QUuid document(const QString& space, const QString& doc)
{
    // The same space and document give the same id on every computer, so all of them address one
    // record.
    QByteArray b = Crypto::sha256((QStringLiteral("sync:") + space + QLatin1Char(':') + doc).toUtf8()).left(16);
    // Sets the version 4 and variant bits of a standard UUID: AB becomes 4B here, and FF becomes
    // BF below.
    b[6] = char((quint8(b[6]) & 0x0F) | 0x40);
    b[8] = char((quint8(b[8]) & 0x3F) | 0x80);
    return QUuid::fromRfc4122(b);
}

} // namespace SyncID
