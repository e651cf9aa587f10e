/*
 * Decides whether and under what name a remote file is saved locally, and saves it. check refuses
 * entries that can't be copied, fileName derives the local name, and write uses that name to store
 * the bytes. write doesn't call check, so callers must do so before they download. asciiJSON
 * stands apart and only turns a JSON value into plain ASCII text.
 */
#include "cloud/RemoteCopy.h"

#include "cloud/CloudError.h"
#include "core/L.h"
#include "core/SafeName.h"
#include "core/SystemErrors.h"

#include <QSaveFile>
#include <QTextBoundaryFinder>

namespace {

// The first `count` user-perceived characters of the text.
QString firstCharacters(const QString& text, int count)
{
    // Cutting at grapheme boundaries keeps an emoji or a letter with its accents whole, so the
    // result may hold more than `count` UTF-16 units.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        // The finder returns -1 past the end, which means that the text is shorter than the limit
        // and stays as it is.
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
        ++seen;
    }
    return text.left(end);
}

} // namespace

namespace RemoteCopy {

const QSet<QString>& googleDocuments()
{
    static const QSet<QString> types {
        QStringLiteral("application/vnd.google-apps.document"), QStringLiteral("application/vnd.google-apps.spreadsheet"),
        QStringLiteral("application/vnd.google-apps.presentation"), QStringLiteral("application/vnd.google-apps.drawing")};
    return types;
}

QString fileName(const RemoteEntry& entry)
{
    QString name = entry.name;
    // "Plan" becomes "Plan.pdf", while "Plan.PDF" stays as it is.
    if (entry.mime && googleDocuments().contains(*entry.mime) && !name.toLower().endsWith(QLatin1String(".pdf")))
        name += QStringLiteral(".pdf");
    name.replace(QLatin1Char('/'), QLatin1Char(':'));
    name = SafeName::withoutControls(name); // NUL and every other control character
    name = name.trimmed();
    // Strips mixed runs in one go: "..: notes" becomes "notes".
    while (!name.isEmpty() && (name.front() == QLatin1Char('.') || name.front() == QLatin1Char(':') || name.front().isSpace()))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("File");
    return firstCharacters(name, 200);
}

void check(const RemoteEntry& entry)
{
    if (entry.isFolder)
        throw CloudError(entry.name + QStringLiteral(" is a folder. Choose the files inside it."));
    if (entry.mime && entry.mime->startsWith(QLatin1String("application/vnd.google-apps.")) && !googleDocuments().contains(*entry.mime))
        throw CloudError(entry.name + QStringLiteral(" is a Google form, site or shortcut, so there's no file to copy."));
    // A file of exactly the limit passes, and so does one whose size the provider didn't report,
    // since that counts as 0.
    if (entry.size > largest)
        throw CloudError(entry.name + QStringLiteral(" is larger than ") + QString::number(500) + QStringLiteral(" MB, so it's left on the drive."));
}

QString write(const QByteArray& bytes, const RemoteEntry& entry, const QString& folder)
{
    const QString path = folder + QLatin1Char('/') + fileName(entry);
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place only at commit; after a failure
    // before that, its destructor discards the temporary file. Comparing the count catches a short
    // write.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        throw CloudError(L::t(QStringLiteral("Couldn't save the copy of ") + entry.name + QStringLiteral(": ") + file.errorString(),
                              QStringLiteral("تعذّر حفظ نسخة ") + entry.name + QStringLiteral(": ") + SystemErrors::shown(file.errorString())));
    }
    return path;
}

QString asciiJSON(const nlohmann::json& object)
{
    // The strict handler throws on text that is not valid UTF-8, which ends as "{}" here instead
    // of reaching the caller.
    try {
        return QString::fromStdString(object.dump(-1, ' ', true, nlohmann::json::error_handler_t::strict));
    } catch (const nlohmann::json::exception&) {
        return QStringLiteral("{}");
    }
}

} // namespace RemoteCopy
