/*
 * Looks up an installed program by its desktop entry and starts programs detached from this one.
 * find() locates the entry by id, reads its icon and Exec line through mainKey(), and lets
 * programOf() turn the latter into an executable path, which a caller can pass to launch().
 */
#include "suite/SiblingApps.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// A key of the entry's main group; other groups (actions) have their own.
QString mainKey(const QString& desktopFile, QLatin1StringView key)
{
    QFile file(desktopFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool inMain = false;
    // With the "=" included, a translated key such as "Icon[de]=" does not match "Icon=".
    const QString prefix = key + QLatin1Char('=');
    for (int lines = 0; !file.atEnd() && lines < 2000; ++lines) {
        const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inMain = line == QLatin1String("[Desktop Entry]");
        else if (inMain && line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return {};
}

// The program of an Exec line: its first word, quoted or not.
QString programOf(const QString& exec)
{
    QString program;
    if (exec.startsWith(QLatin1Char('"'))) {
        // A quoted path may hold spaces: "/opt/My App/run" --new gives /opt/My App/run. Without a
        // closing quote there is no program.
        const qsizetype end = exec.indexOf(QLatin1Char('"'), 1);
        program = end > 0 ? exec.mid(1, end - 1) : QString();
    } else {
        program = exec.section(QLatin1Char(' '), 0, 0);
    }
    if (program.isEmpty())
        return {};
    if (program.startsWith(QLatin1Char('/')))
        return QFileInfo(program).isExecutable() ? program : QString();
    // A bare name is looked up in PATH; a relative path is refused.
    return program.contains(QLatin1Char('/')) ? QString() : QStandardPaths::findExecutable(program);
}

} // namespace

namespace SiblingApps {

std::optional<Installed> find(const QString& bundleID)
{
    if (bundleID.isEmpty() || bundleID.contains(QLatin1Char('/')))
        return std::nullopt;
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, bundleID + QStringLiteral(".desktop"));
    if (path.isEmpty())
        return std::nullopt;
    // The program may be empty although the entry exists; launch() then returns false.
    return Installed {path, mainKey(path, QLatin1StringView("Icon")), programOf(mainKey(path, QLatin1StringView("Exec")))};
}

bool launch(const QString& executable, const QStringList& arguments)
{
    return !executable.isEmpty() && QProcess::startDetached(executable, arguments);
}

} // namespace SiblingApps
