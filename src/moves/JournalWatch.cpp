#include "moves/JournalWatch.h"

#include "core/Clock.h"
#include "core/EventHub.h"

#include <QDir>
#include <QFileSystemWatcher>

JournalWatch::JournalWatch(const Journal& journal, QObject* parent)
    : QObject(parent)
    , journal_(journal)
    , events_(new QFileSystemWatcher(this))
{
    connect(&EventHub::shared(), &EventHub::journalSaved, this, &JournalWatch::heard, Qt::QueuedConnection);
    connect(events_, &QFileSystemWatcher::directoryChanged, this, [this] {
        watchFolder(); // a folder made again since is watched again
        heard();
    });
    watchFolder();
}

void JournalWatch::watchFolder()
{
    // The journal folder is made by the first save; until then its parent
    // tells when it appears.
    const QString folder = journal_.folder();
    const QString watched = QDir(folder).exists() ? folder : journal_.support().path;
    if (!events_->directories().contains(watched) && QDir(watched).exists())
        events_->addPath(watched);
}

void JournalWatch::heard()
{
    if (pending_)
        return;
    pending_ = true;
    Clock::shared().after(settleMs, this, [this] {
        pending_ = false;
        Q_EMIT changed();
    });
}
