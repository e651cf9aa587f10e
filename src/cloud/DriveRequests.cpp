/*
 * Builds the requests the drive clients send and reads typed values out of the JSON answers. The
 * optional readers give none for a missing key or a container that is no object, leaving the
 * default to the caller. object() gives an empty object instead, so reads can be nested without
 * checks between them. address() is the one place here that throws a CloudError.
 */
#include "cloud/DriveRequests.h"

#include "cloud/CloudError.h"

#include <QNetworkRequest>
#include <cmath>

namespace DriveRequests {

QUrl address(const QString& text, const QString& providerName)
{
    const QUrl url(text, QUrl::StrictMode);
    // "example.com/a" parses as a valid relative path with neither scheme nor host, so validity
    // alone is not enough.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw CloudError(providerName + QStringLiteral(" couldn't be asked for that: the address isn't valid."));
    return url;
}

QString base(const QUrl& setting)
{
    QString text = setting.toString();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

TokenClient::Request get(const QUrl& url) { return TokenClient::Request {QNetworkRequest(url)}; }

TokenClient::Request withJson(const QUrl& url, const QByteArray& method, const nlohmann::json& body)
{
    TokenClient::Request request {QNetworkRequest(url), method};
    request.request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    try {
        // The strict handler throws on bad UTF-8 instead of replacing bytes, so an altered name is
        // never sent.
        request.body = QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict));
    } catch (const nlohmann::json::exception&) {
        // A name that is no valid UTF-8 cannot be written: the request goes without a body.
    }
    return request;
}

QString percent(const QString& text, const QByteArray& plain) { return QString::fromLatin1(QUrl::toPercentEncoding(text, plain)); }

std::optional<QString> text(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

std::optional<double> number(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    return found->get<double>();
}

std::optional<bool> boolean(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_boolean())
        return std::nullopt;
    return found->get<bool>();
}

const nlohmann::json& object(const nlohmann::json& object, const char* key)
{
    // Static because a reference is returned. A found object lies inside the caller's JSON, which
    // must therefore outlive the result.
    static const nlohmann::json empty = nlohmann::json::object();
    if (!object.is_object())
        return empty;
    const auto found = object.find(key);
    return found != object.end() && found->is_object() ? *found : empty;
}

std::optional<QUrl> link(const nlohmann::json& object, const char* key)
{
    const std::optional<QString> written = text(object, key);
    if (!written)
        return std::nullopt;
    const QUrl url(*written, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<qint64> wholeNumber(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    // An unsigned 9223372036854775808 is one past the qint64 maximum and would turn negative, so
    // it gives none.
    if (found->is_number_integer())
        return found->is_number_unsigned() && found->get<std::uint64_t>() > std::uint64_t(INT64_MAX) ? std::nullopt
                                                                                                     : std::optional(found->get<qint64>());
    // 1234.9 becomes 1234 and -1.5 becomes -1.
    const double value = std::trunc(found->get<double>());
    // The bounds lie just inside the qint64 range of about 9.22e18; converting a double outside
    // that range is undefined.
    if (!std::isfinite(value) || value >= 9.2e18 || value <= -9.2e18)
        return std::nullopt;
    return qint64(value);
}

} // namespace DriveRequests
