#pragma once

#include "cloud/CloudProvider.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTcpServer;

// The small web server behind a sign-in's redirect address: it takes the
// browser's "/callback" with the authorisation code, checks the sign-in's
// state, serves the page the person sees, and answers that page's "/status"
// polls until the sign-in has ended. It listens on this machine's loopback
// addresses only, lives on the thread that made it, and closes itself: 5 s
// after a sign-in without a code, 20 s after the result was reported, 300 s
// after it started at the latest. Its timers run on the shared clock.
class CodeListener : public QObject {
public:
    // Called once, on the listener's thread, with the code (none when the
    // person declined, the state did not match or the time ran out). Must
    // return quickly.
    using Finish = std::function<void(const std::optional<QString>& code, CodeListener& listener)>;

    static constexpr qint64 longestWaitMs = 300'000;
    static constexpr qint64 afterReportMs = 20'000;
    static constexpr qint64 afterNoCodeMs = 5'000;
    // A connection that has not sent its request line by then is answered
    // with what it sent.
    static constexpr qint64 readWaitMs = 2'000;
    static constexpr qsizetype longestRequest = 16384;
    static constexpr int mostConnections = 32;

    CodeListener(QString state, CloudProvider provider, Finish finish, QObject* parent = nullptr);
    ~CodeListener() override;

    // Opens the sign-in port on 127.0.0.1 and ::1. False when the port is
    // not usable or another program holds it.
    bool start();
    bool isListening() const { return !servers_.empty(); }
    // Stops listening now; connections being answered finish.
    void close();
    // The sign-in's result, for the page's polls; from any thread.
    void report(bool ok, const QString& words);
    // Runs once when the listener has closed.
    std::function<void()> onClosed;

    // Connections from anywhere but this machine are closed unanswered.
    static bool isLoopbackPeer(const QHostAddress& address);
    // One HTTP/1.1 answer that closes its connection.
    static QByteArray response(const QByteArray& status, const QByteArray& type, const QByteArray& body);

private:
    struct Connection;
    void accept(QTcpServer& server);
    void take(QTcpSocket* socket, const std::shared_ptr<Connection>& connection);
    void answer(QTcpSocket* socket, const std::shared_ptr<Connection>& connection);
    QByteArray answerTo(const QByteArray& request);
    QByteArray statusBody() const;
    void end(const std::optional<QString>& code);
    void closeLater(qint64 ms);

    QString state_;
    CloudProvider provider_;
    Finish finish_;
    std::vector<std::unique_ptr<QTcpServer>> servers_;
    bool finished_ = false;
    bool closedOnce_ = false;
    std::optional<std::pair<bool, QString>> outcome_;
    std::deque<QPointer<QTcpSocket>> open_;
};
