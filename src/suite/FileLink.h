#pragma once

#include "core/SupportFolder.h"
#include "suite/VKTrust.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <variant>

class AnalysisCache;
class Journal;
class WorkPools;

// A connected sibling program hands over one local file to be filed:
// varnok-tresk://file?reply=<scheme>&path=<file>. The file is planned alone
// in its own folder, as a tidy of that folder would, the person is asked, and
// on "Move" it moves (and is renamed) as one journaled batch that Undo puts
// back. The answer is <scheme>://file-result?file=…&folder=… or ?error=<word>.
// Main thread, except the suggestion and the move.
namespace FileLink {

struct Request {
    QString file;  // absolute, clean, links resolved
    QString reply; // lower case, always a key of ScanLink::replyApps()

    // The app behind the reply scheme, as the person knows it.
    QString appName() const;
    bool operator==(const Request&) const = default;
};

enum class Refusal { badLink, unknownApp, missing, protectedFolder, denied, left };
// "bad-link", "unknown-app", "missing", "protected", "denied", "left".
QString rawValue(Refusal refusal);

// The link checked, in order: scheme and host, query, reply, path, the file
// itself, its folder.
std::variant<Request, Refusal> request(const QUrl& link);

// Where a tidy of the file's folder would put it. `folder` is empty without a
// suggestion; its levels are joined by " / ", each a safe folder name.
struct Suggestion {
    QString folder;
    std::optional<QString> name; // the new name with extension, when it changes
    bool operator==(const Suggestion&) const = default;
};

// What the suggestion and the move work with.
struct Tools {
    WorkPools& pools;
    AnalysisCache& readings;
    SupportFolder support;
    const Journal& journal;
};

// Lists, reads and plans the file's folder for the file alone. Blocks.
Suggestion suggest(const QString& file, const Tools& tools);
// What handle() asks for the suggestion: suggest() unless a test replaces it.
extern std::function<Suggestion(const QString& file, const Tools& tools)> suggester;

// Where the file would go, and how the question and the answer name that place:
// the folder's own name, then " / " and the suggested levels.
QString targetFolder(const QString& file, const Suggestion& suggestion);
QString folderText(const QString& file, const Suggestion& suggestion);

// The question put to the person; English only, like the answer words.
struct Question {
    QString message;
    QString informative;
};
Question question(const Request& request, const QString& folderText, const std::optional<QString>& name);
inline const QString moveButton = QStringLiteral("Move");
inline const QString leaveButton = QStringLiteral("Leave it where it is");

QUrl resultLink(const QString& reply, const QString& file, const QString& folder);
QUrl errorLink(const QString& reply, Refusal refusal);

struct Hooks {
    // Puts the question; `done` gets true for "Move", once.
    std::function<void(const Request&, const Question&, std::function<void(bool)>)> ask;
    std::function<void(const QUrl&)> open;
};

// False when the link is not a file link; otherwise true at once, with the
// question and the answer following later.
bool handle(const QUrl& link, const std::optional<VKTrust::Caller>& sender, const Hooks& hooks, const Tools& tools);

} // namespace FileLink
