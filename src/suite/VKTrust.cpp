/*
 * Decides whether a caller, either a running process or an executable on disk, is one of the
 * maker's programs, and keeps the lists of connected and turned-off apps. varnokApp() asks checker
 * for the signature facts and accepts them only with developerID set, the expected team and an
 * identifier found in apps(); verifiedApp() also refuses an app that is turned off. By default
 * checker is realSignature(), which gets its facts from SignedManifest::read(). Both lists live in
 * the settings store and are written through change().
 */
#include "suite/VKTrust.h"

#include "core/AppConfig.h"
#include "core/Defaults.h"
#include "platform/Crypto.h"
#include "platform/DistributedNotifications.h"
#include "platform/GuardedFile.h"
#include "suite/SignedManifest.h"

#include <QSet>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace VKTrust {

Checker checker = realSignature;
Defaults* defaults = nullptr;
// The payload is a JSON text, not the bare identifier: com.varnok.tresk goes out with double
// quotes around it, so a receiver has to parse it.
std::function<void(const QString&)> announce = [](const QString& bundleID) {
    DistributedNotifications::post(appsChanged, QString::fromStdString(nlohmann::json(bundleID.toStdString()).dump()));
};
Verify verify = Crypto::ed25519Verify;

namespace {

// Looked up on each call, so pointing defaults at another store takes effect at once; null means
// the standard one.
Defaults& store() { return defaults ? *defaults : Defaults::standard(); }

// A stored value that is not an array of texts counts as an empty list.
QStringList listAt(const QString& key)
{
    const nlohmann::json value = store().value(key);
    if (!value.is_array())
        return {};
    QStringList list;
    for (const auto& item : value) {
        // One item that is not a text discards the whole list, not just that item.
        if (!item.is_string())
            return {};
        list << QString::fromStdString(item.get<std::string>());
    }
    return list;
}

void change(const QString& key, const QString& bundleID, bool add)
{
    QStringList list = listAt(key);
    // Taking the identifier out first makes both directions repeatable: adding it twice leaves one
    // entry, and removing an absent one changes nothing.
    list.removeAll(bundleID);
    if (add)
        list << bundleID;
    // The set drops duplicates that were already stored but has no fixed order, so the sort is
    // what makes equal members give an equal stored list.
    list = QStringList(QSet<QString>(list.begin(), list.end()).values());
    std::sort(list.begin(), list.end());
    store().setStringList(key, list);
}

// `image` is none for an executable named by path, where there is no process to compare with. For
// a process, device and inode show whether the file was replaced after it started, which the path
// alone cannot.
std::optional<Signature> signatureOfFile(const QString& path, const std::optional<PeerProcess::Image>& image)
{
    const std::optional<GuardedFile> executable = GuardedFile::open(path);
    // The file at the path must still be the one the process runs.
    const bool same = executable && (!image || (executable->device() == image->device && executable->inode() == image->inode));
    // Without a matching file read() gets a null executable: it can still return the manifest's
    // identifier and team, but developerID stays false.
    return SignedManifest::read(path, same ? &*executable : nullptr, AppConfig::makerPublicKey(), verify);
}

} // namespace

Caller Caller::running(std::shared_ptr<const PeerProcess> process)
{
    Caller caller;
    caller.kind = Kind::pid;
    caller.process = std::move(process);
    return caller;
}

Caller Caller::bundle(const QString& executable)
{
    Caller caller;
    caller.kind = Kind::bundle;
    caller.executable = executable;
    return caller;
}

// Two process callers are equal only when they share one PeerProcess object, so opening the same
// process twice gives unequal callers. Executables compare by the text of their path, without
// resolving links.
bool Caller::operator==(const Caller& other) const
{
    if (kind != other.kind)
        return false;
    return kind == Kind::pid ? process == other.process : executable == other.executable;
}

// Also the list varnokApp() accepts from: an identifier missing here is refused however well it is
// signed. A name need not follow its identifier, as com.varnok.tresk is shown as Varnok Dossa.
const std::map<QString, QString>& apps()
{
    static const std::map<QString, QString> table {
        {QStringLiteral("com.varnok.pember"), QStringLiteral("Varnok Pember")},
        {QStringLiteral("com.varnok.glimra"), QStringLiteral("Varnok Glimra")},
        {QStringLiteral("com.varnok.korvel"), QStringLiteral("Varnok Korvel")},
        {QStringLiteral("com.varnok.mestra"), QStringLiteral("Varnok Mestra")},
        {QStringLiteral("com.varnok.sarnet"), QStringLiteral("Varnok Sarnet")},
        {QStringLiteral("com.varnok.tresk"), QStringLiteral("Varnok Dossa")},
        {QStringLiteral("com.varnok.cofra"), QStringLiteral("Varnok Cofra")},
        // The code app's command-line tools, trusted under its name.
        {QStringLiteral("com.varnok.git.varnok-git"), QStringLiteral("Varnok Korvel")},
        {QStringLiteral("com.varnok.git.git-remote-varnok"), QStringLiteral("Varnok Korvel")},
    };
    return table;
}

