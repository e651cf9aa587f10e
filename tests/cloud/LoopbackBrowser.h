#pragma once

#include "common/TestSupport.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

// The test's stand-in for a browser: plain HTTP over a real socket, while
// the event loop of this thread keeps turning (the listener lives here).
namespace LoopbackBrowser {

struct Page {
    QByteArray head; // status line and headers
    QByteArray body;
    bool closedUnanswered = false;

    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& line : head.split('\n'))
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        return {};
    }
};

// Sends `bytes` and reads until the other side closes.
inline Page send(quint16 port, const QByteArray& bytes, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost))
{
    QTcpSocket socket;
    QByteArray got;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { got += socket.readAll(); });
    socket.connectToHost(address, port);
    socket.write(bytes);
    TestSupport::waitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 10000);
    got += socket.readAll();
    Page page;
    const qsizetype split = got.indexOf("\r\n\r\n");
    page.closedUnanswered = got.isEmpty();
    page.head = split < 0 ? got : got.left(split);
    page.body = split < 0 ? QByteArray() : got.mid(split + 4);
    return page;
}

inline Page get(quint16 port, const QByteArray& target)
{
    return send(port, "GET " + target + " HTTP/1.1\r\nHost: localhost\r\nAccept: */*\r\n\r\n");
}

// A port nobody listens on, on either loopback address, at the moment.
inline quint16 freePort()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        QTcpServer v4;
        if (!v4.listen(QHostAddress::LocalHost, 0))
            continue;
        const quint16 port = v4.serverPort();
        QTcpServer v6;
        if (v6.listen(QHostAddress::LocalHostIPv6, port) || v6.serverError() != QAbstractSocket::AddressInUseError)
            return port;
    }
    return 0;
}

// Whether anything takes connections on the port of 127.0.0.1.
inline bool answers(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    TestSupport::waitFor([&] { return socket.state() == QAbstractSocket::ConnectedState || socket.state() == QAbstractSocket::UnconnectedState; },
                         5000);
    return socket.state() == QAbstractSocket::ConnectedState;
}

} // namespace LoopbackBrowser
