#include "mainwindow/LoginItem.h"

#include "core/AppConfig.h"
#include "core/StoredJson.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace {

Q_LOGGING_CATEGORY(lcLogin, "com.varnok.tresk.login")

// An Exec value quoted as the desktop entry format asks, so a path with spaces
// or quotes stays one argument.
QString quoted(const QString& path)
{
    QString escaped = path;
    for (const char* special : {"\\", "\"", "`", "$"})
        escaped.replace(QString::fromLatin1(special), QStringLiteral("\\") + QString::fromLatin1(special));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The desktop starts the program a person starts, not the window program it
// hands over to, so the entry names what the person knows.
QString startedProgram()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + AppConfig::entryProgramName();
}

} // namespace

namespace LoginItem {

QString entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/varnok-dossa.desktop");
}

bool opensAtLogin()
{
    QFile entry(entryPath());
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    // An entry switched off by the desktop's own settings counts as off.
    const QByteArray text = entry.readAll();
    return !text.contains("\nHidden=true") && !text.contains("\nX-GNOME-Autostart-enabled=false");
}

void setOpensAtLogin(bool on)
{
    const QString path = entryPath();
    if (!on) {
        if (QFile::exists(path) && !QFile::remove(path))
            qCWarning(lcLogin) << "could not remove" << path;
        return;
    }
    QDir().mkpath(QFileInfo(path).path());
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + AppConfig::appName() + QStringLiteral("\nExec=")
        + quoted(startedProgram()) + QStringLiteral("\nX-GNOME-Autostart-enabled=true\nTerminal=false\n");
    QString why;
    if (!StoredJson::writeWhole(path, text.toUtf8(), &why))
        qCWarning(lcLogin) << "could not save" << path << why;
}

} // namespace LoginItem
