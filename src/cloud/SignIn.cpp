#include "cloud/SignIn.h"

#include "cloud/CloudError.h"
#include "cloud/Web.h"
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/StoredJson.h"

#include <cmath>

namespace {

// A token answer is a few hundred bytes; anything near this is not one.
constexpr qint64 largestTokenAnswer = 4'000'000;
// A lifetime beyond a year is a mistake of the provider's, not a promise.
constexpr double longestLifetime = 365.0 * 24 * 3600;

std::optional<QString> textField(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

double lifetimeOf(const nlohmann::json& object)
{
    const auto found = object.find("expires_in");
    if (found == object.end() || !found->is_number())
        return 3600;
    const double seconds = found->get<double>();
    if (!std::isfinite(seconds))
        return 3600;
    return std::clamp(seconds, 0.0, longestLifetime);
}

} // namespace

namespace SignIn {

Tokens tokens(const CloudProvider& provider, const Fields& fields, const std::optional<QString>& keeping)
{
    QNetworkRequest request(provider.tokenURL());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    Web::Sending sending;
    sending.method = "POST";
    sending.body = Web::form(fields);
    sending.largest = largestTokenAnswer;
    sending.timeoutMs = 60'000;
    const auto answer = Web::send(request, sending);
    const auto parsed = answer ? StoredJson::parse(answer->body) : std::nullopt;
    if (!parsed || !parsed->is_object())
        throw CloudError::unreachable(provider.name());
    const nlohmann::json& object = *parsed;
    const auto access = textField(object, "access_token");
    if (answer->status == 200 && access && !access->isEmpty()) {
        Tokens tokens;
        tokens.access = *access;
        tokens.refresh = textField(object, "refresh_token");
        if (!tokens.refresh)
            tokens.refresh = keeping;
        tokens.expires = Clock::shared().now().addMSecs(qint64(lifetimeOf(object) * 1000.0));
        return tokens;
    }
    const QString code = textField(object, "error").value_or(QString());
    QString detail = textField(object, "error_description").value_or(code);
    if (detail.isEmpty())
        detail = QStringLiteral("status ") + QString::number(answer->status);
    throw CloudError::refused(provider.name(), detail, answer->status, code);
}

Tokens refresh(const CloudProvider& provider, const QString& refreshToken)
{
    Fields fields {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                   {QStringLiteral("refresh_token"), refreshToken},
                   {QStringLiteral("client_id"), provider.clientID()}};
    if (provider.kind() == CloudProvider::google)
        fields.emplace_back(QStringLiteral("client_secret"), AppConfig::googleClientSecret());
    return tokens(provider, fields, refreshToken);
}

bool isRevoked(const CloudError& error) { return error.code == QLatin1String("invalid_grant") || error.status == 401; }

} // namespace SignIn
