#pragma once

#include "planning/RuleStore.h"
#include "sync/MacSummary.h"
#include "sync/SyncBody.h"

#include <QString>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// The copies the sync engine works on: this computer's latest summary and
// the last "macs" and "rules" documents, kept in the Sync folder as
// macs.json and rules.json. The engine reads and applies on its own thread,
// the window's thread sets the summary and reads the list: one lock guards
// the copies and every file write. Made by make_shared, the rules copy is
// saved as soon as the rule store holds it; otherwise at the next read.
class MacSyncBox : public std::enable_shared_from_this<MacSyncBox> {
public:
    using ReadRules = std::function<RuleStore::Read()>;
    // Stores a list in the rule store; false when the store still holds the old one.
    using SetRules = std::function<bool(const std::vector<Rule>& rules)>;
    // A write of the store, given the store's rules as they are when it runs.
    using RuleWrite = std::function<void(const RuleStore::Read& now, const SetRules& set)>;
    // Any thread: runs `write` where the store's writers live (the live one
    // hands it to the window's thread), so that what the person changed in
    // the store since a merge read it is seen by that merge's write.
    using WriteRules = std::function<void(RuleWrite write)>;
    // How long a store that could not write waits before it is handed its
    // list again, unless its file changed meanwhile (writes work again).
    static constexpr SyncStamp retryAfter = 600;

    // Reads both files once; a file that does not decode counts as no
    // document and is kept as "<name>.damaged" before a fresh one is written.
    MacSyncBox(QString folder, ReadRules readRules, WriteRules writeRules);

    void setHere(const MacSummary& here);
    std::optional<MacSummary> here() const;
    std::optional<SyncBody> macs() const;
    std::optional<SyncBody> rules() const;

    // The local document the engine asks for, rebuilt over the last copy and
    // written when it changed; none for another name.
    std::optional<SyncBody> read(const QString& name, const QString& device, SyncStamp now);
    // A merged document: kept, written, and for "rules" turned back into the
    // rule list, which is written only when it differs; the rules copy on
    // disk then waits until the rule store holds that list.
    void apply(const QString& name, const SyncBody& body);
    // Puts a tombstone under another computer's id; false when there is no
    // "macs" document yet.
    bool removeMac(const QString& id, const QString& device, SyncStamp now);

    QString path(const QString& name) const;

private:
    struct Stored {
        std::optional<SyncBody> body;
        bool damaged = false; // the file is there but does not decode
        bool unsaved = false; // newer than the file, which waits for the rule store
    };
    // The rule store could not write the list it was last handed, so its
    // file is older than what this computer merged.
    struct Behind {
        std::vector<Rule> file; // what the file holds now
        bool moved = false;     // the file changed since the failed write
        quint64 generation = 0;
        SyncStamp retried = 0;
    };
    // What the store's file is taken to hold: a list read from it, or a list
    // handed to it and not written yet (`pending` names that hand-over).
    struct Base {
        std::vector<Rule> rules;
        quint64 pending = 0;
    };
    // The rules the store holds, or should hold while it is behind, and the
    // file they stand on: a list handed to the store has the person's edits
    // since that file laid over it when it is written.
    struct Local {
        RuleStore::Read read;
        Base base;
        std::optional<Behind> behind;
    };

    Stored load(const QString& name) const;
    void write(const QString& name, const SyncBody& body); // the lock held
    bool storeBehind() const;
    void saveUnsavedRules();
    void bringBack(const SyncBody& body, const Local& local);
    void catchUp(const Local& local, SyncStamp now);
    void hand(const std::vector<Rule>& rules, const Base& base, std::optional<SyncStamp> retried);
    // The rule store as it stands: the list handed to it and not written
    // yet, else what its file holds, with the list it failed to write laid
    // under the file when it is behind.
    Local localRules() const;

    const QString folder_;
    const ReadRules readRules_;
    const WriteRules writeRules_;
    mutable std::mutex lock_;
    std::optional<MacSummary> here_;
    Stored macs_;
    Stored rules_;
    // A list handed to the store and not written there yet: it stands for
    // the store meanwhile, so a read right after a merge sees the merge.
    // When the store failed to write it, it is kept with the file as it was
    // then: the old file must not read as whole, or every rule merged in
    // since would become a tombstone on every computer.
    struct Handed {
        std::mutex mutex;
        std::optional<std::vector<Rule>> rules;
        quint64 generation = 0;
        bool failed = false;
        std::vector<Rule> fileThen;
        SyncStamp retried = -std::numeric_limits<SyncStamp>::infinity();
        // The last hand-over the store failed to write, and the file it was
        // laid against: a list merged over it stands on that file instead.
        std::optional<std::pair<quint64, std::vector<Rule>>> unwritten;
    };
    const std::shared_ptr<Handed> handed_ = std::make_shared<Handed>();
};
