#pragma once

#include "cloud/RemoteAccounts.h"
#include "cloud/RemoteEntry.h"
#include "securerecords/VaultDestination.h"
#include "suite/VKTrust.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;
class QWidget;

// "Lock in Cofra": copies the files a person picks into their space of the
// secure-records app, Varnok Cofra, as locked file records; the files stay
// where they are. The first time, the program pairs with the app by link and
// the chosen files wait for its answer. Every outcome is told by a toast.
// Everything here runs on the window's thread; the locking and the transfers
// run on the pool given at launch, one file after the other.
namespace VaultLock {

// One thing to lock: a file here, or a file on a linked drive.
struct Source {
    enum class Kind { file, drive };
    Kind kind = Kind::file;
    QString path;            // file
    RemoteAccount account;   // drive
    RemoteEntry entry;       // drive

    static Source file(const QString& path);
    static Source drive(const RemoteAccount& account, const RemoteEntry& entry);
    // The file's name, or the drive copy's.
    QString name() const;
};

// The outcome of the last run that finished.
struct Run {
    int done = 0;
    QStringList problems;
};

inline const QString vaultBundleID = QStringLiteral("com.varnok.cofra");

// Replaceable for tests; the program keeps the defaults.
extern std::shared_ptr<VaultDestination> destinationOverride;
// Whether the secure-records app is here: its desktop entry names a program
// whose signed manifest says it is the maker's Varnok Cofra.
extern std::function<bool()> isInstalled;
// Hands the connect link to that program, and to no other.
extern std::function<void(const QUrl&)> openLink;
// Every outcome's toast: Toast::show, the warnings with the warning symbol.
extern std::function<void(const QString& text, const QString& symbol, QWidget* over)> showToast;

// The override, else the program's one live connection (made on first use).
std::shared_ptr<VaultDestination> destination();
// The pool the files are locked and sent on; none runs nothing.
void usePool(QThreadPool* pool);

void lock(const QList<Source>& sources, QWidget* over);
// The open panel, then lock().
void choose(QWidget* over);
// Opens the connect link without locking anything.
void connect(QWidget* over);
// A reply on host "cofra": false for any other host, true otherwise. A reply
// whose sender is known must come from the secure-records app itself.
bool handle(const QUrl& link, const std::optional<VKTrust::Caller>& sender = std::nullopt);

// None when the app is installed, else the sentence that says it is not.
std::optional<QString> blocker(bool installed);
// A new private folder ("varnok-dossa-lock-<UUID>", mode 0700) for a drive
// file's copy; none when it cannot be made.
std::optional<QString> privateFolder();

bool isBusy();
std::optional<Run> lastRun();
// The files that wait for the pairing's answer.
QList<Source> waiting();
// Back to the start: nothing waiting, no run, no live connection. For tests.
void reset();

} // namespace VaultLock
