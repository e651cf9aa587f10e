#pragma once

#include "securerecords/VaultError.h"
#include "sync/SyncBody.h"
#include "sync/SyncError.h"
#include "sync/SyncTransport.h"
#include "sync/SyncWhitelist.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

class QThreadPool;
class VaultSpace;

// Why a cycle failed: sync's own error, the records service's, or anything
// else (its technical words, for the log).
struct SyncFailure {
    std::variant<SyncError, VaultError, QString> error;
    // The sentence shown for it.
    QString words() const;
};

// Keeps a fixed set of named documents equal on the person's computers: each
// document is one sealed record in their secure-records space. A cycle pulls
// what changed on the service since the last pull, merges it into this
// computer's copies and sends the copies that differ from what the service
// holds. Cycles run on the pool given, one at a time, never on the window's
// thread; a cycle asked for during one becomes one more cycle after it. The
// owner's functions are called on the pool's thread. Held by a shared_ptr.
class SyncEngine : public std::enable_shared_from_this<SyncEngine> {
public:
    static constexpr double futureAllowance = 600; // seconds a received time may lie ahead

    // Without a transport the engine talks to the space's own service;
    // without a state store it remembers nothing beyond the process.
    SyncEngine(std::shared_ptr<const VaultSpace> space, QString device, SyncWhitelist whitelist, QThreadPool& pool,
               std::shared_ptr<SyncTransport> transport = nullptr, std::shared_ptr<SyncStateStore> state = nullptr);
    ~SyncEngine();
    SyncEngine(const SyncEngine&) = delete;
    SyncEngine& operator=(const SyncEngine&) = delete;

    // Set by the owner before the first cycle.
    std::function<SyncStamp()> clock;
    std::function<std::optional<SyncBody>(const QString& doc)> read;
    std::function<void(const QString& doc, const SyncBody& body)> apply;
    std::function<void(const QString& status)> onStatus;
    std::function<QString(int count)> syncedWords;
    std::function<void(const SyncFailure& failure)> onError;
    // Optional: a number that changes whenever a document is made or changes, whoever
    // changes it (apply included). While a document's number stays what it
    // was when a cycle last found the document as the service holds it, the
    // cycles that follow neither read nor compare it.
    std::function<std::optional<quint64>(const QString& doc)> generation;

    // The quiet time changed() waits: not a number counts as 0, and it never
    // waits more than a day.
    void setDebounce(double seconds);
    // While there is a reason every cycle is refused with it; setting one shows it as the status.
    void setPausedBecause(const std::optional<QString>& reason);
    QString status() const;

    using Result = std::variant<SyncOutcome, SyncFailure>;
    using Done = std::function<void(const Result& result)>;
    // Starts a cycle on the pool and returns at once; `done` gets its outcome on the pool's thread.
    void sync(Done done = {});
    // One cycle on the calling thread, which must not be the window's.
    Result syncHere();
    // Ends the engine for good; a cycle under way runs to its end.
    void stop();
    // Asks for one cycle once `debounce` seconds pass without another call (the shared clock's timers; window thread).
    void changed();

    // Every document on the service, without merging or storing (blocking).
    std::variant<std::map<QString, SyncBody>, SyncFailure> fetchAll();
    // Merges the given bodies into this computer's documents; how many changed (blocking).
    std::variant<int, SyncFailure> restore(const std::map<QString, SyncBody>& bodies);
    // Writes a tombstone record for a whole document (blocking).
    std::optional<SyncFailure> erase(const QString& doc);

    static QString newDeviceID();
    // The reason to pause when the signed-in account and the records
    // connection name different addresses; none when they agree or one is unknown.
    static std::optional<QString> mismatch(const std::optional<QString>& account, const std::optional<QString>& vault);
    static QString defaultWords(int count);

    // What the engine knows of the service (for the owner and tests).
    std::optional<QString> cursor() const;
    std::optional<qint64> version(const QString& doc) const;

private:
    struct Received {
        QString doc;
        std::optional<SyncBody> body; // none: the whole document was erased
        qint64 version = 0;
    };

    void pull(SyncOutcome& outcome, bool everything = false);
    void push(SyncOutcome& outcome);
    // A body's written form and its fingerprint, made once for both uses.
    struct Written {
        QByteArray json;
        QString fingerprint;
    };
    static Written writeOut(const SyncBody& body);

    void put(const QString& doc, const SyncBody& body, const Written& written);
    void send(const QString& doc, bool deleted, const QByteArray& packed);
    std::vector<Received> unlock(const std::vector<nlohmann::json>& rows, SyncStamp now) const;
    std::optional<SyncStamp> readNow(const SyncTransport::Listing& listing, SyncStamp& now) const;
    void setStatus(const QString& words);
    void remember(const QString& doc, qint64 version);
    void rememberSent(const QString& doc, const SyncBody& body, const QString& fingerprint);
    void settle(const QString& doc, const std::optional<quint64>& generation);
    SyncStamp present() const;

    const std::shared_ptr<const VaultSpace> space_;
    const QString device_;
    const SyncWhitelist whitelist_;
    QThreadPool& pool_;
    std::shared_ptr<SyncTransport> transport_;
    std::shared_ptr<SyncStateStore> state_;

    // The entry test and what the owner may change at any time.
    mutable std::mutex entry_;
    bool running_ = false;
    bool again_ = false;
    bool stopped_ = false;
    std::optional<QString> pausedBecause_;
    QString status_ = QStringLiteral("Not synced yet");
    double debounce_ = 3;

    // What the engine knows of the service; one piece of work at a time.
    mutable std::recursive_mutex work_;
    std::map<QString, qint64> versions_;
    std::map<QString, QString> pushed_;
    std::map<QString, SyncBody> known_; // the bodies whose fingerprints `pushed_` holds, once seen in this process
    std::map<QString, quint64> settled_; // the owner's generation of each document last found absent or equal to `known_`
    std::optional<QString> cursor_;

    // The debounced cycle: the timer's context, and the number of the last request.
    // Deleted on its own thread, whichever thread lets the engine go.
    std::unique_ptr<QObject, void (*)(QObject*)> timers_;
    std::atomic<quint64> waiting_ = 0;
};
