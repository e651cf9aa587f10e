/*
 * Supplies the program's fixed names and its adjustable settings. The settings are read from the
 * defaults domain under "config." on each call, so a change shows at once, except for the Google
 * client secret, which is read once and kept. The running identifier comes from the environment
 * instead.
 */
#include "core/AppConfig.h"

#include "core/Defaults.h"

#include <mutex>

namespace {

QString setting(const char* key, const QString& fallback)
{
    const auto stored = Defaults::standard().string(QLatin1String("config.") + QLatin1String(key));
    // An empty stored value counts as unset and gives the fallback.
    return stored && !stored->isEmpty() ? *stored : fallback;
}

} // namespace

namespace AppConfig {

QString appName() { return QStringLiteral("Varnok Dossa"); }
QString entryProgramName() { return QStringLiteral("varnok-dossa"); }
QString windowProgramName() { return QStringLiteral("varnok-dossa-window"); }
QString dataFolderName() { return QStringLiteral("Varnok Tresk"); }
QString bundleID() { return QStringLiteral("com.varnok.tresk"); }
QString serverAppTag() { return QStringLiteral("tresk"); }
QString urlScheme() { return QStringLiteral("varnok-") + serverAppTag(); }

QString website()
{
    QString site = setting("website", QStringLiteral("https://varnok.com"));
    // Removes every trailing slash, so callers can append a path that begins with one.
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site;
}

QString googleClientID() { return setting("googleClientID", {}); }

QString googleClientSecret()
{
    // call_once lets several threads ask at the same time; a secret stored after the first call is
    // seen only by the next process.
    static std::once_flag once;
    static QString secret;
    std::call_once(once, [] { secret = Secrets::googleClientSecret(); });
    return secret;
}

QString microsoftClientID() { return setting("microsoftClientID", {}); }
QString dropboxAppKey() { return setting("dropboxAppKey", {}); }

quint16 signInPort()
{
    const auto port = Defaults::standard().number(QStringLiteral("config.signInPort"));
    // 80 and 70000 both fall back to the default; the range also makes the cast to 16 bits
    // lossless.
    if (port && *port >= 1024 && *port <= 65535)
        return quint16(*port);
    return 53682;
}

QString makerPublicKey() { return setting("makerPublicKey", {}).trimmed(); }

QString runningBundleID()
{
    // A non-empty VARNOK_BUNDLE_ID wins over VARNOK_TEST, which only has to be set, even to
    // nothing.
    const QByteArray id = qgetenv("VARNOK_BUNDLE_ID");
    if (!id.isEmpty())
        return QString::fromUtf8(id);
    return qEnvironmentVariableIsSet("VARNOK_TEST") ? QStringLiteral("com.varnok.tresk.tests") : bundleID();
}

} // namespace AppConfig

namespace Secrets {

QString googleClientSecret()
{
    // A secret is configuration: it never ships in the code.
    const auto stored = Defaults::standard().string(QStringLiteral("config.googleClientSecret"));
    return stored.value_or(QString());
}

} // namespace Secrets
