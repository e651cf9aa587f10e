#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

// A domain of user defaults: a JSON object of keys and values, kept in one file
// that other processes (sibling programs) may also change. Reads notice such
// changes; writes go under a lock file and replace the file atomically.
// A domain without a file lives in memory only (tests and demo runs).
class Defaults {
public:
    // A domain backed by the JSON file at `path`; an empty path keeps it in memory.
    explicit Defaults(QString path = {});

    // The program's own domain and the maker's shared domain "com.varnok.shared".
    static Defaults& standard();
    static Defaults* shared();
    // The values of this run only (never persisted), like a command line's.
    static Defaults& arguments();

    // Swaps the process-wide domains, for tests and demo isolation. The caller
    // keeps the objects alive; nullptr restores the file-backed one.
    static void replaceStandard(Defaults* domain);
    static void replaceShared(Defaults* domain, bool absent = false);

    static QString folder(); // $XDG_CONFIG_HOME/varnok
    static QString domainPath(const QString& domain);

    QString path() const { return path_; }
    bool isInMemory() const { return path_.isEmpty(); }

    nlohmann::json value(const QString& key) const; // null when absent
    bool contains(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    QStringList stringList(const QString& key) const;
    // A Boolean switch that counts as on when absent.
    bool isOn(const QString& key) const { return boolean(key).value_or(true); }

    // Returns false when the file could not be written (the value is still kept in memory).
    bool set(const QString& key, const nlohmann::json& value);
    bool setString(const QString& key, const QString& value) { return set(key, value.toStdString()); }
    bool setStringList(const QString& key, const QStringList& values);
    bool remove(const QString& key);

    nlohmann::json snapshot() const;

    // Once after a damaged file was set aside: the sentence that tells the
    // person so. None otherwise.
    std::optional<QString> takeDamageNotice();

private:
    void reloadIfChanged() const;
    bool write(const std::function<void(nlohmann::json&)>& change);

    QString path_;
    mutable std::mutex mutex_;
    mutable nlohmann::json values_ = nlohmann::json::object();
    mutable qint64 stamp_ = -1;
    mutable qint64 size_ = -1;
    mutable bool damagedAside_ = false;
    mutable bool damageNoticePending_ = false;
    mutable bool unwritable_ = false; // damaged and could not be set aside

};
