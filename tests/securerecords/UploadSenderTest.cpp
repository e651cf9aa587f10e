/*
 * Uploads real files through UploadSender to a scripted loopback server and checks how the attempt
 * ended, which status or network error came out and which bytes arrived. RawServer parses just
 * enough of the request to tell when the head and the announced body are in, and after each read
 * it hands that state to a reaction, which decides when to answer, stall or hang up. sendFile does
 * the sending inside offThread, because the server's sockets belong to the test's own thread and
 * need its events while the sender waits. One test goes through VaultAPI::upload instead, since
 * the refusal it checks comes before a sender has connected.
 */
#include "common/FakeMakerService.h"
#include "common/TestSupport.h"
#include "securerecords/UploadSender.h"
#include "securerecords/VaultAPI.h"
#include "securerecords/VaultTesting.h"

#include <QFile>
#include <QHash>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using nlohmann::json;
using VaultTesting::offThread;
using Ending = UploadSender::Outcome::Ending;

namespace {

// What a connection to RawServer has received.
struct Seen {
    // Grows until the blank line has arrived, then is cut right after it, so it never keeps body
    // bytes.
    QByteArray head;
    // Stays 0 when the request announces no length, which makes bodyIn() true as soon as the head
    // is complete.
    qint64 length = 0; // the announced body length
    qint64 bodyBytes = 0;
    bool headIn = false;
    bool answered = false;
    bool bodyIn() const { return headIn && bodyBytes >= length; }
};

// A loopback server that hands what each connection received to `react`,
// which may answer, stay silent or drop the connection at any point. Without
// `reads` it stops reading after the first 64 KiB: a server that stalls.
class RawServer {
public:
    using React = std::function<void(QTcpSocket&, Seen&)>;

    // The server is passed in so that a QSslServer can take the place of the plain one. Port 0
    // lets the system pick a free port, which url() reads back.
    explicit RawServer(React react, bool reads = true, std::unique_ptr<QTcpServer> server = std::make_unique<QTcpServer>())
        : server_(std::move(server))
        , react_(std::move(react))
    {
        server_->listen(QHostAddress::LocalHost, 0);
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this, reads] {
            // One signal may stand for several queued connections, so the queue is drained each
            // time.
            while (QTcpSocket* socket = server_->nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                if (!reads) {
                    // No readyRead handler is attached here. Once Qt holds 64 KiB it leaves
                    // further bytes in the kernel, whose buffers fill up, and the sender's writes
                    // stop making progress while the connection stays open.
                    socket->setReadBufferSize(64 * 1024);
                    continue;
                }
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { take(*socket); });
            }
        });
    }

    QString url(const QString& scheme = QStringLiteral("http")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2/up").arg(scheme).arg(server_->serverPort());
    }
    // Counts accepted connections, so a test can tell a retry (2) from a single attempt (1) or
    // none (0).
    int connections = 0;
    // A copy of the latest state, still readable after the socket is gone. It is taken before the
    // reaction runs, so an `answered` set by that same call is not in it.
    Seen last;

private:
    // Runs on each readyRead: collects the head first, counts everything after it as body, then
    // lets the reaction decide.
    void take(QTcpSocket& socket)
    {
        Seen& seen = seen_[&socket];
        QByteArray bytes = socket.readAll();
        if (!seen.headIn) {
            seen.head += bytes;
            const qsizetype end = seen.head.indexOf("\r\n\r\n");
            // The blank line can be split across two reads. The bytes are already added to the
            // head, so the next call searches the whole of it again.
            if (end < 0)
                return;
            // The body's first bytes often arrive with the head. They must be copied out before
            // the truncation on the next line drops them.
            bytes = seen.head.mid(end + 4);
            seen.head.truncate(end + 4);
            seen.headIn = true;
            for (const QByteArray& line : seen.head.split('\n')) {
                // 15 is the length of "content-length:". Splitting at the line feed leaves a
                // carriage return at the end of the value, which trimmed() removes before the
                // conversion.
                if (line.toLower().startsWith("content-length:"))
                    seen.length = line.mid(15).trimmed().toLongLong();
            }
        }
        seen.bodyBytes += bytes.size();
        last = seen;
        react_(socket, seen);
    }

    std::unique_ptr<QTcpServer> server_;
    React react_;
    QHash<QTcpSocket*, Seen> seen_;
};

// With `stopReading` the connection stays open after an early answer. Closing while body bytes are
// still unread can reset the connection and destroy the answer before the sender has read it.
enum class Then { close, stopReading };

