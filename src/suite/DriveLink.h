#pragma once

#include "cloud/RemoteAccounts.h"
#include "suite/VKTrust.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

class QThreadPool;

// A connected sibling program asks for a copy of a Google Drive file:
// varnok-tresk://drive?reply=<scheme>&req=<token>&id=<Drive file id>. The
// copy is fetched through the Google accounts linked here, one after another,
// and the answer <scheme>://drive-result?req=…&file=… (or &error=denied,
// no-google, not-found) is opened once it is there. A link that is not well
// formed gets no answer at all. Holds no state.
namespace DriveLink {

// The bodies the program saves at most (40 MiB); one byte more is refused.
inline constexpr qint64 largestCopy = 41'943'040;
// How long one request may go without an answer; replaceable for tests.
extern int timeoutMs;

using Open = std::function<void(const QUrl&)>;

// False when the link is not a drive link; otherwise true, whether it was
// served, refused or dropped. The fetch runs on `pool`, and `open` is called
// with the answer on the main thread.
bool handle(const QUrl& link, const std::optional<VKTrust::Caller>& sender, const Open& open, QThreadPool& pool);

// The path of a fresh copy of the file, from the first account that could
// deliver it; none when every account failed. Blocks: never on the main thread.
std::optional<QString> fetch(const QString& id, const std::vector<RemoteAccount>& accounts);

// The answer link: `req` always first, then `file` or `error`.
QUrl reply(const QString& scheme, const QString& req, const std::optional<QString>& file,
           const std::optional<QString>& error);

// "Varnok Tresk to Mestra" in the private runtime folder; each copy lies in a
// subfolder of its own. Empty when no private folder can be had.
QString folder();

// The name of a copy made of a Drive name: "/" and ":" become "-", and an
// export's extension is added when the name has none. None when the result
// is not one safe path component.
std::optional<QString> copyName(const QString& driveName, const QString& exportExtension);

} // namespace DriveLink
