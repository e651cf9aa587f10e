/*
 * Finds a file's type from its name, then its theme icon, falling back from the exact icon to the
 * generic one and then to plain text, and keeps each picture drawn.
 */
#include "views/FileIcon.h"

#include "platform/IconTheme.h"

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>

QImage FileIcon::forPath(const QString& path, int side)
{
    // Matched by name only: the tiles of a big folder must not open every file.
    static const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    const QString key = type.iconName() + QLatin1Char('@') + QString::number(side);
    static QHash<QString, QImage> drawn;
    if (const auto found = drawn.constFind(key); found != drawn.cend())
        return *found;
    IconTheme::prepare();
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    const QImage image = icon.isNull() ? QImage() : icon.pixmap(side, side).toImage();
    // A null image is kept too, so a type without an icon is searched for just once per size.
    drawn.insert(key, image);
    return image;
}
