/*
 * Turns a bucket's name, with levels separated by " / ", into a folder path and into text for
 * display. For paths, each level goes through safeLevel() before it is joined to the start folder;
 * the display functions use the name as it is. Reasons are stored as English sentences and put
 * into Arabic only when shown.
 */
#include "core/Bucket.h"

#include "core/DariVado.h"
#include "core/L.h"
#include "core/SafeName.h"
#include "platform/Path.h"

#include <QDir>

namespace {


} // namespace

QString Bucket::safeLevel(const QString& text)
{
    QString level = text;
    level = SafeName::withoutBidiControls(SafeName::withoutControls(level));
    level.replace(QLatin1Char('/'), QLatin1Char('-'));
    level.replace(QLatin1Char(':'), QLatin1Char('-'));
    level = level.trimmed();
    // "..cache" becomes "cache", and ".." becomes empty and so ends as "Sorted", instead of naming
    // the parent folder.
    while (level.startsWith(QLatin1Char('.')))
        level.remove(0, 1);
    // A level longer than a file system allows could never be made.
    if (const QString cut = SafeName::capped(level); cut.size() != level.size())
        level = cut.trimmed();
    return level.isEmpty() ? QStringLiteral("Sorted") : level;
}

Bucket::Bucket(QString name, std::vector<QUuid> itemIDs, QString symbol, int hue, QString reason)
    : name(std::move(name))
    , itemIDs(std::move(itemIDs))
    , symbol(std::move(symbol))
    , hue(hue)
    , reason(std::move(reason))
{
}

QStringList Bucket::components(const QString& name)
{
    QStringList levels;
    // Only a slash with spaces around it separates levels: "Work / 2024" gives two, while "A/B"
    // stays one and becomes "A-B".
    for (const QString& level : name.split(QStringLiteral(" / ")))
        levels << safeLevel(level);
    return levels;
}

QString Bucket::folderFor(const QString& name, const QString& start)
{
    QString path = start;
    for (const QString& level : components(name))
        path = Path::clean(path + QLatin1Char('/') + level);
    return path;
}

QStringList Bucket::pathComponents() const { return components(name); }

// A bucket with its own base ignores the given root.
QString Bucket::folder(const QString& root) const { return folderFor(name, base.value_or(root)); }

QString Bucket::shownReason() const
{
    if (!L::isArabic())
        return reason;
    // These prefixes must match the stored sentences exactly. Names share "Invoice" loses its
    // prefix and closing quote, leaving Invoice to be quoted anew; a reason with no known prefix
    // is shown as stored.
    const QString namesShare = QStringLiteral("Names share \"");
    if (reason.startsWith(namesShare) && reason.endsWith(QLatin1Char('"')))
        return QStringLiteral("أسماؤها تشترك في ") + L::quoted(reason.mid(namesShare.size()).chopped(1));
    const QString merged = QStringLiteral("Merged: ");
    if (reason.startsWith(merged))
        return QStringLiteral("دُمجت: ") + L::list(reason.mid(merged.size()).split(QStringLiteral(", ")));
    const QString rule = QStringLiteral("Your rule: ");
    if (reason.startsWith(rule))
        return QStringLiteral("قاعدتك: ") + L::name(reason.mid(rule.size()));
    return reason;
}

QString Bucket::shownPath(const QString& name)
{
    return QString(name).replace(QStringLiteral(" / "), QStringLiteral(" › "));
}

QString Bucket::displayName() const
{
    if (!base)
        return name;
    // With base "/data/Photos" and name "Trips" this gives "Photos › Trips".
    return FileName::lastComponent(*base) + QStringLiteral(" › ") + name;
}


