#include "platform/TypeDescriptions.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace {

// Every description of one type, by language ("" for the untagged English one).
QHash<QString, QString> readDescriptions(const QString& mimeName)
{
    QHash<QString, QString> found;
    // A type name never holds "..", but it comes from file names in the end:
    // keep it to one folder and one file below the mime folder.
    if (mimeName.count(QLatin1Char('/')) != 1 || mimeName.contains(QLatin1String("..")))
        return found;
    const QString path = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
        QStringLiteral("mime/") + mimeName + QStringLiteral(".xml"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return found;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("comment"))
            continue;
        const QString language = xml.attributes().value(QLatin1String("xml:lang")).toString();
        const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        if (!text.isEmpty() && !found.contains(language))
            found.insert(language, text);
    }
    return found;
}

} // namespace

QString TypeDescriptions::description(const QString& mimeName, const QString& language)
{
    // A folder browser asks once per row; each type's file is read once.
    static QMutex mutex;
    static QHash<QString, QHash<QString, QString>> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.find(mimeName);
    if (it == cache.end())
        it = cache.insert(mimeName, readDescriptions(mimeName));
    return it->value(language == QLatin1String("en") ? QString() : language);
}