// Writes `answer` once, when `when` holds, then closes or reads no more.
RawServer::React answerWhen(bool (*when)(const Seen&), QByteArray answer, Then then = Then::close)
{
    // The reaction runs again for every later read, so `answered` is what keeps the answer from
    // being written twice. It lives in Seen and therefore counts per connection.
    return [when, answer, then](QTcpSocket& socket, Seen& seen) {
        if (seen.answered || !when(seen))
            return;
        seen.answered = true;
        socket.write(answer);
        if (then == Then::close) {
            // Lets the answer just written go out before closing, where abort() would discard it.
            socket.disconnectFromHost();
            return;
        }
        // Without the handler and with a one-byte buffer the rest of the body stays unread. The
        // sender can't finish writing, so it has to notice the answer while the upload is still
        // under way.
        QObject::disconnect(&socket, &QTcpSocket::readyRead, nullptr, nullptr);
        socket.setReadBufferSize(1);
    };
}

bool headIn(const Seen& seen) { return seen.headIn; }
bool bodyIn(const Seen& seen) { return seen.bodyIn(); }

// The file is opened inside the lambda, so the QFile belongs to the thread that sends it. A file
// that won't open comes back as fileFailed with its reason, which shows up as a wrong ending in
// the caller's check.
UploadSender::Outcome sendFile(const QString& url, const QString& file, UploadSender::Limits limits = {},
                               QList<UploadSender::Header> headers = {})
{
    return offThread([&] {
        QFile body(file);
        if (!body.open(QIODevice::ReadOnly))
            return UploadSender::Outcome {Ending::fileFailed, 0, 0, body.errorString()};
        return UploadSender(QUrl(url), "PUT", headers, limits).send(body);
    });
}

} // namespace

