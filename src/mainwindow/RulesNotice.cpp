#include "mainwindow/RulesNotice.h"

#include "core/EventHub.h"
#include "core/L.h"
#include "mainwindow/MainWindow.h"
#include "moves/Batch.h"
#include "panels/Toast.h"
#include "platform/Path.h"

#include <QFileInfo>
#include <QPointer>

namespace RulesNotice {

QString words(const Batch& batch)
{
    const QString folder = QFileInfo(batch.root).fileName();
    const qint64 count = batch.movedCount();
    return L::t(QStringLiteral("Rules moved ") + L::files(count) + QStringLiteral(" in ") + folder + QStringLiteral("."),
        QStringLiteral("نقلت القواعد ") + L::files(count) + QStringLiteral(" في ") + folder + QStringLiteral("."));
}

void moved(MainWindow& window, const Batch& batch)
{
    Toast::show(words(batch), QStringLiteral("checkmark.circle.fill"), &window);
    const auto open = window.run().folder();
    // Mid-sort the folder cannot be opened again: the sort's own end reads it.
    if (!open || window.run().isMoving())
        return;
    // A file that left the open folder would still be drawn where it was.
    const QString here = Path::clean(*open);
    for (const Batch::Move& move : batch.moves)
        if (Path::clean(QFileInfo(move.from).path()) == here) {
            window.open(*open);
            return;
        }
}

void install(MainWindow& window)
{
    // The watcher's passes run on a worker: its batches arrive queued.
    const QPointer<MainWindow> self(&window);
    QObject::connect(&EventHub::shared(), &EventHub::watcherMoved, &window,
        [self](const QUuid&, const QString&, const QVariant& batch) {
            if (self && batch.canConvert<Batch>())
                moved(*self, batch.value<Batch>());
        },
        Qt::QueuedConnection);
}

} // namespace RulesNotice
