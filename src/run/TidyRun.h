#pragma once
#include "cloud/RemoteAccounts.h"
#include "moves/NowDoing.h"
#include "planning/TidyScore.h"
#include "core/DariVado.h"
#include "core/VizeVuzi.h"
#include "moves/Batch.h"
#include "moves/Mover.h"
#include "planning/Duplicates.h"
#include "planning/FolderVerdict.h"
#include "planning/RuleStore.h"
#include "planning/Scanner.h"
#include "reading/Thumbnails.h"
#include "core/Inbox.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <atomic>
#include <deque>
#include <mutex>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AnalysisCache;
class MoveCounter;
class PlaceNamer;
class QThreadPool;
class Remembered;
class WorkPools;

// The run of one tidy in one folder, without any widget: opening and listing,
// reading every file in the background, finding copies and naming places,
// making the plan, and the edits a person makes to it. The main window observes
// it and sends it the person's actions; scripted runs and tests drive it alone.
//
// Every asynchronous step captures the run's generation when it starts and is
// dropped when it comes back for an older run. Lives on the main thread.
class TidyRun : public QObject {
    Q_OBJECT
public:
    enum class Phase { empty, reading, planning, ready, sorting, sorted, undoing };

    // The colour a narration line is shown in.
    enum class Tone { cyan, tertiary, secondary, warn, ok, accent, purple, copies };
    struct Line {
        QString text;
        QString symbol;
        Tone tone = Tone::cyan;
        bool notable = true;
    };

    enum class OpenResult { listing, missing, refused };

    // The readers queue's width for a machine with `processors` active cores.
    static int readerThreads(int processors);
    // Path, size and modification time (seconds as the shortest floating-point text).
    static QString memoryKey(const DariVado& file);

    // File readings go to the reading pool (its waiting work is dropped when a
    // new run starts reading); listings, places and plans to the listing pool;
    // digests of same-size files to the fingerprints pool.
    // What the run learns from the person (projects, people, looks) goes to
    // `remembered`, which must outlive the run. The journal, the read files,
    // the places and the rules are kept in `support`.
    TidyRun(WorkPools& pools, Remembered& remembered, const SupportFolder& support, QObject* parent = nullptr);
    // The pools every window's background work runs on.
    WorkPools& pools() const { return pools_; }
    // The projects, people and looks the person taught the program.
    Remembered& remembered() const { return taught_; }
    // Where every batch of this program is recorded.
    const Journal& journal() const { return journal_; }
    // What reading learned about each file, kept across runs.
    AnalysisCache& readings() const { return *readings_; }
    PlaceNamer& places() const { return *places_; }
    ~TidyRun() override;

    // ---- Replaceable services (tests, scripted runs) ----------------------
    std::function<DariVado(const DariVado&)> analyse;                      // the file reader
    std::function<std::optional<DariVado::Place>(double, double)> namePlace; // one place lookup
    std::function<std::optional<RemoteAccount>(const QString&)> accountAt;  // linked drive of a path
    // Lists a drive folder; returns the listing or sets the reason it failed.
    std::function<std::optional<Scanner::Result>(const RemoteAccount&, const QString&, QString& failure)> listDrive;
    // Where the windows' thumbnails take the pictures of a drive's files from.
    Thumbnails::RemoteSource remotePictures;

    // ---- Opening ----------------------------------------------------------
    // Starts a new run for the folder: checks it, lists it in the background and
    // presents the listing. Refused (with a toast) for protected folders and
    // while files are being moved.
    OpenResult open(const QString& folder);
    // Supersedes the run and shows no folder.
    bool goHome();
    // At quit: the reading threads stop after the file each has in hand. What
    // they have not read is read next time.
    void stopReading();
    // Turns a listing into the new run and starts reading.
    void present(Scanner::Result listing, const QString& folder, const QSet<QString>& ticked,
        const std::vector<FolderVerdict>& verdicts, const std::optional<RemoteAccount>& account = std::nullopt);
    // True while a batch is being carried out or put back: nothing may start a new run.
    bool isMoving() const { return phase_ == Phase::sorting || phase_ == Phase::undoing; }

    static QSet<QString> includedSubfolders(const QString& folder);
    static void setIncluded(const QSet<QString>& subfolders, const QString& folder);

