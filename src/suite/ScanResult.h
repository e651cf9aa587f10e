#pragma once

#include "core/DariVado.h"
#include "core/Outcome.h"
#include "core/VizeVuzi.h"
#include "planning/Duplicates.h"
#include "planning/Scanner.h"
#include "suite/ScanLink.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// What one scan tells the sibling program: a JSON file (format 1) of every
// found file with what reading learned and what the plan proposes, the groups
// of copies and the entries not read. Other programs read it, so every key
// and rule is fixed.
namespace ScanLink {

inline constexpr int textLimit = 4000; // characters of text per file

struct FileResult {
    QString path;
    QString name;
    QString kind;
    QString kindLabel; // English, never translated
    qint64 size = 0;
    std::optional<QDateTime> modified;
    std::optional<QDateTime> taken;
    std::optional<QString> place;
    std::optional<QString> source;
    QString text;
    bool textCut = false;
    std::optional<QString> suggestedName;
    std::optional<QString> suggestedFolder;
    std::optional<int> duplicateGroup; // from 1
    std::optional<bool> keepInGroup;   // exactly when duplicateGroup is there
    bool readPartly = false;
    bool cloudOnly = false;
};

struct DuplicateResult {
    int group = 0;
    QString kind; // "exact" or "lookAlike"
    QStringList paths;
    QString keep; // "" when the kept file was not found
};

struct Skipped {
    QString path;
    QString reason;
};

struct ScanResult {
    QString app = QStringLiteral("Varnok Tresk");
    int format = 1;
    QString folder;
    QDateTime finished;
    std::vector<FileResult> files;
    std::vector<DuplicateResult> duplicates;
    std::vector<Skipped> skipped;
    bool pictureReaderDown = false;
};

// The result of one scan from its final records (in listing order), plan,
// groups of copies and skipped entries.
ScanResult build(const std::vector<DariVado>& files, const VizeVuzi& plan, const std::vector<DuplicateGroup>& groups,
    const std::vector<Scanner::Skipped>& skipped, const Request& request, bool pictureReaderDown,
    const QDateTime& finished);
// The text of a file: trimmed, then cut to textLimit user-perceived characters.
std::pair<QString, bool> cutText(const QString& text);

// One JSON object: sorted keys, no spaces, "/" written "\/", UTF-8 as it is,
// times in whole UTC seconds, no line break at the end.
QByteArray encode(const ScanResult& result);

// The folder the files go into: "Varnok Dossa Scans" in the private runtime folder.
QString resultsFolder();
inline constexpr qint64 keepSeconds = 3600;

struct Written {
    QString file; // empty when it failed
    Outcome outcome;
};
// Makes the folder private (0700), removes entries older than an hour, and
// writes the result as a new 0600 file. A failure leaves no file behind.
Written write(const ScanResult& result, const QString& folder, const QDateTime& now);

} // namespace ScanLink
