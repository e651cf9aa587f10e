/*
 * Performs HTTP requests that block the calling worker thread until the answer is in. send() is
 * receive() without a sink; receive() refuses the window's thread, then calls sendOnce() for each
 * hop and decides itself whether a redirect is followed and what the next request may carry.
 * sendOnce() runs one request in a local event loop, handing a 200 body to the sink or collecting
 * it, and returns an empty Hop when no usable answer came. The network manager is shared by the
 * requests of one thread and set up to keep no state between them.
 */
#include "cloud/Web.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcWeb, "com.varnok.tresk.web")

namespace {

// Counts redirects, not requests: the first request plus five followed redirects makes six at
// most.
constexpr int redirectLimit = 5;
constexpr qint64 readBuffer = 1 << 20;

QNetworkAccessManager& manager()
{
    // A network manager may only be used on the thread it belongs to. The storage owns each one
    // and deletes it when its thread ends.
    static QThreadStorage<QNetworkAccessManager*> perThread;
    if (!perThread.hasLocalData()) {
        auto* made = new QNetworkAccessManager;
        made->setCookieJar(nullptr);
        made->setCache(nullptr);
        made->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        perThread.setLocalData(made);
    }
    return *perThread.localData();
}

bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object the answer is also true, so receive() sends nothing then.
    return !app || QThread::currentThread() == app->thread();
}

// Nothing of one request is kept for the next: no cookies, no cached pages,
// no remembered passwords.
void makeForgetful(QNetworkRequest& request)
{
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
}

struct Hop {
    std::optional<Web::Answer> answer;
    QUrl redirect;
};

Hop sendOnce(const QNetworkRequest& request, const Web::Sending& sending, const Web::Sink& sink)
{
    QNetworkReply* reply = manager().sendCustomRequest(request, sending.method, sending.body);
    QEventLoop loop;
    bool tooBig = false;
    bool sinkStopped = false;
    QByteArray otherBody;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (sink) {
        // The network thread waits while this much is unread, so a body
        // arriving faster than the sink takes it is never held whole. The
        // network thread only takes the limit for a request it has already
        // started, so it is given again once that start is on its way.
        reply->setReadBufferSize(readBuffer);
        QMetaObject::invokeMethod(reply, [reply] { reply->setReadBufferSize(readBuffer); }, Qt::QueuedConnection);
        // Only the body of the answer itself is handed on, never a redirect's or an error page's.
        QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
            if (sinkStopped || !reply->isOpen())
                return;
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
                otherBody += reply->readAll(); // the size cap aborts a long one
                return;
            }
            char buffer[256 * 1024];
            // Reads until nothing is left; a full buffer of 1,048,576 bytes goes to the sink in
            // four pieces of 262,144.
            while (reply->bytesAvailable() > 0) {
                const qint64 got = reply->read(buffer, sizeof buffer);
                if (got <= 0)
                    break;
                if (!sink(buffer, got)) {
                    sinkStopped = true;
                    reply->abort();
                    return;
                }
            }
        });
    }
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        // A count equal to the limit passes; one byte more aborts. The flag is set before abort(),
        // which can emit signals at once, and it later tells this abort from a lost connection.
        if (received > sending.largest && !tooBig) {
            tooBig = true;
            reply->abort();
        }
    });
    // If the reply had finished already, its signal would be past and the loop would never quit.
    if (!reply->isFinished())
        loop.exec();
    Hop hop;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Takes what readyRead did not deliver, or the whole body when there is no sink. An aborted
    // reply is closed and cannot be read.
    QByteArray body = otherBody + (reply->isOpen() ? reply->readAll() : QByteArray());
    // The tail of a 200 body still belongs to the sink. It is cleared afterwards so that the
    // answer's body stays empty.
    if (sink && status.toInt() == 200 && !sinkStopped && !tooBig && !body.isEmpty()) {
        sinkStopped = !sink(body.constData(), body.size());
        body.clear();
    }
    if (sinkStopped) {
        reply->deleteLater();
        return hop;
    }
    // Qt reports a 404 as an error too, but it has a status and none of the four errors below, so
    // it counts as an answer. A refused connection has no status and is cut; a 200 whose
    // connection closes halfway has one and is caught as broken.
    const bool cut = reply->error() != QNetworkReply::NoError && !status.isValid();
    const bool broken = reply->error() == QNetworkReply::RemoteHostClosedError || reply->error() == QNetworkReply::OperationCanceledError
        || reply->error() == QNetworkReply::TimeoutError || reply->error() == QNetworkReply::ProxyConnectionClosedError;
    if (tooBig)
        qCWarning(lcWeb) << "answer from" << request.url().host() << "larger than" << sending.largest << "bytes";
    else if (cut || broken)
        qCInfo(lcWeb) << "no answer from" << request.url().host() << reply->errorString();
    if (!tooBig && !cut && !broken && status.isValid()) {
        hop.answer = Web::Answer {body, status.toInt()};
        const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        // The target may be relative: "/next" is completed with the scheme and host of the request
        // just sent.
        if (target.isValid())
            hop.redirect = request.url().resolved(target.toUrl());
    }
    reply->deleteLater();
    return hop;
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    // A port that is not written reads as -1, so the same https host with and without ":443"
    // counts as two origins and loses the header.
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port() == b.port();
}

} // namespace

namespace Web {

std::optional<Answer> send(QNetworkRequest request, const Sending& sending)
{
    return receive(std::move(request), {}, sending);
}

std::optional<Answer> receive(QNetworkRequest request, const Sink& sink, const Sending& sending)
{
    if (onMainThread()) {
        qCWarning(lcWeb) << "a request to" << request.url().host() << "was made on the window's thread and not sent";
        return std::nullopt;
    }
    makeForgetful(request);
    request.setTransferTimeout(sending.timeoutMs);
    // A copy, because a redirect may change the method and drop the body for the hops that follow.
    Sending hopSending = sending;
    for (int hop = 0; hop <= redirectLimit; ++hop) {
        Hop result = sendOnce(request, hopSending, sink);
        if (!result.answer || result.redirect.isEmpty())
            return result.answer;
        const QUrl from = request.url();
        const QUrl to = result.redirect;
        // A target with another scheme is not followed; the caller gets the redirect's own answer,
        // such as a 302.
        if (to.scheme() != QLatin1String("https") && to.scheme() != QLatin1String("http"))
            return result.answer;
        if (from.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https")) {
            qCWarning(lcWeb) << "a redirect from https to plain http was not followed";
            return std::nullopt;
        }
        request.setUrl(to);
        // The token was meant for the host it was set on, never for the next.
        if (!sameOrigin(from, to))
            request.setRawHeader("Authorization", {});
        const int status = result.answer->status;
        // A 303 turns any method into GET, a 301 or 302 only a POST. With 307 or 308 the same
        // method and body are sent again. The content type goes along with the body it described.
        if (status == 303 || ((status == 301 || status == 302) && hopSending.method == "POST")) {
            hopSending.method = "GET";
            hopSending.body.clear();
            request.setHeader(QNetworkRequest::ContentTypeHeader, {});
        }
    }
    qCWarning(lcWeb) << "too many redirects from" << request.url().host();
    return std::nullopt;
}

QByteArray form(const std::vector<std::pair<QString, QString>>& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        // The fields a = "x y" and b = "1+2" become a=x%20y&b=1%2B2. Even an empty name and value
        // add "=", so the body is empty only before the first field.
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return body;
}

} // namespace Web