    // ---- State --------------------------------------------------------------
    Phase phase() const { return phase_; }
    void setPhase(Phase phase);
    quint64 generation() const { return generation_; }
    const std::optional<QString>& folder() const { return folder_; }
    const std::optional<RemoteAccount>& remoteAccount() const { return account_; }
    const std::vector<DariVado>& items() const { return items_; }
    const std::vector<Scanner::Skipped>& skipped() const { return skipped_; }
    const std::vector<FolderVerdict>& verdicts() const { return verdicts_; }
    const VizeVuzi& plan() const { return plan_; }
    const QSet<QUuid>& movedAway() const { return movedAway_; }
    const QSet<QUuid>& movedToDuplicates() const { return movedToDuplicates_; }
    int readCount() const { return readCount_; }
    int unsureCount() const { return unsureCount_; }
    int rememberedCount() const { return remembered_; }
    const std::vector<Line>& lines() const { return lines_; }
    const QHash<QString, DariVado>& memory() const { return memory_; }
    // The run's files without those already moved away, in listing order.
    // Built once per change to the files and shared: callers on the window's
    // thread read it by reference, background work keeps its own hold on it.
    const std::vector<DariVado>& presentFiles() const { return *presentShared(); }
    std::shared_ptr<const std::vector<DariVado>> presentShared() const;
    std::shared_ptr<const std::vector<DariVado>> itemsShared() const;
    qint64 presentCount() const { return qint64(items_.size()) - movedAway_.size(); }
    // What Zuro would move now and the renames it would make, counted without
    // copying the files (the chrome asks on every refresh).
    VizeVuzi::Counts movingCount() const;
    qint64 renameCount() const;
    const DariVado* item(const QUuid& id) const;

    // ---- The plan and its edits -------------------------------------------
    // The one door through which a plan reaches the run.
    void show(VizeVuzi plan);
    int includedCount(const Bucket& bucket) const;
    bool toggleBucket(const QUuid& bucketID);
    // Only while reading, planning or ready.
    bool toggleItem(const QUuid& fileID);
    // The name passes the path-component gate; false when nothing changed.
    bool renameBucket(const QUuid& bucketID, const QString& name);
    void setRenames(bool on);
    void setNewName(const QUuid& fileID, const std::optional<QString>& name);
    void setKeepName(const QUuid& fileID, bool keep);
    // What Zuro would move, without any pair whose destination leaves the open folder.
    std::vector<VizeVuzi::Move> movesInside() const;
    // The same for any plan and files: thread-safe, so a sort can ask it on a worker.
    static std::vector<VizeVuzi::Move> movesInside(const VizeVuzi& plan, const std::vector<DariVado>& present, const QString& folder);
    // The folders already inside the open one (not those of included subfolders).
    QStringList existingFolders() const;
    // Every file the plan is unsure about, among the present ones.
    std::vector<DariVado> unsureFiles() const;
    // Unticks every file that passes the test: it stays where it is.
    void leave(const std::function<bool(const DariVado&)>& test);
    // One file's decision: into the planned folder of that name, a new one, or
    // (none) left where it is.
    void reassign(const QUuid& fileID, const std::optional<QString>& folder);
    // Gathers a person's photos under "People / " and the name.
    void giveFolder(const QString& person, const std::vector<QUuid>& ids);
    // "People: Ann, Bo and Cy", or how many faces wait for a name; empty without faces.
    QString peopleTitle() const;
    // Adds a narration line (said() tells the window).
    void say(const QString& english, const QString& arabic, const QString& symbol, Tone tone, bool notable = true);
    // The plan as plain text lines, for scripted runs and self-checks.
    QString describePlan() const;
    // Copies among the present files that were read (the chrome's count).
    int duplicateExtras() const { return duplicateExtras_; }

    // ---- The score ------------------------------------------------------------
    // Scores the open folder as it is now and keeps the result in lastScore().
    TidyScore::Assessment assessScore();
    int lastScore() const { return lastScore_; }
    // Whether the open folder has been scored yet (lastScore() is 0 until then).
    bool hasScore() const { return scored_; }
    const TidyScore::Assessment& lastAssessment() const { return lastAssessment_; }
    // assessScore() for a big folder on a worker; `then` runs on the main
    // thread once the score is in (a later request's score wins), unless the
    // run was left meanwhile. A small folder is scored at once.
    void assessScoreThen(std::function<void()> then);

    // ---- Moving: Zuro, copies into "Duplicates" and undo ------------------------
    // One moving of files as the window shows it, handed over just before the
    // mover starts; `counter` says how many files have really moved so far, so
    // flights never run ahead of the disk.
    struct Motion {
        enum class Kind { sort, duplicates, undo };
        Kind kind = Kind::sort;
        std::vector<QUuid> ids;                       // files in the order they move
        QHash<QUuid, QUuid> bucketFor;                // file -> its planned folder
        QHash<QUuid, std::pair<QString, QString>> captions; // renamed files: old and new name
        std::shared_ptr<MoveCounter> counter;         // none for an undo: it has finished already
        int total = 0;                                // files and folders moving
    };
    // Shows a motion and calls `done` exactly once when it has nothing more to
    // show (at once when it shows nothing). Unset: every motion ends at once.
    std::function<void(const Motion& motion, std::function<void()> done)> animate;