TEST(UploadSender, AnswersFailuresAndSilencesEndTheUploadAsTheyShould)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("blob"));
    // Larger than what the kernel buffers between two loopback sockets.
    ASSERT_TRUE(TestSupport::writeFile(file, QByteArray(24 << 20, 'x')));
    // The patient limits keep the timers out of the cases that should end by an answer or a closed
    // connection. The hasty ones make the two silent cases end soon.
    const UploadSender::Limits patient {5000, 5000};
    const UploadSender::Limits hasty {300, 300};

    struct Case {
        const char* name;
        RawServer::React react;
        bool reads;
        UploadSender::Limits limits;
        Ending ending;
        // An answered case may expect 0: a 200 sent before the body is in, or bytes that aren't
        // HTTP. Neither may come out as 200, or a caller would take a partial upload for a
        // finished one. An early 413 keeps its number.
        int statusOrError; // the status when answered, else the QNetworkReply error
    };
    const std::vector<Case> cases {
        {"503 after the body", answerWhen(bodyIn, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\n\r\nbusy"), true,
         patient, Ending::answered, 503},
        {"413 before the body is in", answerWhen(headIn, "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\n\r\n", Then::stopReading),
         true, patient, Ending::answered, 413},
        {"200 before the body is in", answerWhen(headIn, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", Then::stopReading), true, patient,
         Ending::answered, 0},
        {"interim answer, then a chunked one on an open connection",
         [](QTcpSocket& socket, Seen& seen) {
             // `answered` guards only the interim 100, which the sender must skip. The connection
             // stays open after the final answer, so its end has to be found from the zero-length
             // chunk and not from a close.
             if (seen.headIn && !seen.answered) {
                 seen.answered = true;
                 socket.write("HTTP/1.1 100 Continue\r\n\r\n");
             }
             if (seen.bodyIn())
                 socket.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
         },
         true, patient, Ending::answered, 200},
        {"no HTTP answer", answerWhen(bodyIn, "hello\r\n\r\n"), true, patient, Ending::answered, 0},
        {"closed mid-upload", [](QTcpSocket& socket, Seen& seen) { if (seen.bodyBytes > (1 << 20)) socket.abort(); }, true,
         patient, Ending::noAnswer, QNetworkReply::RemoteHostClosedError},
        {"answer cut short", answerWhen(bodyIn, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf"), true, patient,
         Ending::noAnswer, QNetworkReply::RemoteHostClosedError},
        {"answer past 16 MB", answerWhen(bodyIn, "HTTP/1.1 200 OK\r\nContent-Length: 17000000\r\n\r\n" + QByteArray(17'000'000, 'a')),
         true, patient, Ending::noAnswer, QNetworkReply::OperationCanceledError},
        {"silent after the body", [](QTcpSocket&, Seen&) {}, true, hasty, Ending::noAnswer, QNetworkReply::TimeoutError},
        {"stops reading mid-body", [](QTcpSocket&, Seen&) {}, false, hasty, Ending::noAnswer, QNetworkReply::TimeoutError},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A new server for each case starts the connection count at 0.
        RawServer server(each.react, each.reads);
        const UploadSender::Outcome outcome = sendFile(server.url(), file, each.limits);
        EXPECT_EQ(outcome.ending, each.ending) << outcome.reason.toStdString();
        // Which number is compared depends on the expected ending. When the actual ending differs,
        // the check above has already failed and given the reason.
        EXPECT_EQ(each.ending == Ending::answered ? outcome.status : outcome.error, each.statusOrError)
            << outcome.reason.toStdString();
        // Holds for the failed cases as well: a cut or silent connection is not tried again.
        EXPECT_EQ(server.connections, 1);
    }
}

TEST(UploadSender, SendsTheTicketsRequestAndKeepsTheFramingItsOwn)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("blob"));
    ASSERT_TRUE(TestSupport::writeFile(file, QByteArray(3 << 20, 'y')));
    // This answer has neither a length nor chunks, so only the closing of the connection ends it,
    // and that has to count as a complete answer.
    RawServer server(answerWhen(bodyIn, "HTTP/1.1 200 OK\r\n\r\n"));
    // The query holds an encoded slash, which must reach the server as written, since a signature
    // would not survive being decoded. The caller's Content-Length and Host are there to be
    // dropped, while x-amz-acl has to pass.
    const auto outcome = sendFile(server.url() + QStringLiteral("?sig=a%2Fb"), file, {},
                                  {{"x-amz-acl", "private"}, {"Content-Length", "5"}, {"Host", "elsewhere.example"}});
    EXPECT_EQ(outcome.ending, Ending::answered);
    EXPECT_EQ(outcome.status, 200);
    const QByteArray head = server.last.head;
    EXPECT_TRUE(head.startsWith("PUT /up?sig=a%2Fb HTTP/1.1\r\n")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nx-amz-acl: private\r\n"));
    EXPECT_TRUE(head.contains("\r\nHost: 127.0.0.1:")) << head.toStdString();
    EXPECT_FALSE(head.contains("elsewhere")) << head.toStdString();
    EXPECT_EQ(head.count("Content-Length"), 1);
    // The length comes from the file, 3 << 20 = 3145728 bytes, and not from the caller's "5".
    EXPECT_EQ(server.last.length, 3 << 20);
    EXPECT_EQ(server.last.bodyBytes, 3 << 20);
}

TEST(UploadSender, ALocalNameOverPlainHttpIsRefusedWithoutConnecting)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("blob"));
    ASSERT_TRUE(TestSupport::writeFile(file, "locked"));
    RawServer server(answerWhen(bodyIn, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
    // Nothing is sent to this base address. The upload goes by the ticket's own url, which is what
    // is refused here.
    const VaultAPI api(QUrl(QStringLiteral("http://127.0.0.1:1")), QStringLiteral("tresk"));
    QString named = server.url();
    named.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    EXPECT_EQ(offThread([&] { return api.upload(file, {{"url", named.toStdString()}}); }).error(),
              VaultError::server(0, QStringLiteral("Bad answer.")));
    // The server would have answered 200, so a count of 0 shows that the refusal came before any
    // connection.
    EXPECT_EQ(server.connections, 0);
}

// https on the loopback address, with a certificate made for 127.0.0.1 that no
// system authority signed.
TEST(UploadSender, HttpsIsVerifiedAgainstTheTrustedAuthorities)
{
    QFile certFile(TestSupport::fixture(QStringLiteral("tls/loopback.crt")));
    QFile keyFile(TestSupport::fixture(QStringLiteral("tls/loopback.key")));
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(&certFile, QSsl::Pem);
    // The algorithm has to match the key in the file, or the QSslKey comes out null and the check
    // below stops the test.
    const QSslKey key(&keyFile, QSsl::Ec, QSsl::Pem);
    ASSERT_FALSE(certificate.isNull());
    ASSERT_FALSE(key.isNull());
    // Builds a new server per call, because RawServer takes ownership of the one it gets.
    const auto tlsServer = [&] {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        configuration.setPrivateKey(key);
        // Concerns the client's certificate only: the server asks for none. The sender's check of
        // the server is not affected.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        return server;
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("blob"));
    ASSERT_TRUE(TestSupport::writeFile(file, QByteArray(3 << 20, 'z')));
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";

    {
        SCOPED_TRACE("an authority the system does not know");
        RawServer server(answerWhen(bodyIn, ok), true, tlsServer());
        const auto outcome = sendFile(server.url(QStringLiteral("https")), file);
        EXPECT_EQ(outcome.ending, Ending::noAnswer);
        EXPECT_EQ(outcome.error, QNetworkReply::SslHandshakeFailedError) << outcome.reason.toStdString();
        // The handshake fails before the request is written, so none of the body may have left.
        EXPECT_EQ(server.last.bodyBytes, 0);
    }
    {
        SCOPED_TRACE("the certificate trusted");
        // The sender is given no TLS settings, so the added authority can reach it only through
        // the process-wide default. That default is saved here and put back right after the send,
        // or later tests would trust this certificate too.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusting);
        RawServer server(answerWhen(bodyIn, ok), true, tlsServer());
        const auto outcome = sendFile(server.url(QStringLiteral("https")), file);
        QSslConfiguration::setDefaultConfiguration(before);
        EXPECT_EQ(outcome.ending, Ending::answered) << outcome.reason.toStdString();
        EXPECT_EQ(outcome.status, 200);
        EXPECT_EQ(server.last.bodyBytes, 3 << 20);
    }
}
