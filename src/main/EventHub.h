#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

// Notifications inside the process, one signal per notification. Observers on
// the main thread connect with Qt::QueuedConnection when posted from elsewhere.
class EventHub : public QObject {
    Q_OBJECT
public:
    static EventHub& shared();

Q_SIGNALS:
    void journalSaved();                         // VarnokDossaJournalSaved
    void rulesChanged();                         // varnokTreskRulesChanged
    void watcherMoved(const QUuid& batchID, const QString& folder);
    void foldersChanged(const QStringList& folders);

private:
    EventHub() = default;
};
