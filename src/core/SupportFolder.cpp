/*
 * Locates the program's data folder, builds paths inside it and creates it on demand.
 */
#include "core/SupportFolder.h"

#include "core/AppConfig.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

SupportFolder SupportFolder::standard()
{
    return {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + AppConfig::dataFolderName(),
            false};
}

QString SupportFolder::file(const QString& name) const { return path + QLatin1Char('/') + name; }

bool SupportFolder::make() const
{
    if (path.isEmpty() || !QDir().mkpath(path))
        return false;
    // mkpath also succeeds on a folder that already exists, so the access is set back to
    // owner-only on each call.
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
