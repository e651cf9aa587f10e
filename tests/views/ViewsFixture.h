#pragma once

#include "core/Bucket.h"
#include "core/DariVado.h"
#include "core/VizeVuzi.h"

#include <QString>
#include <vector>

// Files and planned folders for the views' tests: no reading, just the records.
inline DariVado fileNamed(const QString& name, DariVado::Kind kind = DariVado::Kind::document, bool read = true)
{
    DariVado file(QStringLiteral("/tmp/views-test/") + name, kind, 1000, std::nullopt, std::nullopt);
    file.analysed = read;
    return file;
}

inline std::vector<DariVado> manyFiles(int count)
{
    std::vector<DariVado> files;
    for (int i = 0; i < count; ++i)
        files.push_back(fileNamed(QStringLiteral("file %1.pdf").arg(i), DariVado::Kind::pdf));
    return files;
}

inline Bucket folderOf(const QString& name, const std::vector<DariVado>& files, QString reason = QStringLiteral("Because"))
{
    std::vector<QUuid> ids;
    for (const DariVado& file : files)
        ids.push_back(file.id);
    return Bucket(name, ids, QStringLiteral("folder"), 0, std::move(reason));
}

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

// A press and release of one button at a point of the widget, as the window system sends them.
inline void clickAt(QWidget* widget, Qt::MouseButton button, QPointF at)
{
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}
