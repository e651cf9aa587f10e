#pragma once
#include "cloud/RemoteAccounts.h"
#include "core/DariVado.h"
#include "core/VizeVuzi.h"
#include "planning/FolderVerdict.h"
#include "planning/Scanner.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <atomic>
#include <deque>
#include <mutex>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;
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
    explicit TidyRun(WorkPools& pools, QObject* parent = nullptr);
    ~TidyRun() override;

    // ---- Replaceable services (tests, scripted runs) ----------------------
    std::function<DariVado(const DariVado&)> analyse;                      // the file reader
    std::function<std::optional<DariVado::Place>(double, double)> namePlace; // one place lookup
    std::function<std::optional<RemoteAccount>(const QString&)> accountAt;  // linked drive of a path
    // Lists a drive folder; returns the listing or sets the reason it failed.
    std::function<std::optional<Scanner::Result>(const RemoteAccount&, const QString&, QString& failure)> listDrive;

    // ---- Opening ----------------------------------------------------------
    // Starts a new run for the folder: checks it, lists it in the background and
    // presents the listing. Refused (with a toast) for protected folders and
    // while files are being moved.
    OpenResult open(const QString& folder);
    // Supersedes the run and shows no folder.
    bool goHome();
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
    std::vector<DariVado> presentFiles() const;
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

Q_SIGNALS:
    void phaseChanged(TidyRun::Phase phase);
    void presented();                 // a new listing is the run now
    void itemRead(const QUuid& id);   // one file's reading arrived
    void itemsChanged();              // several files changed (copies, places)
    void planChanged(); // a new plan came through show()
    void planEdited();  // the person changed the plan on screen
    void said(const TidyRun::Line& line);
    void refused(const QString& text);         // a warning toast
    void notice(const QString& text, const QString& symbol); // an ordinary toast
    void working(const QString& text);         // the map's working line
    void progressChanged(double progress);
    void planReady();                 // the ready steps ran

private:
    struct Reading;
    struct Listed;
    struct Inbox;
    void drainInbox();
    void say(const QString& english, const QString& arabic, const QString& symbol, Tone tone, bool notable = true);
    void list(const QString& folder, const QSet<QString>& ticked);
    void openAccount(const RemoteAccount& account, const QString& folder);
    void narratePresented(const QSet<QString>& ticked);
    void readAll();
    void handleResult(const std::shared_ptr<Reading>& reading, DariVado result);
    void received(const DariVado& result);
    void remember(const DariVado& file);
    void firstLook(quint64 generation);
    void watchdog(const std::shared_ptr<Reading>& reading);
    void finishReading(quint64 generation);
    void findCopies(quint64 generation);
    void namePlaces(quint64 generation);
    void makePlan(quint64 generation);
    void learnProjects() const;
    void index();
    void bumpGeneration();
    // A callable that runs `work` on the main thread while this run still exists.
    void post(std::function<void()> work);

    WorkPools& pools_;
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
    QSet<QUuid> movedToDuplicates_;
    int readCount_ = 0;
    int remembered_ = 0;
    int unsureCount_ = 0;
    QHash<QString, DariVado> memory_;
    std::vector<Line> lines_;
    std::shared_ptr<Reading> reading_;
    std::shared_ptr<Inbox> inbox_;
};
