#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

// The compact byte form a document body travels in: 4 bytes of unpacked
// length (big-endian), a flag (1: raw DEFLATE follows; 0: the data itself),
// then the bytes. Pure; any thread.
namespace SyncPack {

inline constexpr qsizetype limit = 49152;          // the largest packed body sent
inline constexpr qsizetype unpackedLimit = 4194304; // the largest length unpacked

// Throws SyncError::tooBig (document name left empty) for 2^32 bytes or
// more, whose length the 4 bytes cannot hold.
QByteArray pack(const QByteArray& data);
// Throws SyncError::damaged for anything that is not a whole packed body.
QByteArray unpack(const QByteArray& packed);

} // namespace SyncPack

namespace SyncID {
// The fixed record id of a document: a version-4 UUID made of the SHA-256 of
// "sync:<space>:<doc>", the same on every computer.
QUuid document(const QString& space, const QString& doc);
} // namespace SyncID
