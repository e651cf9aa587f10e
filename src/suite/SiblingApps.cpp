#include "suite/SiblingApps.h"

#include <QFile>
#include <QStandardPaths>

namespace {

// The Icon key of the entry's main group; other groups (actions) have their own.
QString iconOf(const QString& desktopFile)
{
    QFile file(desktopFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool inMain = false;
    for (int lines = 0; !file.atEnd() && lines < 2000; ++lines) {
        const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inMain = line == QLatin1String("[Desktop Entry]");
        else if (inMain && line.startsWith(QLatin1String("Icon=")))
            return line.mid(5).trimmed();
    }
    return {};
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
    return Installed {path, iconOf(path)};
}

} // namespace SiblingApps
