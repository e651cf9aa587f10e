#pragma once

#include "sync/SyncTransport.h"

#include <QHash>
#include <mutex>

class Defaults;

// The engine's state in memory: nothing outlives the process.
class SyncMemoryState : public SyncStateStore {
public:
    std::optional<QString> string(const QString& key) const override;
    void set(const std::optional<QString>& value, const QString& key) override;

private:
    mutable std::mutex mutex_;
    QHash<QString, QString> kept_;
};

// The engine's state in a defaults domain, under "sync.<space>." + key
// ("sync.tresk.cursor", "sync.tresk.version.rules", …).
class SyncDefaultsState : public SyncStateStore {
public:
    SyncDefaultsState(Defaults& defaults, const QString& space);
    std::optional<QString> string(const QString& key) const override;
    void set(const std::optional<QString>& value, const QString& key) override;

private:
    Defaults& defaults_;
    QString prefix_;
};
