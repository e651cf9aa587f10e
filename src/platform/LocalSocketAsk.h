#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

// One question over a Unix-domain stream socket to a program of this user:
// connect, make sure who listens, write one line, read one line back. It
// blocks (up to the time-out for each read and write), so it never runs on
// the window's thread.
namespace LocalSocketAsk {

// The listening process as the kernel reports it (SO_PEERCRED).
struct Peer {
    qint64 pid = 0;
    uint uid = 0;
};

// The longest path a socket address holds, without its terminating zero.
inline constexpr int maxPathBytes = 103;
// A reply line is cut at this many bytes.
inline constexpr int maxReplyBytes = 1000000;
// The compact JSON text given instead of a reply when the peer is not trusted.
inline const QByteArray notTrustedReply = QByteArrayLiteral(R"({"ok":false,"error":"notBar"})");

// Sends `request` and a line feed and gives the reply line without it. None
// when the path is too long, nothing listens, the request is not written
// whole, or nothing comes back before the stream ends or times out. A peer
// run by another user, or one `trusted` refuses, hears nothing and gives
// notTrustedReply.
std::optional<QByteArray> ask(const QByteArray& request, const QString& path, const std::function<bool(const Peer&)>& trusted,
    int timeoutMs = 25000);

} // namespace LocalSocketAsk
