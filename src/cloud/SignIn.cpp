/*
 * Does the provider's side of linking an account: builds the authorisation address, trades the
 * returned code for tokens, renews them and asks whose account they open. A sign-in starts with a
 * request whose verifier the caller has to keep, because the exchange must present it again.
 * Exchange and refresh only assemble form fields; both end in one token call, which turns the
 * answer into tokens or an error. The access token it yields then authorises the identity call. No
 * state is kept between calls, and a refusal or unusable answer is thrown as a CloudError.
 */
#include "cloud/SignIn.h"

#include "cloud/CloudError.h"
#include "cloud/RemoteAccounts.h"
#include "cloud/Web.h"
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/L.h"
#include "core/StoredJson.h"
#include "platform/Crypto.h"

#include <algorithm>
#include <cmath>

namespace {

// A token answer is a few hundred bytes; anything near this is not one.
constexpr qint64 largestTokenAnswer = 4'000'000;
// A lifetime beyond a year is a mistake of the provider's, not a promise.
constexpr double longestLifetime = 365.0 * 24 * 3600;

// A key that is missing, null or of another type counts as absent, so an odd answer doesn't make
// the JSON library throw. An empty string counts as present; callers that mind test for it.
std::optional<QString> textField(const nlohmann::json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

// Seconds the access token lasts, 3600 when the answer holds no usable number. A value of -5
// becomes 0 and 100,000,000 is cut to 31,536,000. The finite test comes first because a NaN would
// slip through the clamp and later be cast to an integer.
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

// The largest multiple of the alphabet's size a byte can reach: bytes from
// here up are drawn again, so no character comes up more often than another.
constexpr int fairBytes = 256 / SignIn::alphabetSize * SignIn::alphabetSize;

// Colons and slashes may stand in a query as they are, so the redirect address stays readable. An
// ampersand becomes %26 and so can't split the query.
QString queryValue(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value, ":/")); }

QString fallbackLabel(const CloudProvider& provider)
{
    switch (provider.kind()) {
    case CloudProvider::google: return L::t(QStringLiteral("Google account"), QStringLiteral("حساب Google"));
    case CloudProvider::microsoft: return L::t(QStringLiteral("Microsoft account"), QStringLiteral("حساب Microsoft"));
    case CloudProvider::dropbox: return L::t(QStringLiteral("Dropbox account"), QStringLiteral("حساب Dropbox"));
    }
    return {};
}

