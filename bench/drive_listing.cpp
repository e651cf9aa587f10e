// Measures listing a drive folder of 10,000 files through the remote catalog
// against a loopback server of each provider, answering in that provider's
// page size: the time from the scan to the ordered listing with the server's
// own time taken out, and the memory the listing adds. Each server runs in a
// child process of this program, so the memory counted is the client's
// alone. Prints one "name value" pair a line per provider.
// Usage: bench_drive_listing [ENTRIES]
#include "ProcessMemory.h"
#include "ServerProcess.h"
#include "cloud/CloudError.h"
#include "cloud/RemoteAccounts.h"
#include "cloud/RemoteCatalog.h"
#include "common/DropboxServer.h"
#include "common/GoogleDriveServer.h"
#include "common/OneDriveServer.h"
#include "core/Defaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

void fill(ProviderServer& server, int entries)
{
    const bool dropbox = server.provider == QLatin1String("dropbox");
    server.items.reserve(size_t(entries));
    for (int i = 0; i < entries; ++i) {
        ServedItem item;
        item.name = QStringLiteral("IMG_%1.jpg").arg((i * 7919) % entries, 5, 10, QLatin1Char('0'));
        item.id = dropbox ? QLatin1Char('/') + item.name : QStringLiteral("ID%1").arg(i);
        item.parent = dropbox ? QString() : QStringLiteral("root");
        item.size = 1'000'000 + i;
        item.mime = QStringLiteral("image/jpeg");
        item.hash = QStringLiteral("%1").arg(i, 40, 16, QLatin1Char('0'));
        item.modified = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i);
        item.preview = "p"; // every entry carries a thumbnail link
        server.items.push_back(std::move(item));
    }
}

std::unique_ptr<ProviderServer> serverFor(const QString& provider)
{
    if (provider == QLatin1String("google"))
        return std::make_unique<GoogleDriveServer>();
    if (provider == QLatin1String("microsoft"))
        return std::make_unique<OneDriveServer>();
    return std::make_unique<DropboxServer>();
}

// The child: serves one provider's drive; tells its settings and access
// token, then the time its answers took.
int serve(const QString& provider, int entries, int pageSize)
{
    const std::unique_ptr<ProviderServer> server = serverFor(provider);
    fill(*server, entries);
    server->pageSize = pageSize;
    qint64 serverNs = 0;
    const auto answer = server->http.onRequest;
    server->http.onRequest = [&](const LoopbackHttpServer::Request& request) {
        QElapsedTimer own;
        own.start();
        LoopbackHttpServer::Response response = answer(request);
        serverNs += own.nsecsElapsed();
        return response;
    };
    const std::vector<std::pair<QString, QString>> settings = server->settings();
    std::map<QString, QString> lines(settings.begin(), settings.end());
    lines[QStringLiteral("token")] = server->accessToken;
    ServerProcess::serveUntilInputCloses(lines);
    std::printf("server_ns %lld\npages %zu\n", static_cast<long long>(serverNs), server->calls().size());
    return 0;
}

void measure(const QString& provider, Defaults& settings, int entries, int pageSize)
{
    ServerProcess child({QStringLiteral("--serve"), provider, QString::number(entries), QString::number(pageSize)});
    if (!child.ready()) {
        std::printf("%s_failure the server did not start\n", qPrintable(provider));
        return;
    }
    const QString key = QStringLiteral("config.") + provider;
    for (const QString& name : {QStringLiteral("TokenURL"), QStringLiteral("APIURL"), QStringLiteral("ContentURL"), QStringLiteral("WebURL")})
        settings.setString(key + name, child.value(key + name));
    const CloudProvider cloud = *CloudProvider::fromRaw(provider);
    const QString label = QStringLiteral("someone@example.com");
    const RemoteAccount account {RemoteAccount::idFor(cloud, label), cloud, label};
    RemoteAccounts::add(account, {child.value(QStringLiteral("token")), QStringLiteral("refresh"), QDateTime::currentDateTimeUtc().addSecs(3600)});

    ProcessMemory::resetPeak(); // the peak is counted afresh for each provider
    const qint64 before = ProcessMemory::statusKilobytes("VmRSS:");
    qint64 wallNs = 0;
    size_t listed = 0;
    QString failure;
    // Requests are never sent from the application's own thread.
    std::thread client([&] {
        QElapsedTimer wall;
        wall.start();
        try {
            listed = RemoteCatalog::scan(account).items.size();
        } catch (const CloudError& error) {
            failure = error.description;
        }
        wallNs = wall.nsecsElapsed();
    });
    client.join();
    const qint64 peak = ProcessMemory::statusKilobytes("VmHWM:");
    child.finish();
    const qint64 serverNs = child.value(QStringLiteral("server_ns")).toLongLong();
    const QByteArray name = provider.toUtf8();
    std::printf("%s_entries %zu\n%s_pages %s\n%s_wall_ms %.1f\n%s_server_ms %.1f\n%s_client_ms %.1f\n%s_memory_growth_kb %lld\n",
        name.constData(), listed, name.constData(), qPrintable(child.value(QStringLiteral("pages"))), name.constData(), wallNs / 1e6,
        name.constData(), serverNs / 1e6, name.constData(), (wallNs - serverNs) / 1e6, name.constData(),
        static_cast<long long>(peak - before));
    if (!failure.isEmpty())
        std::printf("%s_failure %s\n", name.constData(), qPrintable(failure));
    RemoteAccounts::remove(account);
}

} // namespace

int main(int argc, char** argv)
{
    // The accounts' tokens stay in memory: the person's keyring is never touched.
    qputenv("VARNOK_BUNDLE_ID", "com.varnok.tresk.bench");
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 5 && arguments[1] == QLatin1String("--serve"))
        return serve(arguments[2], arguments[3].toInt(), arguments[4].toInt());
    const int entries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10'000;
    Defaults settings;
    Defaults::replaceStandard(&settings);
    QTemporaryDir support;
    RemoteAccounts::useSupportFolder(support.path());
    measure(QStringLiteral("google"), settings, entries, 1000);
    measure(QStringLiteral("microsoft"), settings, entries, 999);
    measure(QStringLiteral("dropbox"), settings, entries, 2000);
    Defaults::replaceStandard(nullptr);
    return 0;
}
