#pragma once

#include "moves/Journal.h"

#include <QObject>

class QFileSystemWatcher;

// Tells when the journal changed, whoever changed it: a window of this
// program (EventHub::journalSaved) or another process, such as an undo typed
// in a terminal (the journal folder's file events). A burst of changes is
// told once, a moment after it settles.
class JournalWatch : public QObject {
    Q_OBJECT
public:
    explicit JournalWatch(const Journal& journal, QObject* parent = nullptr);

    static constexpr qint64 settleMs = 300;

Q_SIGNALS:
    void changed();

private:
    void heard();
    void watchFolder();

    Journal journal_;
    QFileSystemWatcher* events_ = nullptr;
    bool pending_ = false;
};
