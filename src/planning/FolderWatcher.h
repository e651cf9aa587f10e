#pragma once

#include "core/DariVado.h"
#include "moves/Batch.h"
#include "planning/Rule.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

class QFileSystemWatcher;

// Keeps the watched folders tidy in the background: when something is written
// into a watched folder or renamed in it, waits until the folder has been quiet
// for `settleSeconds`, then files every entry that matches one of the user's
// enabled rules as one undoable batch through the mover, and announces it on
// EventHub::watcherMoved. One folder level only, nothing recursive. Main thread.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    // The one watcher of the program.
    static FolderWatcher& shared();
    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Watches the stored watched folders (RuleStore::watchedFolders) or the
    // given ones, after stopping any earlier watch. Protected folders and
    // folders that cannot be watched are left out. Every watched folder gets
    // one rule pass once it has settled.
    void start();
    void start(const QStringList& folders);
    void stop();
    QStringList watching() const;

    // Files an undo just put back: rules leave them where they are until they
    // are moved or deleted.
    void ignore(const QStringList& paths);

    // One rule pass over the folder; the batch when anything moved.
    std::optional<Batch> apply(const QString& folder);

    // The deepest folder that holds both.
    static QString common(const QString& a, const QString& b);
    // What to tell the user when files stopped after a round trip.
    static QString roundTripWords(const QStringList& files);

    double settleSeconds = 2.0; // quiet time before a pass and least age of a file moved
    std::optional<std::vector<Rule>> rulesOverride;

private:
    // Where a rule pass put a file, and which watched folders it came through.
    struct Trip {
        QStringList from;
        bool returned = false; // back in a folder it had left: one round trip made
        bool announced = false;
    };

    void changed(const QString& folder);
    void remember(const Batch& batch);
    bool isYoung(const DariVado& item) const;

    QFileSystemWatcher* events_ = nullptr;
    std::map<QString, quint64> pending_; // the one scheduled pass per folder
    quint64 nextTicket_ = 0;
    QSet<QString> leaveAlone_;
    std::map<QString, Trip> trips_;
};
