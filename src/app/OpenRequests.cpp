/*
 * Sorts each typed request into something that can be opened or a sentence saying why it cannot. A
 * request passes the length limit first, then is split by its scheme: the program's own links go
 * straight through, while file links and plain paths become a cleaned path that must be an
 * existing folder. One refusal does not stop the rest, so a single call can return both requests
 * and problems.
 */
#include "app/OpenRequests.h"

#include "core/AppConfig.h"
#include "core/L.h"
#include "platform/Path.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <optional>

namespace OpenRequests {

namespace {

// "scheme:" at the start, as links are written.
QString schemeOf(const QString& request)
{
    // The pattern needs a letter first and a colon after the scheme, so “docs” and “/a:b” both
    // give an empty scheme.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const auto match = scheme.match(request);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

// The request as the sentence shows it: raw in an English line (a terminal
// shows it as typed), isolated in an Arabic one so it keeps its own direction.
QString shown(const QString& request) { return request.left(200); }
QString isolated(const QString& request) { return L::name(request.left(200)); }

// A folder on this computer, or why it cannot be opened.
std::optional<QString> folderProblem(const QString& path, const QString& typed)
{
    // QFileInfo follows symbolic links, so a link to a folder passes, while one whose target is
    // gone is reported as no such folder.
    const QFileInfo info(path);
    if (!info.exists())
        return L::t(QStringLiteral("Cannot open “") + shown(typed) + QStringLiteral("”: there is no such folder."),
            QStringLiteral("تعذّر فتح «") + isolated(typed) + QStringLiteral("»: لا يوجد مجلد بهذا الاسم."));
    if (!info.isDir())
        return L::t(QStringLiteral("Cannot open “") + shown(typed) + QStringLiteral("”: it is not a folder."),
            QStringLiteral("تعذّر فتح «") + isolated(typed) + QStringLiteral("»: ليس مجلدًا."));
    return std::nullopt;
}

} // namespace

// schemeOf returns lower case, so the configured scheme must be lower case too or nothing would
// match.
bool isLink(const QString& request) { return schemeOf(request) == AppConfig::urlScheme(); }

Checked check(const QStringList& arguments, const QString& folder)
{
    Checked checked;
    for (const QString& request : arguments) {
        if (request.isEmpty())
            continue;
        // Tested before any parsing or disk access. Exactly 8192 UTF-16 units pass and 8193 are
        // refused; the sentence leaves out the request itself.
        if (request.size() > maxLength) {
            checked.problems << L::t(QStringLiteral("A request of more than %1 characters was refused: it is too long to be a folder or a link.").arg(maxLength),
                QStringLiteral("رُفض طلب يزيد على %1 حرفًا: إنه أطول من أن يكون مجلدًا أو رابطًا.").arg(L::n(maxLength)));
            continue;
        }
        const QString scheme = schemeOf(request);
        if (scheme == AppConfig::urlScheme()) {
            // Only the scheme changes case, since the rest may depend on it: with a scheme of
            // “abc”, “ABC:Item” becomes “abc:Item”.
            checked.requests << scheme + request.mid(scheme.size());
            continue;
        }
        QString path;
        if (scheme == QStringLiteral("file")) {
            const QUrl url(request);
            if (!url.isValid() || !url.isLocalFile() || (!url.host().isEmpty() && url.host() != QStringLiteral("localhost"))) {
                checked.problems << L::t(QStringLiteral("Cannot open “") + shown(request) + QStringLiteral("”: it is not a folder on this computer."),
                    QStringLiteral("تعذّر فتح «") + isolated(request) + QStringLiteral("»: ليس مجلدًا على هذا الحاسوب."));
                continue;
            }
            path = url.toLocalFile();
        } else {
            // With “/home/a” as the folder, “docs” becomes “/home/a/docs”. An absolute path is
            // used as it is.
            path = request.startsWith(QLatin1Char('/')) ? request : QDir(folder).absoluteFilePath(request);
            // "name:thing" is a folder when one of that name is there, else a link we cannot open.
            if (!scheme.isEmpty() && !QFileInfo::exists(path)) {
                checked.problems << L::t(QStringLiteral("Cannot open “") + shown(request) + QStringLiteral("”: only folders and ") + AppConfig::urlScheme()
                        + QStringLiteral(": links can be opened."),
                    QStringLiteral("تعذّر فتح «") + isolated(request) + QStringLiteral("»: لا يُفتح إلا المجلدات وروابط ") + AppConfig::urlScheme()
                        + QStringLiteral(":."));
                continue;
            }
        }
        path = Path::clean(path);
        // The cleaned path is what gets tested and handed on, but the sentence quotes the request
        // as typed so the person recognises it.
        if (const auto problem = folderProblem(path, request)) {
            checked.problems << *problem;
            continue;
        }
        checked.requests << path;
    }
    return checked;
}

} // namespace OpenRequests
