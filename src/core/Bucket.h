#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

// One planned target folder of a tidy run.
struct Bucket {
    Bucket(QString name, std::vector<QUuid> itemIDs, QString symbol, int hue, QString reason);

    QUuid id = QUuid::createUuid();
    QString name; // " / " separates the levels of a nested folder
    std::vector<QUuid> itemIDs;
    QString symbol;
    int hue = 0;
    QString reason;
    bool isEnabled = true;
    std::optional<QString> base; // a subfolder of the tidied folder to plan inside

    // The levels of `name`, each safe as a folder name.
    QStringList pathComponents() const;
    // Where the folder is: under `base` when set, else under `root`. Nothing is created.
    QString folder(const QString& root) const;
    QString displayName() const;
    // `reason` in the interface language. The English reason stays as it is:
    // the planner and the map read it as a key ("Names share", "Merged: ").
    QString shownReason() const;

    // The safe levels of any folder name planned like a bucket's.
    static QStringList components(const QString& name);
    // One level made safe as a folder name (never empty, "." or "..").
    static QString safeLevel(const QString& level);
    static QString folderFor(const QString& name, const QString& start);
    // A planned folder's name as every window shows it: its levels joined by
    // " › " ("Documents › 2024"), as the map and the reasons name them.
    static QString shownPath(const QString& name);

    bool operator==(const Bucket&) const = default;
};
