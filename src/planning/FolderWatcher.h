#pragma once

#include "core/DariVado.h"
#include "moves/Batch.h"
#include "moves/Mover.h"
#include "planning/RuleStore.h"
#include "planning/Rule.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QFileSystemWatcher;
class QThreadPool;

// Keeps the watched folders tidy in the background: when something is written
// into a watched folder or renamed in it, waits until the folder has been quiet
// for `settleSeconds`, then files every entry that matches one of the user's
// enabled rules as one undoable batch through the mover, and announces it on
// EventHub::watcherMoved. One folder level only, nothing recursive. Lives on
// the main thread; a pass lists and moves on a worker of the pool its owner
// gives it, one pass at a time, since moving across file systems copies whole
// files. Files an undo put back (EventHub::filesPutBack) are left alone.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    // Carries a pass's moves out: the mover, unless a test stands in for it.
    // Called on the pass's worker.
    using MoveFiles = std::function<Batch(const std::vector<Mover::Pair>& pairs, const QString& title, const QString& root)>;

    // The rules a pass applies: the stored ones, unless the owner gives its own.
    using Rules = std::function<std::vector<Rule>()>;
    // What a pass asked for by apply() found: the batch when anything moved.
    using Done = std::function<void(const std::optional<Batch>& batch)>;

    // Passes run on `passes`, which must outlive the watcher's last pass. The
    // watched folders and rules are kept in `support`, and its journal records
    // the passes' batches.
    FolderWatcher(QThreadPool& passes, const SupportFolder& support, Rules rules = {}, MoveFiles move = {}, QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Watches the stored watched folders (RuleStore::watchedFolders()) or the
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

    // One rule pass over the folder now, after any pass under way; `done` is
    // called on this thread once it is over, unless the watcher is gone by then.
    void apply(const QString& folder, Done done);
    // True while a pass runs on the pool.
    bool isPassRunning() const { return running_.has_value(); }

    // The deepest folder that holds both.
    static QString common(const QString& a, const QString& b);
    // What to tell the user when files stopped after a round trip.
    static QString roundTripWords(const QStringList& files);

    double settleSeconds = 2.0; // quiet time before a pass and least age of a file moved

private:
    // Where a rule pass put a file, and which watched folders it came through.
    struct Trip {
        QStringList from;
        bool returned = false; // back in a folder it had left: one round trip made
        bool announced = false;
    };
    // What a pass needs, copied on the main thread so the worker shares nothing.
    struct PassInput {
        QString folder;
        std::vector<Rule> rules; // enabled ones only
        QSet<QString> leaveAlone;
        std::map<QString, Trip> trips;
        double settleSeconds = 0;
        QDateTime now;
    };
    // What a pass found and did, handed back to the main thread.
    struct PassOutput {
        std::optional<Batch> batch;
        QStringList stopped;      // files stopped after a round trip, to announce
        QStringList announced;    // trips whose stop is now announced
        QStringList goneAlone;    // left-alone files that are gone
        QStringList goneTrips;    // trips of files that are gone
        bool runAgain = false;    // a matching file was still being written
    };

    // A folder whose pass waits for the one under way, and who waits for its result.
    struct Waiting {
        QString folder;
        std::vector<Done> callers;
    };

    void changed(const QString& folder);
    void queue(const QString& folder, Done done);
    void startNextPass();
    std::optional<PassInput> inputFor(const QString& folder) const;
    static PassOutput run(const PassInput& input, const MoveFiles& move);
    std::optional<Batch> finish(const QString& folder, const PassOutput& output);
    void remember(const Batch& batch);

    QThreadPool& passes_;
    RuleStore store_;
    Rules rules_;
    MoveFiles move_;
    std::optional<QString> running_; // the folder whose pass is on the pool
    std::vector<Waiting> waiting_;   // in the order they asked
    QFileSystemWatcher* events_ = nullptr;
    std::map<QString, quint64> pending_; // the one scheduled pass per folder
    quint64 nextTicket_ = 0;
    QSet<QString> leaveAlone_;
    std::map<QString, Trip> trips_;
};
