#pragma once

#include "core/SupportFolder.h"
#include "sync/MacSummary.h"
#include "sync/MacSyncBox.h"
#include "sync/SyncEngine.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class Defaults;
class QThreadPool;
class StorageOverview;
class VaultDestination;
class VaultSpace;

// Keeps this computer's summary and the person's rules in step with their
// other computers once the secure-records app granted a space: it runs the
// sync engine over the "macs" and "rules" documents, syncs 3 s after the last
// local change, at once when asked and every 600 s, turns merged documents
// back into the list of other computers and the rule store, and stops when
// the service refuses the grant. Lives on the window's thread; the engine
// works on the sync pool and reaches the copies through the box.
class MacSync : public QObject {
    Q_OBJECT
public:
    // Where the service gets and puts its data.
    struct Sources {
        QString device;
        QString folder; // the Sync folder
        std::function<MacSummary(const QString& device)> summary; // window thread
        MacSyncBox::ReadRules readRules;                           // any thread
        MacSyncBox::WriteRules writeRules;                         // any thread
        std::function<std::optional<QString>()> account;           // the maker account's e-mail
        // The granted space and its e-mail; none without a grant.
        std::function<std::shared_ptr<const VaultSpace>()> connectedSpace;
        std::function<std::optional<QString>()> vaultEmail;
        // Drops the stored grant, unless a newer one replaced the refused space meanwhile.
        std::function<void(const std::shared_ptr<const VaultSpace>& refused)> forget;

        // The person's: the support folder's rules and journal, the storage
        // overview's saved count, the maker account and the records connection.
        static Sources live(const SupportFolder& support, const StorageOverview* overview,
                            std::shared_ptr<VaultDestination> destination, Defaults& defaults);
        // readRules and writeRules over the rule store of `support`; writes
        // are handed to the window's thread, where the store's writers live.
        void useRuleStore(const SupportFolder& support);
        // This computer's device id in `defaults`, made and kept at first use.
        static QString deviceID(Defaults& defaults);
    };

    static constexpr double debounceDefault = 3;
    static constexpr qint64 tickMs = 600'000;

    // The engine's cycles run on `pool`; timers follow `clock`.
    MacSync(Sources sources, QThreadPool& pool, Clock& clock, QObject* parent = nullptr);
    ~MacSync() override;

    // Starts when the stored grant gives a space; without one changes nothing.
    void startIfConnected();
    // Starts on `space`, or restarts when it is another space than the running one.
    void start(std::shared_ptr<const VaultSpace> space, const std::optional<QString>& vaultEmail,
               std::shared_ptr<SyncTransport> transport = nullptr, std::shared_ptr<SyncStateStore> state = nullptr,
               double debounce = debounceDefault);
    // Schedules a fresh summary and one sync: at once, or after the quiet time.
    void changed(bool now);
    // Removes another computer from the list on every computer.
    void remove(const QString& id);
    void stop();
    // The maker account changed: the pause for differing addresses is decided
    // again, and a sync runs at once when it clears.
    void accountChanged();

    bool isOn() const { return engine_ != nullptr; }
    const std::vector<MacSummary>& others() const { return others_; }
    const QString& status() const { return status_; }
    const std::optional<QString>& pausedBecause() const { return pausedBecause_; }
    const Sources& sources() const { return sources_; }
    MacSyncBox& box() const { return *box_; }

    // For tests: what the service holds.
    int observers() const { return int(watching_.size()); }
    bool ticking() const { return ticking_; }
    SyncEngine* engine() const { return engine_.get(); }
    int syncsStarted() const { return syncs_; }

    static QString notConnected();
    static QString connected();
    static QString disconnected();

Q_SIGNALS:
    // The list of other computers or the status changed.
    void changed();

private:
    void watch();
    void tick(quint64 generation);
    void refresh();
    void refused(const std::shared_ptr<const VaultSpace>& space);
    void setStatus(const QString& status);
    void runSync();

    Sources sources_;
    QThreadPool& pool_;
    Clock& clock_;
    std::shared_ptr<MacSyncBox> box_;
    std::shared_ptr<SyncEngine> engine_;
    std::shared_ptr<const VaultSpace> space_;
    std::optional<QString> vaultEmail_;
    std::optional<QString> pausedBecause_;
    std::vector<MacSummary> others_;
    QString status_;
    std::vector<QMetaObject::Connection> watching_;
    bool ticking_ = false;
    quint64 tickGeneration_ = 0;
    quint64 waiting_ = 0; // the number of the pending debounced sync
    double debounce_ = debounceDefault;
    int syncs_ = 0;
};
