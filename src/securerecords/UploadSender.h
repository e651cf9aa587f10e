#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <utility>

class QAbstractSocket;
class QIODevice;

// Sends one HTTP/1.1 request whose body is a file over a connection of its
// own, blocking the calling (worker) thread until the answer is in. The body
// goes out in large pieces straight from the file, which keeps a gigabyte
// upload close to the speed of the disk and the link; a network manager would
// fetch it from this thread a few kilobytes at a time.
//
// https is verified against the system's certificate authorities (errors are
// never ignored), no proxy is used, and the connection closes after the
// answer. The caller checks the address, method and headers before.
class UploadSender {
public:
    using Header = std::pair<QByteArray, QByteArray>;

    // How long a connection may stay silent.
    struct Limits {
        int quietMs = 30'000;  // connecting, the handshake, each piece of the body or the answer
        int answerMs = 60'000; // from the body's last byte to the answer's head: the service checks what came
    };

    // How the exchange ended.
    struct Outcome {
        enum class Ending {
            answered,  // an HTTP answer came in whole (`status` 0: the bytes were no HTTP answer)
            noAnswer,  // no whole answer came; `error` (a QNetworkReply code) and `reason` say why
            fileFailed // the file could not be read to its end; `reason` says why
        };
        Ending ending = Ending::noAnswer;
        int status = 0;
        int error = 0;
        QString reason;
    };

    UploadSender(QUrl address, QByteArray method, QList<Header> headers);
    UploadSender(QUrl address, QByteArray method, QList<Header> headers, Limits limits);

    // Sends the open file's bytes from its start; its size is the announced length.
    Outcome send(QIODevice& body) const;

private:
    QByteArray head(qint64 length) const;
    Outcome sendBody(QAbstractSocket& socket, QIODevice& body) const;
    Outcome readAnswer(QAbstractSocket& socket, QByteArray& received, int headMs) const;

    QUrl address_;
    QByteArray method_;
    QList<Header> headers_;
    Limits limits_;
};
