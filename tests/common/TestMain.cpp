// Every test process runs with a private home and XDG folders, so no test can
// read or write the user's real settings, support folder or Trash.
#include "common/ChildMode.h"

#ifdef VARNOK_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The environment must be complete before the application object is built, since Qt picks its
// platform plugin then. `home` is a local of main, so the folder lasts until the tests are over.
int main(int argc, char** argv)
{
    // A platform set by the caller is kept; otherwise no display is needed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    qputenv("VARNOK_TEST", "1");
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/varnok-test-XXXXXX"));
    if (!home.isValid())
        return 2;
    const QString root = home.path();
    for (const char* sub : {"config", "data", "cache", "runtime"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/runtime")).toUtf8());
    // A fixed language keeps texts independent of the machine's locale.
    qputenv("LANGUAGE", "en_GB");
    qputenv("LC_ALL", "en_GB.UTF-8");

    TestApplication app(argc, argv);
    // A returned code ends the process here, before Google Test reads the arguments.
    if (const auto code = TestSupport::runChildMode())
        return *code;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
