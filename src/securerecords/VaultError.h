#pragma once

#include <QString>
#include <utility>
#include <variant>

// The one error of the secure-records link. `description` is the English
// sentence shown to the person or written to the log.
struct VaultError {
    enum class Case {
        server,       // the service answered anything but success (status 0: a transfer failed)
        unreachable,  // the request did not reach the service; `message` says why
        damaged,      // a sealed text, key, file or grant does not open or is malformed
        notConnected, // asked for while no grant is stored
        offline,
        locked,
        system,       // a file could not be read, created or written; `message` is the system's words
    };

    Case kind = Case::damaged;
    int status = 0;
    QString message;

    static VaultError server(int status, QString message) { return {Case::server, status, std::move(message)}; }
    static VaultError unreachable(QString why) { return {Case::unreachable, 0, std::move(why)}; }
    static VaultError damaged() { return {Case::damaged, 0, {}}; }
    static VaultError notConnected() { return {Case::notConnected, 0, {}}; }
    static VaultError offline() { return {Case::offline, 0, {}}; }
    static VaultError locked() { return {Case::locked, 0, {}}; }
    static VaultError system(QString why) { return {Case::system, 0, std::move(why)}; }

    QString description() const;
    bool operator==(const VaultError&) const = default;
};

// A value, or the error that stopped it.
template <typename T>
class [[nodiscard]] VaultResult {
public:
    VaultResult(T value) : state_(std::move(value)) {}
    VaultResult(VaultError error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const { return std::get<0>(state_); }
    T& value() { return std::get<0>(state_); }
    const VaultError& error() const { return std::get<1>(state_); }

private:
    std::variant<T, VaultError> state_;
};

// Work with no value to hand back: done, or the error.
using VaultDone = VaultResult<std::monostate>;
inline VaultDone vaultDone() { return std::monostate{}; }
