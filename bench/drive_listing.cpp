// Measures listing a drive folder of 10,000 files through the remote catalog
// against a loopback server of each provider, answering in that provider's
// page size: the time from the scan to the ordered listing with the server's
// own time taken out, and the memory the listing adds. Prints one
// "name value" pair a line per provider.
// Usage: bench_drive_listing [ENTRIES]
#include "ProcessMemory.h"
#include "cloud/CloudError.h"
#include "cloud/RemoteAccounts.h"
#include "cloud/RemoteCatalog.h"
#include "common/DropboxServer.h"
#include "common/GoogleDriveServer.h"
#include "common/LinkedDrive.h"
#include "common/OneDriveServer.h"
#include "core/Defaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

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

void measure(ProviderServer& server, Defaults& settings, int entries, int pageSize)
{
    fill(server, entries);
    server.pageSize = pageSize;
    const RemoteAccount account = LinkedDrive::link(server, settings);
    qint64 serverNs = 0;
    const auto answer = server.http.onRequest;
    server.http.onRequest = [&](const LoopbackHttpServer::Request& request) {
        QElapsedTimer own;
        own.start();
        LoopbackHttpServer::Response response = answer(request);
        serverNs += own.nsecsElapsed();
        return response;
    };
    // The peak is counted afresh for each provider.
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
    reset.close();
    const qint64 before = ProcessMemory::statusKilobytes("VmRSS:");
    qint64 wallNs = 0;
    size_t listed = 0;
    QString failure;
    LoopbackHttpServer::whileServing([&] {
        QElapsedTimer wall;
        wall.start();
        try {
            listed = RemoteCatalog::scan(account).items.size();
        } catch (const CloudError& error) {
            failure = error.description;
        }
        wallNs = wall.nsecsElapsed();
    });
    const qint64 peak = ProcessMemory::statusKilobytes("VmHWM:");
    const QByteArray name = server.provider.toUtf8();
    std::printf("%s_entries %zu\n%s_pages %zu\n%s_wall_ms %.1f\n%s_server_ms %.1f\n%s_client_ms %.1f\n%s_memory_growth_kb %lld\n",
        name.constData(), listed, name.constData(), server.calls().size(), name.constData(), wallNs / 1e6, name.constData(),
        serverNs / 1e6, name.constData(), (wallNs - serverNs) / 1e6, name.constData(), static_cast<long long>(peak - before));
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
    const int entries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10'000;
    Defaults settings;
    Defaults::replaceStandard(&settings);
    QTemporaryDir support;
    RemoteAccounts::useSupportFolder(support.path());
    {
        GoogleDriveServer google;
        measure(google, settings, entries, 1000);
    }
    {
        OneDriveServer oneDrive;
        measure(oneDrive, settings, entries, 999);
    }
    {
        DropboxServer dropbox;
        measure(dropbox, settings, entries, 2000);
    }
    Defaults::replaceStandard(nullptr);
    return 0;
}
