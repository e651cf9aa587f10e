#pragma once

#include "core/SupportFolder.h"
#include "moves/Batch.h"
#include "platform/AppendLog.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <string_view>
#include <vector>

// Every batch as one JSON file in <support folder>/Journal/, named by its id in
// upper case. The journal only grows: files are replaced, never deleted. The
// folder is private to the user: it holds the full path of every moved file.
//
// A batch whose run has begun but not reached its final save carries a
// "<ID>.running" companion log beside its file: the running process's id,
// then one line per folder about to be made, per temporary copy begun and per
// move done (a drive's run also records each move before it is asked for,
// and what the provider answered). The JSON is rewritten only at the start, at a few checkpoints
// and at the end; reading a batch that has a log applies the log, and then
// marks every other move whose source is gone and whose target is there as
// done, so undo can put back whatever really moved even after a crash.
class Journal {
public:
    // The journal of this support folder. A demonstration's journal marks the
    // batches it saves through the mover and lists them; any other leaves
    // demo batches out.
    explicit Journal(SupportFolder support);

    const SupportFolder& support() const { return support_; }
    // Whether batches of this run are demonstrations.
    bool marksDemo() const { return support_.demo; }

    QString folder() const; // not created here
    QString fileOf(const QUuid& id) const;

    // Writes the batch atomically and flushes it and the folder to disk, empties
    // the listing cache and posts EventHub::journalSaved. False when the file
    // could not be written (the notification is posted all the same).
    bool save(const Batch& batch) const;
    // save() for a running batch's checkpoint: the copy save() keeps for
    // reading the batch back quickly is left to the run's final save.
    bool checkpoint(const Batch& batch) const;

    // Every readable batch, newest first; cached until the folder changes or a
    // save. Outside a demonstration, demo batches are left out.
    std::vector<Batch> all() const;
    // The newest batch that can still be put back.
    std::optional<Batch> lastUndoable() const;
    // Whether there is such a batch, without copying any.
    bool hasUndoable() const;
    // The journal's current copy of one batch, read from disk; none when there
    // is no readable file for it.
    std::optional<Batch> batch(const QUuid& id) const;

    static bool isDemo(const Batch& batch);

    class Run;

    bool isRunning(const QUuid& id) const;
    void endRun(const QUuid& id) const;

    // Settles a batch whose run ended without its final save (its process is
    // gone, or it is this process and the caller holds the batch): applies the
    // log, removes temporary copies left behind, saves the batch and removes the
    // log. Returns the settled batch, or none when there is nothing to settle.
    std::optional<Batch> recover(const QUuid& id) const;
    // recover() for every batch whose process is gone; run once per launch.
    // A run that was cut off keeps only the moves it made and is marked
    // `cutShortOf` the moves it planned.
    void recoverAll() const;
    // The newest batch in `root` that was cut off and not told of yet, which
    // from now on counts as told; none when there is none.
    std::optional<Batch> takeCutShort(const QString& root) const;

private:
    bool write(const Batch& batch, bool keep) const;
    QString markerOf(const QUuid& id) const;
    void makeFolder() const;
    std::vector<Batch> readAll() const;

    SupportFolder support_;
};

// The companion log described above, written by the one thread that runs
// the batch. Each line is in the file as soon as it is added (through a
// shared map of the file, not a buffer), so a killed process loses none.
class Journal::Run {
public:
    // Makes the log durable before anything else happens; none when it cannot.
    static std::optional<Run> begin(const Journal& journal, const QUuid& id);
    Run(Run&& other) noexcept;
    Run& operator=(Run&&) = delete;
    Run(const Run&) = delete;
    ~Run(); // closes the log and leaves it in place: only end() removes it

    void folder(const QString& path); // about to be made
    void temporary(size_t index, const QString& path); // a copy grows here until it is complete
    void placed(size_t index); // the complete copy took the real name; the source is next
    void done(size_t index);
    void partial(size_t index);
    // A drive's run: a move about to be asked of the provider, the provider's
    // facts once it made it, and a folder it made.
    void move(size_t index, const Batch::Move& move);
    void step(size_t index, const RemoteSteps::Step& step);
    void remoteFolder(const QString& path, const QString& id);
    // The final save landed: the log is no longer needed.
    void end();

private:
    Run(const Journal& journal, QUuid id, FileSystem::AppendLog log);
    void append(QByteArrayView line);
    void indexLine(std::string_view kind, size_t index);
    Journal journal_;
    QUuid id_;
    FileSystem::AppendLog log_;
};
