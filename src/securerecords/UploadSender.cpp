#include "securerecords/UploadSender.h"

#include "securerecords/VaultAPI.h"

#include <QDeadlineTimer>
#include <QIODevice>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>
#include <memory>
#include <optional>

namespace {

// Read from the file and handed to the socket at once; at most one more
// piece waits in the socket while the kernel takes the last.
constexpr qint64 pieceBytes = 1 << 20;

using Outcome = UploadSender::Outcome;

Outcome noAnswer(int error, QString reason)
{
    return {Outcome::Ending::noAnswer, 0, error, std::move(reason)};
}

Outcome answered(int status)
{
    return {Outcome::Ending::answered, status, 0, {}};
}

// The socket's failure in the words of the network manager's errors, so an
// upload's failure reads like every other transfer's.
Outcome socketFailure(const QAbstractSocket& socket)
{
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return noAnswer(QNetworkReply::ConnectionRefusedError, socket.errorString());
    case QAbstractSocket::RemoteHostClosedError:
        return noAnswer(QNetworkReply::RemoteHostClosedError, socket.errorString());
    case QAbstractSocket::HostNotFoundError:
        return noAnswer(QNetworkReply::HostNotFoundError, socket.errorString());
    case QAbstractSocket::SocketTimeoutError:
        return noAnswer(QNetworkReply::TimeoutError, socket.errorString());
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return noAnswer(QNetworkReply::SslHandshakeFailedError, socket.errorString());
    default:
        return noAnswer(QNetworkReply::UnknownNetworkError, socket.errorString());
    }
}

Outcome timedOut()
{
    return noAnswer(QNetworkReply::TimeoutError, QStringLiteral("the connection stayed silent too long"));
}

// What the bytes received so far make of the answer.
struct AnswerSoFar {
    enum class State {
        incomplete, // more is to come
        whole,      // a final answer, its body complete
        untilClose, // a final answer whose body ends when the connection closes
        notHttp,    // the bytes are no HTTP answer
    };
    State state = State::incomplete;
    int status = 0;
    bool headSeen = false; // a final answer's head is in
};

// Where a chunked body starting at `at` ends; -1 while incomplete, -2 when malformed.
qsizetype chunkedEnd(const QByteArray& bytes, qsizetype at)
{
    for (;;) {
        const qsizetype lineEnd = bytes.indexOf("\r\n", at);
        if (lineEnd < 0)
            return -1;
        QByteArray sizeText = bytes.mid(at, lineEnd - at);
        if (const qsizetype extension = sizeText.indexOf(';'); extension >= 0)
            sizeText.truncate(extension);
        sizeText = sizeText.trimmed();
        bool ok = false;
        const qint64 size = sizeText.toLongLong(&ok, 16);
        if (!ok || size < 0 || size > VaultAPI::largestAnswer)
            return -2;
        at = lineEnd + 2;
        if (size == 0) {
            // Trailer lines up to an empty one.
            for (;;) {
                const qsizetype end = bytes.indexOf("\r\n", at);
                if (end < 0)
                    return -1;
                if (end == at)
                    return end + 2;
                at = end + 2;
            }
        }
        if (bytes.size() < at + size + 2)
            return -1;
        at += size + 2;
    }
}

AnswerSoFar readSoFar(const QByteArray& bytes, bool headRequest)
{
    static const QRegularExpression statusLine(QStringLiteral("^HTTP/\\d\\.\\d (\\d{3})(?: .*)?$"));
    AnswerSoFar so;
    qsizetype at = 0;
    // Interim answers (100 Continue) come before the final one.
    for (;;) {
        const qsizetype headEnd = bytes.indexOf("\r\n\r\n", at);
        if (headEnd < 0) {
            const QByteArray start = bytes.mid(at, 5);
            if (!QByteArrayLiteral("HTTP/").startsWith(start))
                so.state = AnswerSoFar::State::notHttp;
            return so;
        }
        const QList<QByteArray> lines = bytes.mid(at, headEnd - at).split('\n');
        const auto match = statusLine.match(QString::fromLatin1(lines.first().trimmed()));
        if (!match.hasMatch()) {
            so.state = AnswerSoFar::State::notHttp;
            return so;
        }
        const int status = match.captured(1).toInt();
        at = headEnd + 4;
        if (status >= 100 && status < 200 && status != 101)
            continue;
        so.status = status;
        so.headSeen = true;
        std::optional<qint64> length;
        bool chunked = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                const qint64 announced = value.toLongLong(&ok);
                if (ok && announced >= 0)
                    length = announced;
            } else if (name == "transfer-encoding") {
                chunked = value.toLower().contains("chunked");
            }
        }
        const bool bodyless = headRequest || status == 204 || status == 304 || status < 200;
        if (bodyless) {
            so.state = AnswerSoFar::State::whole;
        } else if (chunked) {
            const qsizetype end = chunkedEnd(bytes, at);
            so.state = end == -2 ? AnswerSoFar::State::notHttp
                : end >= 0       ? AnswerSoFar::State::whole
                                 : AnswerSoFar::State::incomplete;
        } else if (length) {
            so.state = bytes.size() - at >= *length ? AnswerSoFar::State::whole : AnswerSoFar::State::incomplete;
        } else {
            so.state = AnswerSoFar::State::untilClose;
        }
        return so;
    }
}

} // namespace

