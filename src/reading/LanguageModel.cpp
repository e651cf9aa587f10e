/*
 * Talks to a model server over HTTP, and only at a loopback address. state() asks the server for
 * its list of models and keeps the chosen name in model_; respond() sends that name along with the
 * prompt, and calls state() itself when no name is held yet. Both go through exchange(), which
 * holds the calling thread until the reply is complete, and parsed(), which turns a malformed
 * reply into an empty result instead of an exception.
 */
#include "reading/LanguageModel.h"

#include "core/Defaults.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace {

Q_LOGGING_CATEGORY(logModel, "com.varnok.tresk.model")

// Asking for the list of models is quick on a loopback address; a server that
// does not answer within this time is taken as not answering.
constexpr int probeMilliseconds = 3000;

// The body is filled for a failed request too, so ok must be checked before it is used.
struct Reply {
    bool ok = false;
    QByteArray body;
};

// One blocking HTTP exchange in the calling thread. No proxy (the address is
// on this machine) and no redirects (they could lead off it).
Reply exchange(const QUrl& url, const std::optional<QByteArray>& body, int timeoutMilliseconds)
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Zero means no limit: the request then waits as long as the server takes.
    if (timeoutMilliseconds > 0)
        request.setTransferTimeout(timeoutMilliseconds);
    if (body)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // Whether there is a body decides the method: a body is posted, none makes it a GET.
    QNetworkReply* reply = body ? manager.post(request, *body) : manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If the reply were already finished, its signal would not come again and the loop would never
    // quit. User input is held back while waiting.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    Reply out;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only status 200 counts. As redirects are not followed, a 302 ends up here as a failure.
    out.ok = reply->error() == QNetworkReply::NoError && status == 200;
    out.body = reply->readAll();
    if (!out.ok)
        qCDebug(logModel) << "request failed:" << url.path() << status << reply->errorString();
    // Deleting directly is fine at this point, because the loop has returned and no handler of the
    // reply is running.
    delete reply;
    return out;
}

std::optional<nlohmann::json> parsed(const QByteArray& body)
{
    // The last argument turns exceptions off, so bad or empty input gives a discarded value.
    // Arrays and bare values are refused as well, because callers look up members by name.
    nlohmann::json json = nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

std::optional<QUrl> baseUrl(const QString& address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return std::nullopt;
    return url;
}

bool isLoopback(const QUrl& url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl endpoint(const QUrl& base, const QString& path)
{
    QUrl url = base;
    QString root = url.path();
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    url.setPath(root + path);
    return url;
}

} // namespace

QString LocalModelServer::addressKey() { return QStringLiteral("config.localModelAddress"); }
QString LocalModelServer::modelKey() { return QStringLiteral("config.localModelName"); }

std::unique_ptr<LocalModelServer> LocalModelServer::configured()
{
    // A setting that is absent becomes an empty string, which state() reads as "no address" or
    // "any model".
    const Defaults& defaults = Defaults::standard();
    return std::make_unique<LocalModelServer>(defaults.string(addressKey()).value_or(QString()),
                                              defaults.string(modelKey()).value_or(QString()));
}

LocalModelServer::LocalModelServer(QString address, QString model)
    : address_(std::move(address))
    , wantedModel_(std::move(model).trimmed())
{
}

LanguageModel::State LocalModelServer::state()
{
    // Cleared first, so that each early return leaves no model behind and the next respond() asks
    // again.
    model_.clear();
    if (address_.trimmed().isEmpty())
        return State::notConfigured;
    // An address that cannot be parsed, or has a scheme other than http and https, is reported as
    // notLocal too.
    const auto base = baseUrl(address_);
    // File names and texts must not leave the machine: only a loopback address will do.
    if (!base || !isLoopback(*base))
        return State::notLocal;
    const Reply reply = exchange(endpoint(*base, QStringLiteral("/api/tags")), std::nullopt, probeMilliseconds);
    if (!reply.ok)
        return State::notAnswering;
    const auto json = parsed(reply.body);
    if (!json)
        return State::notAnswering;
    QStringList offered;
    // A reply without a "models" array leaves the list empty and ends in notReady. Entries lacking
    // a text "name" are passed over; the check must come first, as reading an absent key of a
    // const object is undefined.
    if (const auto models = json->find("models"); models != json->end() && models->is_array()) {
        for (const nlohmann::json& entry : *models)
            if (entry.is_object() && entry.contains("name") && entry["name"].is_string())
                offered << QString::fromStdString(entry["name"].get<std::string>());
    }
    if (wantedModel_.isEmpty()) {
        if (offered.isEmpty())
            return State::notReady;
        model_ = offered.first();
        return State::available;
    }
    // "llama3.2" names the same model the server lists as "llama3.2:latest".
    for (const QString& name : offered) {
        // The listed spelling is kept, as that is what requests must name. Other tags do not
        // match: "llama3.2" will not pick "llama3.2:1b".
        if (name == wantedModel_ || name == wantedModel_ + QLatin1String(":latest")) {
            model_ = name;
            return State::available;
        }
    }
    return State::notReady;
}

std::optional<QString> LocalModelServer::respond(const QString& instructions, const QString& prompt)
{
    // A name found earlier is used without asking again, so a model removed since then shows up
    // only as a failed request.
    if (model_.isEmpty() && state() != State::available)
        return std::nullopt;
    // The address is checked again right before the prompt is sent.
    const auto base = baseUrl(address_);
    if (!base || !isLoopback(*base))
        return std::nullopt;
    // With "stream" off the answer arrives as one JSON object, which is what parsed() needs; a
    // streamed answer would be a series of objects.
    nlohmann::json request = {
        {"model", model_.toStdString()},
        {"stream", false},
        {"messages",
         nlohmann::json::array({{{"role", "system"}, {"content", instructions.toStdString()}},
                                {{"role", "user"}, {"content", prompt.toStdString()}}})},
    };
    // No limit on the wait: a model on a slow machine may take long, and the
    // caller's note stays up until it is done.
    const Reply reply = exchange(endpoint(*base, QStringLiteral("/api/chat")), QByteArray::fromStdString(request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)), 0);
    if (!reply.ok)
        return std::nullopt;
    const auto json = parsed(reply.body);
    if (!json)
        return std::nullopt;
    // A reply of another shape counts as a failure, whereas an empty "content" is returned as an
    // empty answer.
    const auto message = json->find("message");
    if (message == json->end() || !message->is_object() || !message->contains("content")
        || !(*message)["content"].is_string())
        return std::nullopt;
    return QString::fromStdString((*message)["content"].get<std::string>());
}