    struct SortResult {
        Batch batch;
        std::vector<QUuid> moved;  // what the sort meant to move, in move order
        QSet<QUuid> away;          // what really moved
        std::vector<QUuid> failed; // moved minus away, in move order
        QHash<QUuid, int> counts;  // per planned folder, files that arrived
        int folderCount = 0;       // distinct destination folders of the done moves
        int before = 0;            // the score before and after
        int after = 0;
        int movedFolders = 0;      // folders moved to their family
        QString headline;          // "All tidy", or "Partly sorted" when files stayed
        QString detail;            // the done card's sentence
        QString spoken;            // "All tidy. …"
        QString trouble;           // how many stayed and why; empty when all moved
    };
    // Zuro: carries out the plan on screen as one journaled batch on the moving
    // pool. False (and nothing changes) unless ready with something to move.
    // The moves are worked out on a worker; the run is sorting from the press
    // on, and goes back to ready when no move passes the folder's gate.
    bool sort();
    const std::optional<Batch>& lastBatch() const { return lastBatch_; }
    // The sentence of a sort that moved nothing, with the mover's reason.
    static QString nothingMovedText(const std::optional<Mover::Problem>& problem);
    // Once per cut-off sort of the open folder: how far it got, as a warning.
    std::optional<QString> takeCutShortNotice();
    // Call when the journal changed: a sorted folder whose batch was put back
    // elsewhere is opened again as it now is.
    void checkLastBatch();

    // Moves every copy but the kept one of each group into "Duplicates", only
    // while ready or sorted. False when nothing was started.
    bool moveDuplicates(const std::vector<DuplicateGroup>& groups);

    // The batch Undo puts back now: this window's last one while the journal
    // still has it not undone, else the journal's newest undoable batch.
    std::optional<Batch> undoableBatch() const;
    struct UndoQuestion {
        QString message;
        QString detail;
    };
    std::optional<UndoQuestion> undoQuestion() const;
    struct UndoResult {
        Batch batch;
        std::vector<QUuid> returned; // files of this run that came back, in the mover's order
        QString summary;             // the toast
        bool ours = false;           // shown file by file in the open folder
    };
    // Puts the chosen batch back on the moving pool. False when moving already or none.
    bool undo();
    // The now-doing sentence of a file going back (empty for an unknown one).
    std::vector<NowDoing::Piece> backWords(const QUuid& id) const;
    // The sentence of a file leaving for its planned folder.
    std::vector<NowDoing::Piece> sortWords(const QUuid& id) const;

Q_SIGNALS:
    void phaseChanged(TidyRun::Phase phase);
    void presented();                 // a new listing is the run now
    // One file's reading arrived, with the narration's line about it (made
    // on the reading thread; an empty text has nothing to say).
    void itemRead(const QUuid& id, const TidyRun::Line& line);
    void itemsChanged();              // several files changed (copies, places)
    void planChanged(); // a new plan came through show()
    void planEdited();  // the person changed the plan on screen
    void said(const TidyRun::Line& line);
    void refused(const QString& text);         // a warning toast
    void notice(const QString& text, const QString& symbol); // an ordinary toast
    void working(const QString& text);         // the map's working line
    void progressChanged(double progress);
    void planReady();                 // the ready steps ran
    // The language model's note beside the plan: what it is doing (working)
    // or what it did; an empty text hides the note.
    void modelNote(const QString& text, bool working);

