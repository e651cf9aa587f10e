#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

// Notifications inside the process, one signal per notification. Observers on
// the main thread connect with Qt::QueuedConnection when posted from elsewhere.
class EventHub : public QObject {
    Q_OBJECT
public:
    static EventHub& shared();

Q_SIGNALS:
    void journalSaved();                         // VarnokDossaJournalSaved
    void rulesChanged();                         // varnokTreskRulesChanged
    // A rule pass of the folder watcher moved files; `batch` holds the Batch.
    void watcherMoved(const QUuid& batchID, const QString& folder, const QVariant& batch);
    // The watcher stopped files that rules kept sending between two watched
    // folders, after their first round trip; `files` are their paths now.
    void watcherStoppedRoundTrip(const QString& folder, const QStringList& files);
    void foldersChanged(const QStringList& folders);
    // An undo or a put-back returned these files (their paths now); the
    // watched folders' rules leave them where they are.
    void filesPutBack(const QStringList& paths);
    // The storage count started, finished, or a drive's quota came in.
    void storageChanged();                       // VarnokDossaStorageChanged
    // A cloud account was linked or signed out.
    void drivesChanged();

private:
    EventHub() = default;
};