UploadSender::UploadSender(QUrl address, QByteArray method, QList<Header> headers)
    : UploadSender(std::move(address), std::move(method), std::move(headers), Limits {})
{
}

UploadSender::UploadSender(QUrl address, QByteArray method, QList<Header> headers, Limits limits)
    : address_(std::move(address))
    , method_(std::move(method))
    , headers_(std::move(headers))
    , limits_(limits)
{
}

QByteArray UploadSender::head(qint64 length) const
{
    QByteArray target = address_.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (address_.hasQuery())
        target += '?' + address_.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = address_.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (address_.port() != -1)
        host += ':' + QByteArray::number(address_.port());

    QByteArray out = method_ + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    // The framing is this sender's own: a ticket's word on it could send the
    // body to another host or make the server read it differently.
    static const QList<QByteArray> framing {"host", "content-length", "transfer-encoding", "connection"};
    for (const auto& [name, value] : headers_) {
        if (!framing.contains(name.toLower()))
            out += name + ": " + value + "\r\n";
    }
    out += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
    return out;
}

UploadSender::Outcome UploadSender::send(QIODevice& body) const
{
    const bool secure = address_.scheme() == QLatin1String("https");
    const std::unique_ptr<QTcpSocket> socket = secure ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    // Straight to the address the service named: a proxy would see the file.
    socket->setProxy(QNetworkProxy::NoProxy);
    const quint16 port = quint16(address_.port(secure ? 443 : 80));
    if (secure) {
        // The default configuration trusts the system's authorities and
        // checks the name; a failed check ends the handshake.
        auto* tls = static_cast<QSslSocket*>(socket.get());
        tls->connectToHostEncrypted(address_.host(), port);
        if (!tls->waitForEncrypted(limits_.quietMs))
            return socketFailure(*socket);
    } else {
        socket->connectToHost(address_.host(), port);
        if (!socket->waitForConnected(limits_.quietMs))
            return socketFailure(*socket);
    }
    socket->write(head(body.size()));
    return sendBody(*socket, body);
}

UploadSender::Outcome UploadSender::sendBody(QAbstractSocket& socket, QIODevice& body) const
{
    const bool headRequest = method_ == "HEAD";
    const qint64 length = body.size();
    qint64 sent = 0;
    QByteArray received;
    // A server may answer before the body is in (a refusal) and stop reading:
    // its answer is then what counts.
    const auto answeredEarly = [&] {
        if (socket.bytesAvailable() > 0)
            received += socket.readAll();
        return !received.isEmpty()
            && (readSoFar(received, headRequest).headSeen || received.size() > VaultAPI::largestAnswer);
    };
    // Waits until the socket hands some bytes on; false when it must stop.
    std::optional<Outcome> stopped;
    const auto written = [&] {
        const QDeadlineTimer quiet(limits_.quietMs);
        for (;;) {
            // In short turns, so an answer to a server that stopped reading is seen.
            if (socket.waitForBytesWritten(int(std::min<qint64>(quiet.remainingTime(), 100))))
                return true;
            if (socket.state() != QAbstractSocket::ConnectedState || answeredEarly())
                return false;
            if (quiet.hasExpired()) {
                stopped = timedOut();
                return false;
            }
        }
    };
    bool sending = true;
    while (sending && sent < length && !answeredEarly()) {
        const QByteArray piece = body.read(std::min(pieceBytes, length - sent));
        if (piece.isEmpty()) {
            const QString why = body.atEnd() ? QStringLiteral("the file ended before its size") : body.errorString();
            return {Outcome::Ending::fileFailed, 0, 0, why};
        }
        socket.write(piece);
        sent += piece.size();
        while (sending && socket.bytesToWrite() > pieceBytes)
            sending = written();
    }
    while (sending && socket.bytesToWrite() > 0 && !answeredEarly())
        sending = written();
    if (stopped)
        return *stopped;
    // The server may have said why it closed before it did.
    Outcome outcome = readAnswer(socket, received, sending ? limits_.answerMs : 0);
    // An answer to part of the file is no success, whatever its status.
    if (outcome.ending == Outcome::Ending::answered && outcome.status == 200 && (sent < length || socket.bytesToWrite() > 0))
        outcome.status = 0;
    return outcome;
}

UploadSender::Outcome UploadSender::readAnswer(QAbstractSocket& socket, QByteArray& received, int headMs) const
{
    const bool headRequest = method_ == "HEAD";
    const QDeadlineTimer headDeadline(headMs);
    for (;;) {
        if (socket.bytesAvailable() > 0)
            received += socket.readAll();
        if (received.size() > VaultAPI::largestAnswer)
            return noAnswer(QNetworkReply::OperationCanceledError, QStringLiteral("the answer was too large"));
        const AnswerSoFar so = readSoFar(received, headRequest);
        if (so.state == AnswerSoFar::State::whole)
            return answered(so.status);
        if (so.state == AnswerSoFar::State::notHttp)
            return answered(0);
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0) {
            if (so.state == AnswerSoFar::State::untilClose)
                return answered(so.status);
            if (so.headSeen)
                return noAnswer(QNetworkReply::RemoteHostClosedError, QStringLiteral("the answer was cut short"));
            return socketFailure(socket);
        }
        const int wait = so.headSeen ? limits_.quietMs : int(headDeadline.remainingTime());
        if (!socket.waitForReadyRead(wait) && socket.state() == QAbstractSocket::ConnectedState)
            return timedOut();
    }
}
