// The maker's menu-bar app as a small program of its own, for the process
// tests: serves single sign-on at the socket path it is given, handing out one
// grant, until it is killed. Usage: fake-pember SOCKET TOKEN EMAIL
#include "FakeMenuBarApp.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: fake-pember SOCKET TOKEN EMAIL\n");
        return 2;
    }
    FakeMenuBarApp bar(args[1]);
    if (!bar.isListening())
        return 1;
    const QByteArray token = args[2].toUtf8();
    const QByteArray email = args[3].toUtf8();
    bar.answer = [token, email](const QByteArray& request) {
        if (request.contains("\"status\""))
            return QByteArray(R"({"ok":true,"signedIn":true,"email":")") + email + "\"}";
        return FakeMenuBarApp::grant(token, email);
    };
    std::printf("listening\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