// The seven app identifiers of apps() without its two command-line tools. The tables are separate,
// so a new app has to be entered in each.
const QStringList& appBundles()
{
    static const QStringList list {QStringLiteral("com.varnok.glimra"), QStringLiteral("com.varnok.sarnet"),
        QStringLiteral("com.varnok.tresk"), QStringLiteral("com.varnok.cofra"), QStringLiteral("com.varnok.korvel"),
        QStringLiteral("com.varnok.mestra"), QStringLiteral("com.varnok.pember")};
    return list;
}

// Each value must also be a key of apps(), or nameForTag() finds no name. The tag git leads to
// com.varnok.git.varnok-git and from there to Varnok Korvel.
const std::map<QString, QString>& ids()
{
    static const std::map<QString, QString> table {
        {QStringLiteral("pember"), QStringLiteral("com.varnok.pember")},
        {QStringLiteral("glimra"), QStringLiteral("com.varnok.glimra")},
        {QStringLiteral("korvel"), QStringLiteral("com.varnok.korvel")},
        {QStringLiteral("mestra"), QStringLiteral("com.varnok.mestra")},
        {QStringLiteral("sarnet"), QStringLiteral("com.varnok.sarnet")},
        {QStringLiteral("tresk"), QStringLiteral("com.varnok.tresk")},
        {QStringLiteral("cofra"), QStringLiteral("com.varnok.cofra")},
        {QStringLiteral("git"), QStringLiteral("com.varnok.git.varnok-git")},
    };
    return table;
}

std::optional<Signature> realSignature(const Caller& caller)
{
    if (caller.kind == Caller::Kind::bundle)
        return signatureOfFile(caller.executable, std::nullopt);
    if (!caller.process)
        return std::nullopt;
    // The image gives the path along with the device and inode that signatureOfFile() compares. A
    // process whose image cannot be had gets no signature at all.
    const std::optional<PeerProcess::Image> image = caller.process->image();
    if (!image)
        return std::nullopt;
    std::optional<Signature> signature = signatureOfFile(image->path, image);
    // Everything read above is the process's only while it still runs: its id
    // may have passed to another program in the meantime.
    if (signature && !caller.process->isAlive())
        signature->developerID = false;
    return signature;
}

std::optional<App> varnokApp(const std::optional<Caller>& caller)
{
    if (!caller || !checker)
        return std::nullopt;
    const std::optional<Signature> signature = checker(*caller);
    // Identifier and team are only what the manifest claims until developerID is set, so that flag
    // is tested before either is relied on. A manifest without a team is refused as well.
    if (!signature || !signature->developerID || !signature->teamID || *signature->teamID != teamID)
        return std::nullopt;
    const auto found = apps().find(signature->identifier);
    if (found == apps().end())
        return std::nullopt;
    return App {found->first, found->second};
}

std::optional<App> verifiedApp(const std::optional<Caller>& caller)
{
    std::optional<App> app = varnokApp(caller);
    // The off list is read from the store each time, so turning an app off counts from the next
    // call.
    if (app && isTurnedOff(app->bundleID))
        return std::nullopt;
    return app;
}

// Neither overload looks at the off list; verifiedApp() is the one that does.
bool isVarnokApp(qint64 pid)
{
    std::shared_ptr<const PeerProcess> process = PeerProcess::open(pid);
    return process && varnokApp(Caller::running(process)).has_value();
}

bool isVarnokApp(const QString& executable) { return varnokApp(Caller::bundle(executable)).has_value(); }

std::optional<Caller> sender(std::shared_ptr<const PeerProcess> process)
{
    if (!process)
        return std::nullopt;
    return Caller::running(std::move(process));
}

bool hasConnected(const QString& bundleID) { return listAt(connectedKey).contains(bundleID); }
bool isTurnedOff(const QString& bundleID) { return listAt(offKey).contains(bundleID); }

void setConnected(const QString& bundleID, bool connected)
{
    // Stored before the announcement, so a receiver that looks at the store finds the app already
    // listed. Disconnecting is not announced, while connecting is, even for an app that was on the
    // list before.
    change(connectedKey, bundleID, connected);
    if (connected && announce)
        announce(bundleID);
}

void setTurnedOff(const QString& bundleID, bool off)
{
    change(offKey, bundleID, off);
    // Turning an app off also takes it from the connected list. Turning it on again does not put
    // it back; that takes a new setConnected().
    if (off)
        setConnected(bundleID, false);
}

std::optional<QString> name(const QString& bundleID)
{
    const auto found = apps().find(bundleID);
    return found == apps().end() ? std::nullopt : std::optional<QString>(found->second);
}

std::optional<QString> nameForTag(const QString& tag)
{
    const auto found = ids().find(tag);
    return found == ids().end() ? std::nullopt : name(found->second);
}

} // namespace VKTrust