    // Moving. Every signal comes on the main thread. fileMoved comes once per
    // file that really landed (from: where it was; to: where it is now), in
    // the mover's order, a few at a time while the batch runs; folders moved
    // by a plan's merges and folder moves are not files and give none.
    // fileReturned comes once per file of this run put back by an undo, when
    // the put-back has finished, before undoFinished.
    void motionStarted(const TidyRun::Motion& motion);
    void fileMoved(const QUuid& id, const QString& from, const QString& to);
    void fileReturned(const QUuid& id, const QString& from, const QString& to);
    void sortFinished(const TidyRun::SortResult& result);
    // A sort that moved nothing, and why; the run is ready again.
    void sortFailed(const QString& text);
    void duplicatesMoved(int moved, const std::vector<QUuid>& failed);
    void undoStarted(qint64 total);
    void undoFinished(const TidyRun::UndoResult& result);
    void scoreChanged(int score);

private:
    struct Reading;
    struct Listed;
    struct Arrival;
    // A listing turned into the run's records, with what presenting and
    // reading need of them; made on a worker for local folders.
    struct Prepared {
        std::vector<DariVado> items;
        QHash<QUuid, int> positions;
        int remembered = 0;
        std::vector<DariVado> unread; // smallest first
        // A copy of items made on the worker, to share until the files change.
        std::shared_ptr<const std::vector<DariVado>> shared;
    };
    static Prepared prepare(std::vector<DariVado> listed, const QHash<QString, DariVado>& memory);
    void presentPrepared(Prepared prepared, std::vector<Scanner::Skipped> skipped, const QString& folder, const QSet<QString>& ticked,
        const std::vector<FolderVerdict>& verdicts, const std::optional<RemoteAccount>& account);
    void drainInbox();
    // The progress and the working line once for all results handled since the last report.
    void reportProgress();
    void list(const QString& folder, const QSet<QString>& ticked);
    void openAccount(const RemoteAccount& account, const QString& folder);
    void narratePresented(const QSet<QString>& ticked);
    void readAll(std::vector<DariVado> unread);
    void filesChanged();
    // The plan changed in place: counts made for it are old, and the window hears.
    void edited();
    // `replaced` takes the record the result replaces, so the window's thread
    // does not free it: it goes back to the reading threads with the result.
    void handleResult(const std::shared_ptr<Reading>& reading, const DariVado& result, const Line& line, std::optional<DariVado>& replaced);
    void received(const DariVado& result, const Line& line, std::optional<DariVado>& replaced);
    void remember(const DariVado& file);
    void firstLook(quint64 generation);
    void planFirstLook(quint64 generation, std::shared_ptr<const std::vector<DariVado>> files);
    void watchdog(const std::shared_ptr<Reading>& reading);
    void finishReading(quint64 generation);
    void findCopies(quint64 generation);
    void hashCopies(quint64 generation, int count, std::shared_ptr<const std::vector<DariVado>> files);
    // The prints the workers made, on their way into the run's records.
    struct PrintsTaken {
        quint64 generation = 0;
        quint64 version = 0; // filesVersion_ when the files were copied for hashing
        std::shared_ptr<QHash<QUuid, std::optional<QString>>> prints;
        std::shared_ptr<std::vector<DariVado>> files; // that copy, with the prints
        qint64 extras = 0;
        size_t next = 0; // the next of items_ to take its print
        bool changed = false;
    };
    void takePrints(const std::shared_ptr<PrintsTaken>& taking);
    // Calls `then` with the shared copy of the files; a big folder's copy is
    // made a slice per turn when the run's steps are running.
    void shareFilesThen(quint64 generation, std::function<void(std::shared_ptr<const std::vector<DariVado>>)> then);
    // Calls `then` with the shared present files, as presentShared() has them;
    // made a slice per turn like shareFilesThen's where that can be.
    void presentFilesThen(std::function<void(std::shared_ptr<const std::vector<DariVado>>)> then);
    // A copy of the files made a slice per turn, and who waits for it.
    struct SlicedCopy {
        quint64 generation = 0;
        quint64 version = 0; // filesVersion_ the copied part is current with
        std::vector<DariVado> files;
        std::vector<std::function<void(std::shared_ptr<const std::vector<DariVado>>)>> waiting;
    };
    void copySlice(const std::shared_ptr<SlicedCopy>& copy);
    // The file at `changed` was just replaced by its reading (filesChanged()
    // was called for it): the copy under way takes it along.
    void keepCopyCurrent(size_t changed);
    void namePlaces(quint64 generation);
    void makePlan(quint64 generation);
    // Lets the local language model improve the plan on screen when it is
    // switched on and set up; false when the ready steps should run at once.
    bool improveWithModel(quint64 generation);
    void readySteps();
    void makeReady(quint64 generation);
    void learnProjects() const;
    void bumpGeneration();
    // Hands `work` from any thread to the main thread, where it runs as one of
    // the run's steps if the run still exists by then.
    static void deliver(const QPointer<TidyRun>& run, std::function<void()> work);
    // Runs `work` now, or after the steps that wait when this turn of the
    // event loop already holds a share of the run's work.
    void step(std::function<void()> work);
    // Runs `work` on a later turn, after the steps already waiting.
    void later(std::function<void()> work);
    void bookTurn();
    void runSteps();
    // Frees what `leftovers` holds on a background thread instead of this one.
    void dropLater(std::shared_ptr<const void> leftovers);
    struct Landing;
    static std::shared_ptr<Landing> startLanding(const std::vector<std::pair<QString, QString>>& pairs, const std::vector<QUuid>& ids);
    struct SortInput;
    struct SortSetup;
    static SortSetup prepareSort(const SortInput& input);
    const Bucket* plannedBucket(const QUuid& fileID) const;
    void startSort(SortSetup setup);
    void drainLanding(const std::shared_ptr<Landing>& landing);
    void finishSort(const Batch& batch, const std::vector<QUuid>& moved, int movedFolders, const std::optional<Mover::Problem>& problem);
    void describeSort(SortResult& result, const std::optional<Mover::Problem>& problem) const;
    void finishDuplicates(const Batch& batch, const std::vector<QUuid>& extras);
    void finishUndo(const Batch& batch, const Mover::UndoResult& result, bool ours);
    void runMotion(const Motion& motion, std::function<void()> done);
    void countDuplicates();
    void countUnsure();
    struct ScoreInput;
    ScoreInput scoreInput() const;
    void keepScore(const TidyScore::Assessment& assessment);
    void forgetScore();

