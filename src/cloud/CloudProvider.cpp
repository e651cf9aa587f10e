/*
 * Holds what differs between the three providers: names, logos, client IDs, sign-in parameters and
 * web addresses. Each address comes through address(), which lets a stored setting replace the
 * built-in default. mayCarryToken() then compares a URL with those same effective addresses, so an
 * override also changes where an access token may be sent.
 */
#include "cloud/CloudProvider.h"

#include "core/AppConfig.h"
#include "core/Defaults.h"

#include <QHostAddress>

namespace {

QString setting(const QString& key, const QString& fallback)
{
    const auto stored = Defaults::standard().string(QStringLiteral("config.") + key);
    // An empty stored value counts as unset, so clearing a setting brings the default back.
    return stored && !stored->isEmpty() ? *stored : fallback;
}

// "config.<provider><what>", e.g. config.googleTokenURL.
QUrl address(const CloudProvider& provider, const char* what, const char* fallback)
{
    return QUrl(setting(provider.rawValue() + QLatin1String(what), QLatin1String(fallback)));
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    // A missing port is filled in from the scheme, so an https URL without a port equals the same
    // one with :443. The path plays no part.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80) == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

bool isLoopback(const QUrl& url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

const std::array<CloudProvider, 3>& CloudProvider::allCases()
{
    static const std::array<CloudProvider, 3> cases {google, microsoft, dropbox};
    return cases;
}

std::optional<CloudProvider> CloudProvider::fromRaw(const QString& raw)
{
    // Matches exactly, including case. Going through rawValue() keeps one spelling for both
    // directions, but a new provider is found only once allCases() lists it.
    for (const CloudProvider& provider : allCases())
        if (provider.rawValue() == raw)
            return provider;
    return std::nullopt;
}

QString CloudProvider::rawValue() const
{
    // These words also begin the setting keys, as in "config.dropboxAPIURL"; changing one would
    // orphan the overrides stored under it.
    switch (kind_) {
    case google: return QStringLiteral("google");
    case microsoft: return QStringLiteral("microsoft");
    case dropbox: return QStringLiteral("dropbox");
    }
    return {};
}

QString CloudProvider::name() const
{
    switch (kind_) {
    case google: return QStringLiteral("Google Drive");
    case microsoft: return QStringLiteral("OneDrive");
    case dropbox: return QStringLiteral("Dropbox");
    }
    return {};
}

QString CloudProvider::symbol() const { return kind_ == dropbox ? QStringLiteral("shippingbox.fill") : QStringLiteral("cloud.fill"); }

ProviderLogo CloudProvider::logo() const
{
    switch (kind_) {
    case google: return ProviderLogo::googleDrive;
    case microsoft: return ProviderLogo::oneDrive;
    case dropbox: return ProviderLogo::dropbox;
    }
    return ProviderLogo::googleDrive;
}

QString CloudProvider::clientID() const
{
    switch (kind_) {
    case google: return AppConfig::googleClientID();
    case microsoft: return AppConfig::microsoftClientID();
    case dropbox: return AppConfig::dropboxAppKey();
    }
    return {};
}

// A provider without a client ID cannot start a sign-in, so an empty ID marks it as unavailable.
bool CloudProvider::isAvailable() const { return !clientID().isEmpty(); }

QUrl CloudProvider::authorizeURL() const
{
    switch (kind_) {
    case google: return address(*this, "AuthorizeURL", "https://accounts.google.com/o/oauth2/v2/auth");
    case microsoft: return address(*this, "AuthorizeURL", "https://login.microsoftonline.com/common/oauth2/v2.0/authorize");
    case dropbox: return address(*this, "AuthorizeURL", "https://www.dropbox.com/oauth2/authorize");
    }
    return {};
}

QUrl CloudProvider::tokenURL() const
{
    switch (kind_) {
    case google: return address(*this, "TokenURL", "https://oauth2.googleapis.com/token");
    case microsoft: return address(*this, "TokenURL", "https://login.microsoftonline.com/common/oauth2/v2.0/token");
    case dropbox: return address(*this, "TokenURL", "https://api.dropboxapi.com/oauth2/token");
    }
    return {};
}

std::optional<QString> CloudProvider::scope() const
{
    // Microsoft asks for its refresh token here, through offline_access; the other two ask through
    // extraParameters(). Dropbox names no scope.
    switch (kind_) {
    case google: return QStringLiteral("https://www.googleapis.com/auth/drive");
    case microsoft: return QStringLiteral("Files.ReadWrite User.Read offline_access");
    case dropbox: return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::pair<QString, QString>> CloudProvider::extraParameters() const
{
    // "offline" asks for a refresh token, so access can be renewed without the person. Google may
    // omit that token on a repeated sign-in unless consent is asked for again, hence "prompt".
    switch (kind_) {
    case google: return {{QStringLiteral("access_type"), QStringLiteral("offline")}, {QStringLiteral("prompt"), QStringLiteral("consent")}};
    case microsoft: return {{QStringLiteral("prompt"), QStringLiteral("select_account")}};
    case dropbox: return {{QStringLiteral("token_access_type"), QStringLiteral("offline")}};
    }
    return {};
}

QUrl CloudProvider::apiURL() const
{
    switch (kind_) {
    case google: return address(*this, "APIURL", "https://www.googleapis.com");
    case microsoft: return address(*this, "APIURL", "https://graph.microsoft.com");
    case dropbox: return address(*this, "APIURL", "https://api.dropboxapi.com");
    }
    return {};
}

QUrl CloudProvider::contentURL() const
{
    // Dropbox moves file contents through a separate host. For the other two the default equals
    // apiURL(), but each has its own setting, so overriding one does not move the other.
    switch (kind_) {
    case google: return address(*this, "ContentURL", "https://www.googleapis.com");
    case microsoft: return address(*this, "ContentURL", "https://graph.microsoft.com");
    case dropbox: return address(*this, "ContentURL", "https://content.dropboxapi.com");
    }
    return {};
}

QUrl CloudProvider::webURL() const
{
    switch (kind_) {
    case google: return address(*this, "WebURL", "https://drive.google.com");
    case microsoft: return address(*this, "WebURL", "https://onedrive.live.com");
    case dropbox: return address(*this, "WebURL", "https://www.dropbox.com");
    }
    return {};
}

QUrl CloudProvider::drivePage() const
{
    QUrl page = webURL();
    // The address may come from a setting; one that is malformed or lacks a host gives an empty
    // URL instead of a broken page.
    if (!page.isValid() || page.host().isEmpty())
        return {};
    // setPath replaces any path the configured address had; only its scheme, host and port carry
    // over.
    switch (kind_) {
    case google: page.setPath(QStringLiteral("/drive/my-drive")); break;
    case microsoft: page.setPath(QStringLiteral("/")); break;
    case dropbox: page.setPath(QStringLiteral("/home")); break;
    }
    return page;
}

QStringList CloudProvider::thumbnailHosts() const
{
    if (kind_ != google)
        return {};
    // The setting is a space-separated list that replaces all the defaults rather than adding to
    // them.
    const QString hosts = setting(QStringLiteral("googleThumbnailHosts"),
                                  QStringLiteral("lh3.googleusercontent.com lh4.googleusercontent.com "
                                                 "lh5.googleusercontent.com lh6.googleusercontent.com docs.google.com"));
    return hosts.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool CloudProvider::mayCarryToken(const QUrl& url) const
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const bool https = url.scheme() == QLatin1String("https");
    // Plain http is accepted only for this computer, and even then the origin check below must
    // pass: http on loopback port 8080 needs an API or content override with that same host and
    // port.
    if (!https && !(url.scheme() == QLatin1String("http") && isLoopback(url)))
        return false;
    if (sameOrigin(url, apiURL()) || sameOrigin(url, contentURL()))
        return true;
    // Whole host names are compared, so a subdomain of a listed host does not match. Only the
    // URL's host is lowered, so entries in the setting must be lower case.
    return https && thumbnailHosts().contains(url.host().toLower());
}