// The call comes back in two halves: the returned request holds the address and headers, `sending`
// the method, body and limits. For Google and Microsoft the method and body stay as the caller
// passed them.
QNetworkRequest identityRequest(const CloudProvider& provider, Web::Sending& sending)
{
    const QString base = provider.apiURL().toString(QUrl::StripTrailingSlash);
    QNetworkRequest request;
    switch (provider.kind()) {
    case CloudProvider::google:
        request.setUrl(QUrl(base + QStringLiteral("/drive/v3/about?fields=user(emailAddress,permissionId)")));
        break;
    case CloudProvider::microsoft:
        request.setUrl(QUrl(base + QStringLiteral("/v1.0/me?$select=id,userPrincipalName,mail")));
        break;
    case CloudProvider::dropbox:
        request.setUrl(QUrl(base + QStringLiteral("/2/users/get_current_account")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        // Dropbox takes this call as a POST with a JSON argument; having none to give, it sends a
        // literal null.
        sending.method = "POST";
        sending.body = "null";
        break;
    }
    sending.timeoutMs = 60'000;
    sending.largest = largestTokenAnswer;
    return request;
}

// Missing and non-text values both come back as an empty string, so callers need just one isEmpty
// test.
QString nonEmpty(const nlohmann::json& object, const char* key) { return textField(object, key).value_or(QString()); }

// The label and the user key of an identity answer.
std::pair<QString, QString> whoIn(const CloudProvider& provider, const nlohmann::json& object)
{
    switch (provider.kind()) {
    case CloudProvider::google: {
        const auto user = object.find("user");
        if (user == object.end() || !user->is_object())
            return {};
        return {nonEmpty(*user, "emailAddress"), nonEmpty(*user, "permissionId")};
    }
    case CloudProvider::microsoft: {
        // An account may have no mail address; a null there reads as empty, and the principal name
        // stands in.
        QString label = nonEmpty(object, "mail");
        if (label.isEmpty())
            label = nonEmpty(object, "userPrincipalName");
        return {label, nonEmpty(object, "id")};
    }
    case CloudProvider::dropbox: return {nonEmpty(object, "email"), nonEmpty(object, "account_id")};
    }
    return {};
}

} // namespace

namespace SignIn {

// Each round asks for the missing characters plus 8 spare bytes and repeats until the word is
// full, since some bytes are dropped. With 66 characters the bound is 198: byte 130 gives index
// 64, an underscore, while byte 200 is thrown away. A length of 0 gives an empty word.
QString randomWord(int length)
{
    QString word;
    word.reserve(length);
    while (word.size() < length) {
        const QByteArray bytes = Crypto::randomBytes(length - word.size() + 8);
        for (const char byte : bytes) {
            // Plain char may be signed; without the cast a high byte would turn negative, pass the
            // bound and index before the alphabet.
            const int value = static_cast<unsigned char>(byte);
            if (value < fairBytes && word.size() < length)
                word += QLatin1Char(alphabet[value % alphabetSize]);
        }
    }
    return word;
}

// The provider compares the address in the exchange with the one in the authorisation request, so
// both take it from here.
QString redirect() { return QStringLiteral("http://localhost:") + QString::number(AppConfig::signInPort()) + QStringLiteral("/callback"); }

// The alphabet is ASCII, so the bytes hashed are exactly the characters later sent as
// code_verifier. The 32-byte digest gives 43 characters.
QString challenge(const QString& verifier)
{
    return QString::fromLatin1(Crypto::sha256(verifier.toUtf8()).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

Request request(const CloudProvider& provider)
{
    Request made;
    // PKCE accepts verifiers of 43 to 128 characters; keep the length in that range.
    made.verifier = randomWord(48);
    made.state = randomWord(16);
    std::vector<std::pair<QString, QString>> items {{QStringLiteral("client_id"), provider.clientID()},
                                                    {QStringLiteral("redirect_uri"), redirect()},
                                                    {QStringLiteral("response_type"), QStringLiteral("code")},
                                                    {QStringLiteral("state"), made.state},
                                                    {QStringLiteral("code_challenge"), challenge(made.verifier)},
                                                    {QStringLiteral("code_challenge_method"), QStringLiteral("S256")}};
    if (const auto scope = provider.scope())
        items.emplace_back(QStringLiteral("scope"), *scope);
    auto extras = provider.extraParameters();
    // Sorted by name, so the address doesn't depend on the order in which the provider lists its
    // extras.
    std::sort(extras.begin(), extras.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    items.insert(items.end(), extras.begin(), extras.end());
    QStringList query;
    for (const auto& [name, value] : items)
        query << name + QLatin1Char('=') + queryValue(value);
    made.url = provider.authorizeURL();
    // The values are already percent-encoded, hence the strict mode. Names are joined as they
    // stand and must be query-safe themselves.
    made.url.setQuery(query.join(QLatin1Char('&')), QUrl::StrictMode);
    return made;
}

Tokens exchange(const CloudProvider& provider, const QString& code, const QString& verifier)
{
    Fields fields {{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                   {QStringLiteral("code"), code},
                   {QStringLiteral("redirect_uri"), redirect()},
                   {QStringLiteral("client_id"), provider.clientID()},
                   {QStringLiteral("code_verifier"), verifier}};
    if (provider.kind() == CloudProvider::google)
        fields.emplace_back(QStringLiteral("client_secret"), AppConfig::googleClientSecret());
    // There is no earlier refresh token to fall back on, so the result has one only if the
    // provider sent it.
    return tokens(provider, fields, std::nullopt);
}

RemoteAccount identify(const CloudProvider& provider, const Tokens& tokens)
{
    Web::Sending sending;
    QNetworkRequest request = identityRequest(provider, sending);
    request.setRawHeader("Authorization", "Bearer " + tokens.access.toUtf8());
    const auto answer = Web::send(request, sending);
    // The status is read only when an answer arrived. No answer, another status and a body that
    // isn't JSON all end in the same unidentified error.
    const auto parsed = answer && answer->status == 200 ? StoredJson::parse(answer->body) : std::nullopt;
    if (!parsed || !parsed->is_object())
        throw CloudError::unidentified(provider.name());
    auto [label, userKey] = whoIn(provider, *parsed);
    // Without the provider's own key for the person, two accounts would share
    // one id and the second would replace the first, tokens and all.
    if (userKey.isEmpty())
        throw CloudError::unidentified(provider.name());
    if (label.isEmpty())
        label = fallbackLabel(provider);
    return RemoteAccount {RemoteAccount::idFor(provider, userKey), provider, label};
}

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
    // Parsed before the status is looked at, because a refusal carries its reason in a JSON body
    // too.
    const auto parsed = answer ? StoredJson::parse(answer->body) : std::nullopt;
    if (!parsed || !parsed->is_object())
        throw CloudError::unreachable(provider.name());
    const nlohmann::json& object = *parsed;
    const auto access = textField(object, "access_token");
    // A 200 without a usable access token also falls through to the refusal below.
    if (answer->status == 200 && access && !access->isEmpty()) {
        Tokens tokens;
        tokens.access = *access;
        tokens.refresh = textField(object, "refresh_token");
        if (!tokens.refresh)
            tokens.refresh = keeping;
        // An `expires_in` of 3599 adds 3,599,000 ms. The year-long cap gives 31,536,000,000 ms,
        // too much for 32 bits.
        tokens.expires = Clock::shared().now().addMSecs(qint64(lifetimeOf(object) * 1000.0));
        return tokens;
    }
    const QString code = textField(object, "error").value_or(QString());
    // The description is preferred, then the error code; if the text is still empty, it becomes
    // something like "status 503".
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
    // The token just used is also passed as the one to keep, so a reply that omits a new one
    // doesn't lose the link.
    return tokens(provider, fields, refreshToken);
}

// Relies on the code and status that the token call puts into its refusal.
bool isRevoked(const CloudError& error) { return error.code == QLatin1String("invalid_grant") || error.status == 401; }

} // namespace SignIn
