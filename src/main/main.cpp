/*
 * Starts the program: language preparation, then the Qt application and its identity, then either
 * the usage text or a single window run by the event loop.
 */
#include "main/AppConfig.h"
#include "main/L.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    VKLanguage::waitForPredecessor();
    L::prepareLaunch();
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppConfig::appName());
    QApplication::setApplicationVersion(QStringLiteral(VARNOK_VERSION));
    QApplication::setLayoutDirection(VKLanguage::direction());

    const QStringList arguments = QApplication::arguments();
    // Help returns before a window is built, yet QApplication already exists, so even this path
    // needs a working display platform.
    if (arguments.contains(QStringLiteral("--help"))) {
        std::printf("%s %s\nUsage: varnok-dossa [--dark|--light] [folder]\n", qPrintable(AppConfig::appName()),
            VARNOK_VERSION);
        return 0;
    }

    QMainWindow window;
    window.setWindowTitle(AppConfig::appName());
    auto* label = new QLabel(L::t(QStringLiteral("Choose a folder to tidy."), QStringLiteral("اختر مجلدًا لترتيبه.")));
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(960, 640);
    window.show();
    // A quit called before exec() would have no effect; the zero timer delays it until the loop
    // runs, so the program starts fully and then ends.
    if (arguments.contains(QStringLiteral("--quit")))
        QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
