#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <mutex>
#include <optional>

// Where the pairing grant is kept, by app id: the grant's JSON exactly as it
// came out of the sealed reply. None of the operations reports a failure; a
// grant that cannot be read counts as none.
class GrantStore {
public:
    virtual ~GrantStore() = default;
    virtual std::optional<QByteArray> load(const QString& app) = 0;
    virtual void save(const QByteArray& grant, const QString& app) = 0;
    virtual void remove(const QString& app) = 0;
};

// One keyring item per app id under the service "com.varnok.cofra.connection".
class KeychainGrantStore : public GrantStore {
public:
    explicit KeychainGrantStore(QString service = QStringLiteral("com.varnok.cofra.connection"));
    std::optional<QByteArray> load(const QString& app) override;
    void save(const QByteArray& grant, const QString& app) override;
    void remove(const QString& app) override;

    const QString& service() const { return service_; }

private:
    QString service_;
};

// The grants in memory, for runs that are not the installed program and for
// tests. Any thread may use it.
class MemoryGrantStore : public GrantStore {
public:
    std::optional<QByteArray> load(const QString& app) override;
    void save(const QByteArray& grant, const QString& app) override;
    void remove(const QString& app) override;

private:
    std::mutex mutex_;
    std::map<QString, QByteArray> saved_;
};