    WorkPools& pools_;
    Remembered& taught_;
    const Journal journal_;
    const RuleStore ruleStore_;
    // Shared with the work on the pools, which may finish after the run.
    const std::shared_ptr<AnalysisCache> readings_;
    const std::shared_ptr<PlaceNamer> places_;
    QThreadPool& readers_;
    QThreadPool& background_;
    Phase phase_ = Phase::empty;
    quint64 generation_ = 0;
    quint64 openTicket_ = 0; // listings in flight; a newer open or home voids older ones
    std::shared_ptr<std::atomic<quint64>> live_;
    std::optional<QString> folder_;
    std::optional<RemoteAccount> account_;
    std::vector<DariVado> items_;
    QHash<QUuid, int> positions_;
    std::vector<Scanner::Skipped> skipped_;
    std::vector<FolderVerdict> verdicts_;
    VizeVuzi plan_;
    QSet<QUuid> movedAway_;
    // Snapshots of items_ and of the files not moved away; every change to
    // either drops them (filesChanged()).
    mutable std::shared_ptr<const std::vector<DariVado>> itemsSnapshot_;
    mutable std::shared_ptr<const std::vector<DariVado>> presentSnapshot_;
    // The copy of items_ being made a slice per turn, if any.
    std::shared_ptr<SlicedCopy> copying_;
    QSet<QUuid> movedToDuplicates_;
    int readCount_ = 0;
    int reportedCount_ = 0; // readCount_ when progress was last reported
    int remembered_ = 0;
    int unsureCount_ = 0;
    QHash<QString, DariVado> memory_;
    std::vector<Line> lines_;
    std::shared_ptr<Reading> reading_;
    std::shared_ptr<Inbox<Arrival>> inbox_;
    std::optional<Batch> lastBatch_;
    int lastScore_ = 0;
    bool scored_ = false;
    TidyScore::Assessment lastAssessment_;
    int duplicateExtras_ = 0;
    quint64 unsureTicket_ = 0;
    quint64 copiesTicket_ = 0;
    quint64 scoreTicket_ = 0;
    quint64 sortTicket_ = 0;
    // Each file's planned folder, as an index into plan_.buckets; made again
    // on first use after the plan changed (a sort asks it thousands of times).
    mutable QHash<QUuid, size_t> bucketAt_;
    mutable bool bucketAtFresh_ = false;
    // Steps that came back from the pools and wait for a turn of their own, in
    // the order they came; turnBooked_ while a timer turn for them is due,
    // inSteps_ while a turn runs them.
    std::deque<std::function<void()>> steps_;
    bool turnBooked_ = false;
    bool inSteps_ = false;
    // The steps gave a full turn away once and take the next whatever it holds.
    bool steppedAside_ = false;
    // Counts changes to items_, so a copy made on a worker can stand in for
    // the snapshot when nothing changed meanwhile.
    quint64 filesVersion_ = 0;
    // Counts changes to plan_, shown or edited.
    quint64 planVersion_ = 0;
    // What Zuro would move and rename, counted once for each version of the
    // plan and of the files: the window asks on every refresh, and each count
    // walks every planned file.
    struct Counted {
        quint64 planVersion = 0;
        quint64 filesVersion = 0;
        std::optional<VizeVuzi::Counts> moving;
        std::optional<qint64> renames;
    };
    mutable Counted counted_;
    Counted& freshCounts() const;
};
