// A sibling program of the maker as a small program of its own, for the
// process tests: hands each link it is given to the running program over the
// bus, says how each call went, and stays alive (the program checks who
// called while it handles the link) until its input closes.
// Usage: fake-sibling LINK...
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList links = app.arguments().mid(1);
    if (links.isEmpty()) {
        std::fprintf(stderr, "usage: fake-sibling LINK...\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (const QString& link : links) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("com.varnok.Tresk"), QStringLiteral("/com/varnok/Tresk"),
            QStringLiteral("com.varnok.Tresk"), QStringLiteral("OpenLink"));
        call << link;
        const QDBusMessage answer = bus.call(call, QDBus::Block, 20000);
        if (answer.type() == QDBusMessage::ReplyMessage)
            std::printf("sent\n");
        else
            std::printf("refused: %s\n", answer.errorMessage().toUtf8().constData());
        std::fflush(stdout);
    }
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
