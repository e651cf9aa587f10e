#pragma once

#include "platform/PeerProcess.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class Defaults;

// Whether the program on the other side of a request is one of the maker's own
// sibling programs, decided from its signed manifest and never from anything
// it says about itself; and the two lists in which the person lets siblings in
// ("connected") or shuts them out ("turned off").
namespace VKTrust {

// Who sent a request: a running process, held since the request arrived, or a
// program on disk named by its executable.
struct Caller {
    enum class Kind { pid, bundle };
    Kind kind = Kind::pid;
    std::shared_ptr<const PeerProcess> process; // pid
    QString executable;                         // bundle

    static Caller running(std::shared_ptr<const PeerProcess> process);
    static Caller bundle(const QString& executable);
    qint64 pid() const { return process ? process->pid() : 0; }
    bool operator==(const Caller& other) const;
};

// The facts read from a caller's manifest.
struct Signature {
    QString identifier;
    std::optional<QString> teamID;
    bool developerID = false; // the maker's key signed it and it still matches
    bool operator==(const Signature&) const = default;
};

// A sibling program that passed the check.
struct App {
    QString bundleID;
    QString name;
    bool operator==(const App&) const = default;
};

inline const QString teamID = QStringLiteral("K4WQ7ZN2VB");
inline const QString offKey = QStringLiteral("vkTrustTurnedOff");
inline const QString connectedKey = QStringLiteral("vkTrustConnected");
inline const QString appsChanged = QStringLiteral("com.varnok.apps.changed");

// What a sibling is: its identifier and display name. An identifier not here
// is never trusted.
const std::map<QString, QString>& apps();
// The siblings the person can see and turn off, in the order they are shown.
const QStringList& appBundles();
// Short app tags and the identifiers they stand for.
const std::map<QString, QString>& ids();

// Replaceable for tests; the program keeps the defaults.
using Checker = std::function<std::optional<Signature>(const Caller&)>;
extern Checker checker;                               // realSignature
extern Defaults* defaults;                            // none: the program's own domain
extern std::function<void(const QString&)> announce;  // posts appsChanged on the bus
// Checks an Ed25519 signature (public key of 32 bytes, message, signature of
// 64 bytes); Crypto's unless a test replaces it.
using Verify = std::function<bool(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature)>;
extern Verify verify;

// Reads the caller's manifest, checked with the key of config.makerPublicKey.
std::optional<Signature> realSignature(const Caller& caller);

std::optional<App> varnokApp(const std::optional<Caller>& caller);
// As varnokApp, but none for a sibling the person turned off.
std::optional<App> verifiedApp(const std::optional<Caller>& caller);
bool isVarnokApp(qint64 pid);
bool isVarnokApp(const QString& executable);

// The caller of a request that came with its process; none without one.
std::optional<Caller> sender(std::shared_ptr<const PeerProcess> process);

bool hasConnected(const QString& bundleID);
bool isTurnedOff(const QString& bundleID);
// Adding announces the change, even when the identifier was there already.
void setConnected(const QString& bundleID, bool connected);
// Turning off also disconnects, so the sibling asks again once turned back on.
void setTurnedOff(const QString& bundleID, bool off);

std::optional<QString> name(const QString& bundleID);
std::optional<QString> nameForTag(const QString& tag);

} // namespace VKTrust
