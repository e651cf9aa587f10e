#pragma once

#include "suite/VKTrust.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// Where a link of the program's scheme goes: to the main window (tidy, undo,
// storage), to the service that owns it (scan, drive, file, cofra, the
// account's sign-in return), or nowhere but the front. The router keeps no
// state and answers nobody; each service replies to its caller itself. The
// app fills the hooks; a hook left empty is a service not there.
namespace LinkRouter {

using Sender = std::optional<VKTrust::Caller>;

struct Hooks {
    // The main window.
    std::function<bool()> hasWindow;
    std::function<void()> bringForward; // shows, raises and activates it
    std::function<void()> openDownloads;
    std::function<void()> openDesktop;
    std::function<void()> confirmUndo;
    std::function<void()> showStorage;
    // Requests of sibling programs; each checks its sender itself.
    std::function<bool(const QUrl&, const Sender&)> scan;
    std::function<bool(const QUrl&, const Sender&)> drive;
    std::function<bool(const QUrl&, const Sender&)> file;
    // The secure-records app's pairing reply (with its sender, which must be
    // that app when known), then the start of sync.
    std::function<bool(const QUrl&, const Sender&)> cofra;
    std::function<void()> startSync;
    // The account: takes only its own sign-in return.
    std::function<bool(const QUrl&)> signIn;
    std::function<std::optional<QString>()> email;
    std::function<void(const QString&)> publishSignedIn;
    std::function<void(const QString& text, const QString& symbol)> toast;
};

// The link as received and who sent it (none when the sender is unknown,
// such as a link handed over by a later launch).
void route(const QString& link, const Sender& sender, const Hooks& hooks);

// Whether the link is of the program's own scheme.
bool isOurs(const QUrl& link);
// The text of the toast after a sign-in; no address names the account itself.
QString signedInText(const std::optional<QString>& email);

} // namespace LinkRouter
