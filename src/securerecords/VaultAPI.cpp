/*
 * Carries out three blocking exchanges with the web service: a JSON action, a file upload and a
 * file download. Each one checks the address and the calling thread before anything is sent.
 * Actions and downloads run a QNetworkReply through finish(), which turns Qt's asynchronous
 * signals into one Exchange value; uploads go through UploadSender and give an Outcome. The
 * results then become VaultError values: unreachable when no whole answer came or the thread was
 * wrong, server for refused input or a status other than 200, system for local trouble such as
 * files. The network manager is kept per thread, so callers share no mutable state here.
 */
#include "securerecords/VaultAPI.h"

#include "core/AppConfig.h"
#include "platform/NewFile.h"
#include "securerecords/UploadSender.h"
#include "securerecords/VaultFiles.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QThread>
#include <QThreadStorage>
#include <QUuid>

Q_LOGGING_CATEGORY(lcVault, "com.varnok.tresk.cofra")

using json = nlohmann::json;

namespace {

// Both limits measure silence, not total time: Qt restarts the transfer timer whenever bytes move.
// A download may therefore run for hours as long as no gap reaches 30 seconds.
constexpr int requestTimeoutMs = 60'000;
constexpr int transferTimeoutMs = 30'000;

QString badAnswer() { return QStringLiteral("Bad answer."); }
QString uploadUnfinished() { return QStringLiteral("The upload didn't finish. Try again."); }
QString downloadUnfinished() { return QStringLiteral("The download didn't finish. Try again."); }
QString comingSoon() { return QStringLiteral("Varnok Cofra is coming soon."); }
QString wentWrong() { return QStringLiteral("Something went wrong. Try again."); }

// A QNetworkAccessManager may only be used on the thread it lives on, so each thread makes its own
// at first use. QThreadStorage owns the pointer and deletes it when the thread ends.
QNetworkAccessManager& manager()
{
    static QThreadStorage<QNetworkAccessManager*> perThread;
    if (!perThread.hasLocalData()) {
        auto* made = new QNetworkAccessManager;
        // Without an explicit null jar Qt would create one in memory the first time cookies are
        // looked up.
        made->setCookieJar(nullptr);
        made->setCache(nullptr);
        perThread.setLocalData(made);
    }
    return *perThread.localData();
}

// Also true when there is no application object yet, so a request made too early is refused as
// well. The check matters because finish() runs a nested event loop, which on the window's thread
// would let clicks and timers re-enter the caller.
bool onWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Nothing of one request is kept for the next. Only a download follows a
// redirect, and only to where it could have gone itself: an action carries
// the token and an upload its streamed body, so their redirects are answers.
QNetworkRequest forgetfulRequest(const QUrl& address, int timeoutMs, bool followRedirects = false)
{
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // With the user-verified policy Qt holds each redirect until redirectAllowed() is emitted,
    // which the handler in finish() does. A request made this way must go through finish() or its
    // redirects would never proceed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         followRedirects ? QNetworkRequest::UserVerifiedRedirectPolicy : QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    return request;
}

// How one exchange ended.
struct Exchange {
    bool answered = false; // an HTTP answer came in whole
    int status = 0;
    QByteArray body;
    QString failure; // describe() of the transfer's error when not answered
};

// Runs the reply to its end on this thread. `onBytes` takes the body as it
// arrives (false stops the transfer); without it the body is kept, up to
// `largest` bytes.
Exchange finish(QNetworkReply* reply, qint64 largest, const std::function<bool(const QByteArray&)>& onBytes = {})
{
    Exchange exchange;
    QEventLoop loop;
    bool stopped = false;
    qint64 received = 0;
    // Every hop is checked, not just the first address. A refused target aborts the reply with
    // OperationCanceledError, which is below ContentAccessDenied and so ends as "not answered"
    // even if the redirect's own status is known.
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        if (VaultAPI::isSafeAddress(target))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    if (onBytes) {
        // A download is handed on as it arrives; the network thread waits
        // while 1 MiB is unread instead of holding the whole file. It takes
        // the limit only for a request it has started, hence the second call.
        constexpr qint64 readBuffer = 1 << 20;
        reply->setReadBufferSize(readBuffer);
        QMetaObject::invokeMethod(reply, [reply] { reply->setReadBufferSize(readBuffer); }, Qt::QueuedConnection);
    }
    // The lambda holds references to this function's locals, so `loop` is its context: the
    // connection dies with the loop on return, while the reply itself lives on until its deferred
    // deletion.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray bytes = reply->readAll();
        received += bytes.size();
        if (onBytes) {
            if (!stopped && !onBytes(bytes)) {
                // Set before abort(), because abort() emits finished at once and the code after
                // the loop relies on the flag.
                stopped = true;
                reply->abort();
            }
            return;
        }
        exchange.body += bytes;
        // The limit itself is still allowed: with `largest` at 16777216 a body of that many bytes
        // passes and one more byte stops it. A negative limit turns the check off.
        if (largest >= 0 && exchange.body.size() > largest && !stopped) {
            stopped = true;
            exchange.body.clear();
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished may not signal again, and exec() would then never return.
    if (!reply->isFinished())
        loop.exec();
    // Bytes can remain that no readyRead announced. They have to be counted too, or the length
    // check below would take a whole answer for a short one. An aborted reply is closed and cannot
    // be read, hence the isOpen() test.
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    received += rest.size();
    if (!stopped && !rest.isEmpty()) {
        if (onBytes)
            stopped = !onBytes(rest);
        else
            exchange.body += rest;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An error with a status is the server's refusal (401, 404…); an error
    // after the status (a cut connection) or without one is no answer.
    const QNetworkReply::NetworkError error = reply->error();
    // ContentAccessDenied is 201 among Qt's error codes. A 404 gives error 203 and counts as
    // answered; a connection cut after a 200 status gives error 2 and does not.
    const bool transportFailed = error != QNetworkReply::NoError && (!status.isValid() || error < QNetworkReply::ContentAccessDenied);
    // A connection closed before the announced length arrived can end without
    // an error; what came is then only part of the answer.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply->rawHeader("Content-Encoding");
    const int code = status.toInt();
    // These statuses have no body even when a length is announced; a 304 may state the length of
    // the unchanged resource.
    const bool bodyless = code == 204 || code == 304 || (code >= 100 && code < 200);
    // A compressed body reaches us unpacked, so its size cannot be held against the announced one.
    // For a plain body, 1000 bytes announced and 600 received means cut short.
    const bool cutShort = announced.isValid() && !bodyless && (encoding.isEmpty() || encoding == "identity")
        && received != announced.toLongLong();
    // Tested first, since our own abort() also leaves an error that would otherwise be described
    // as a transport failure. The text fits the size limit; a caller whose `onBytes` stops for
    // another reason must keep that reason itself, as download() does.
    if (stopped) {
        exchange.failure = VaultAPI::describe(QNetworkReply::OperationCanceledError, QStringLiteral("the answer was too large"));
    } else if (transportFailed || !status.isValid()) {
        exchange.failure = VaultAPI::describe(error, reply->errorString());
    } else if (cutShort) {
        exchange.failure = VaultAPI::describe(QNetworkReply::RemoteHostClosedError, QStringLiteral("the answer was cut short"));
    } else {
        exchange.answered = true;
        exchange.status = status.toInt();
    }
    reply->deleteLater();
    return exchange;
}

// The last argument turns parse exceptions off, so bad JSON comes back as a discarded value.
// Anything but an object becomes an empty object, which lets call() and refusal() look up keys
// without checking the type again.
json bodyObject(const QByteArray& body)
{
    json parsed = json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return json::object();
    return parsed;
}

// A 503 ignores the body. A 404 counts as "coming soon" only without an "error" key; with one, the
// service itself answered and its words are shown. An "error" that is not a string falls through
// to the general message.
VaultError refusal(int status, const json& answer)
{
    if (status == 503)
        return VaultError::server(503, comingSoon());
    if (status == 404 && !answer.contains("error"))
        return VaultError::server(404, comingSoon());
    const auto error = answer.find("error");
    if (error != answer.end() && error->is_string())
        return VaultError::server(status, QString::fromStdString(error->get<std::string>()));
    return VaultError::server(status, wentWrong());
}

// A value of another type counts as missing, while an empty string is still a value. A ticket
// whose "method" is a number thus falls back to PUT in upload().
std::optional<QString> ticketText(const json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// Header names are HTTP tokens and values carry no line breaks, so nothing
// from the service can add a header line of its own. None when one breaks this.
std::optional<QList<UploadSender::Header>> ticketHeaders(const json& ticket)
{
    // An empty list and nullopt mean different things: a ticket without a "headers" object is fine
    // and sends no extra headers, whereas one unacceptable entry rejects the whole ticket.
    QList<UploadSender::Header> checked;
    const auto headers = ticket.find("headers");
    if (headers == ticket.end() || !headers->is_object())
        return checked;
    static const QRegularExpression token(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
    for (const auto& [name, value] : headers->items()) {
        // An entry whose value is not a string is left out rather than failing the ticket.
        if (!value.is_string())
            continue;
        const QString headerName = QString::fromStdString(name);
        const QByteArray headerValue = QByteArray::fromStdString(value.get<std::string>());
        if (!token.match(headerName).hasMatch() || headerValue.contains('\r') || headerValue.contains('\n')
            || headerValue.contains('\0'))
            return std::nullopt;
        checked.append({headerName.toLatin1(), headerValue});
    }
    return checked;
}

} // namespace

QUrl VaultAPI::live() { return QUrl(AppConfig::website()); }

VaultAPI::VaultAPI(QUrl server, QString from, std::optional<QString> token)
    : server_(std::move(server))
    , from_(std::move(from))
    , token_(std::move(token))
{
}

bool VaultAPI::isSafeAddress(const QUrl& address)
{
    if (!address.isValid() || address.host().isEmpty())
        return false;
    if (address.scheme() == QLatin1String("https"))
        return true;
    return address.scheme() == QLatin1String("http") && QHostAddress(address.host()).isLoopback();
}

// The reason is filled in last, so a "%1" inside it stays as it is.
QString VaultAPI::describe(int networkError, const QString& reason)
{
    return QStringLiteral("QNetworkReply %1, %2").arg(networkError).arg(reason);
}

// Only status 200 gives the answer object; every other outcome is a VaultError. Nothing is retried
// here, so a caller that gets "unreachable" cannot tell whether the service already carried out
// the action.
VaultResult<json> VaultAPI::call(const QString& action, const json& params) const
{
    if (onWindowThread()) {
        qCWarning(lcVault) << "the action" << action << "was asked for on the window's thread and not sent";
        return VaultError::unreachable(describe(QNetworkReply::OperationCanceledError, QStringLiteral("asked on the window's thread")));
    }
    // Checked before the request is built, because the bearer token goes into its headers.
    if (!isSafeAddress(server_)) {
        qCWarning(lcVault) << "the service's address is neither https nor this machine; nothing was sent";
        return VaultError::server(0, badAnswer());
    }
    // Parameters that are not an object are dropped. "app" and "from" are written afterwards and
    // so replace entries of the same name in `params`.
    json body = params.is_object() ? params : json::object();
    body["app"] = "cofra";
    body["from"] = from_.toStdString();
    std::string written;
    // dump() throws when a string holds invalid UTF-8, which parameters from outside may do.
    try {
        written = body.dump();
    } catch (const json::exception& error) {
        return VaultError::system(QString::fromUtf8(error.what()));
    }

    QUrl address = server_;
    QString path = address.path();
    // Keeps a base path and avoids a double slash: an empty path gives "/api/cofra/x", and both
    // "/base" and "/base/" give "/base/api/cofra/x".
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    address.setPath(path + QStringLiteral("api/cofra/") + action);
    QNetworkRequest request = forgetfulRequest(address, requestTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (token_)
        request.setRawHeader("Authorization", "Bearer " + token_->toUtf8());
    const Exchange exchange = finish(manager().post(request, QByteArray::fromStdString(written)), largestAnswer);
    if (!exchange.answered) {
        qCInfo(lcVault) << "no answer to" << action << exchange.failure;
        return VaultError::unreachable(exchange.failure);
    }
    json answer = bodyObject(exchange.body);
    // A 204 or a redirect status also counts as a refusal; without an "error" in its body it ends
    // in the general message.
    if (exchange.status == 200)
        return answer;
    qCInfo(lcVault) << "the service refused" << action << "with status" << exchange.status;
    return refusal(exchange.status, answer);
}

// The ticket is checked in full before the file is opened, and the file is opened before any
// connection is made, so a bad ticket or an unreadable file costs no network traffic.
VaultDone VaultAPI::upload(const QString& file, const json& ticket) const
{
    const auto url = ticketText(ticket, "url");
    // Strict mode makes a malformed address invalid instead of letting QUrl repair it into
    // something the service did not send.
    const QUrl address(url.value_or(QString()), QUrl::StrictMode);
    QString method = ticketText(ticket, "method").value_or(QStringLiteral("PUT"));
    static const QRegularExpression methodForm(QStringLiteral("^[A-Z]{1,16}$"));
    if (!url || !isSafeAddress(address) || !methodForm.match(method).hasMatch()) {
        qCWarning(lcVault) << "an upload ticket was refused; nothing was sent";
        return VaultError::server(0, badAnswer());
    }
    const auto headers = ticketHeaders(ticket);
    if (!headers) {
        qCWarning(lcVault) << "an upload ticket named a header that cannot be sent; nothing was sent";
        return VaultError::server(0, badAnswer());
    }
    if (onWindowThread())
        return VaultError::unreachable(describe(QNetworkReply::OperationCanceledError, QStringLiteral("asked on the window's thread")));
    QFile body(file);
    if (!body.open(QIODevice::ReadOnly))
        return VaultError::system(body.errorString());
    const UploadSender::Outcome outcome = UploadSender(address, method.toLatin1(), *headers).send(body);
    switch (outcome.ending) {
    // A failing file is local trouble, so it is reported as a system error with the file's name
    // and not as a lost connection.
    case UploadSender::Outcome::Ending::fileFailed:
        return VaultError::system(QStringLiteral("%1: %2").arg(QFileInfo(file).fileName(), outcome.reason));
    case UploadSender::Outcome::Ending::noAnswer:
        qCInfo(lcVault) << "the upload got no answer" << describe(outcome.error, outcome.reason);
        return VaultError::unreachable(describe(outcome.error, outcome.reason));
    case UploadSender::Outcome::Ending::answered:
        break;
    }
    // Status 0, meaning the bytes were no HTTP answer, ends here too, as do 201 and 204: only 200
    // counts as stored.
    if (outcome.status != 200) {
        qCInfo(lcVault) << "the upload ended with status" << outcome.status;
        return VaultError::server(0, uploadUnfinished());
    }
    return vaultDone();
}

// On success the caller gets the path of a closed file; once the file is open, every failure
// removes it before returning.
VaultResult<QString> VaultAPI::download(const QString& address, qint64 largest) const
{
    const QUrl from(address, QUrl::StrictMode);
    if (address.isEmpty() || !isSafeAddress(from)) {
        qCWarning(lcVault) << "a download address was refused; nothing was fetched";
        return VaultError::server(0, badAnswer());
    }
    if (onWindowThread())
        return VaultError::unreachable(describe(QNetworkReply::OperationCanceledError, QStringLiteral("asked on the window's thread")));
    const auto target = VaultFiles::scratchPath(QStringLiteral("varnok-cofra-") + VaultFiles::upperUuid(QUuid::createUuid()));
    if (!target)
        return VaultError::system(QStringLiteral("There is no private folder for the download."));
    NewFile out(*target);
    if (!out.isOpen())
        return VaultError::system(out.error());
    qint64 received = 0;
    bool tooLong = false;
    bool writeFailed = false;
    // finish() gets no limit of its own (-1) because the callback counts the bytes. Capturing by
    // reference works because finish() returns only after the reply has ended.
    const Exchange exchange = finish(manager().get(forgetfulRequest(from, transferTimeoutMs, true)), -1, [&](const QByteArray& bytes) {
        received += bytes.size();
        // Tested before writing, so the file never grows past the limit. With `largest` 1000 and
        // pieces of 600 and 500 bytes, the second brings the count to 1100 and is not written; the
        // file stays at 600.
        if (largest >= 0 && received > largest) {
            tooLong = true;
            return false;
        }
        if (!out.write(bytes)) {
            writeFailed = true;
            return false;
        }
        return true;
    });
    // Comes before the exchange is looked at, because stopping the transfer leaves it unanswered
    // with a message about size that would hide the real cause.
    if (writeFailed) {
        const QString why = out.error();
        out.remove();
        return VaultError::system(why);
    }
    // The body of an error answer such as a 404 has been written to the file as well, so the
    // status must be checked before the path is given out. close() stands last and runs only when
    // all else went well; if it fails, the file does not count as complete.
    if (tooLong || !exchange.answered || exchange.status != 200 || !out.close()) {
        out.remove();
        qCInfo(lcVault) << "a download did not finish" << (tooLong ? QStringLiteral("past its size") : exchange.failure)
                        << exchange.status;
        // A transfer stopped for its size is unanswered too, but the service was reached, so it is
        // reported as unfinished instead.
        if (!tooLong && !exchange.answered)
            return VaultError::unreachable(exchange.failure);
        return VaultError::server(0, downloadUnfinished());
    }
    return *target;
}
