// The maker's secure-records app (Varnok Cofra) as a small program of its
// own, for the process tests: started by its desktop entry with a connect
// link, it seals the grant written beside it (<program>.grant: server, token,
// key, email) to the link's key and hands the answer to the running program
// over the bus. It stays alive while the program checks who answered, until
// <program>.done appears, its folder is gone, or a minute has passed.
// Usage: fake-cofra CONNECT-LINK
#include "securerecords/VaultConnectRequest.h"
#include "securerecords/VaultCrypto.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

int fail(const char* why)
{
    std::fprintf(stderr, "fake-cofra: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return fail("usage: fake-cofra CONNECT-LINK");
    const auto request = VaultConnectRequest::fromLink(QUrl(args[1]));
    if (!request)
        return fail("not a connect link");
    const QString self = QCoreApplication::applicationFilePath();
    QFile written(self + QStringLiteral(".grant"));
    if (!written.open(QIODevice::ReadOnly))
        return fail("no grant beside the program");
    nlohmann::json grant = nlohmann::json::parse(written.readAll().toStdString(), nullptr, false);
    if (!grant.is_object())
        return fail("the grant beside the program is not JSON");
    grant["space"] = request->app.toStdString();
    grant["nonce"] = request->nonce.toStdString();
    const auto sealed = VaultCrypto::sealTo(request->publicKey, QByteArray::fromStdString(grant.dump()), QStringLiteral("grant:") + request->app);
    if (!sealed.ok())
        return fail("the grant could not be sealed");
    const QString answer = request->replyScheme + QStringLiteral("://cofra?grant=") + QString::fromLatin1(QUrl::toPercentEncoding(sealed.value()));

    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("com.varnok.Tresk"), QStringLiteral("/com/varnok/Tresk"),
        QStringLiteral("com.varnok.Tresk"), QStringLiteral("OpenLink"));
    call << answer;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 20000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return fail("the program did not take the answer");
    QElapsedTimer alive;
    alive.start();
    while (QFile::exists(self) && !QFile::exists(self + QStringLiteral(".done")) && alive.elapsed() < 60000)
        QThread::msleep(50);
    return 0;
}
