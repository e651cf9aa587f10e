#pragma once

#include "core/DariVado.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <vector>

// Projects found in file names: a word (or a word with its number) that at
// least three files share in their names or document titles and that is
// distinctive enough to name a folder. Pure apart from loading the everyday
// words once.
namespace Planner {

struct Project {
    QString name;
    std::vector<QUuid> ids;
    bool operator==(const Project&) const = default;
};

// Groups of at least three files under their earliest qualifying word.
std::vector<Project> projects(const std::vector<DariVado>& files);
std::vector<Project> projects(const std::vector<const DariVado*>& files);
// Candidate words of a stem or title, lower case: single words, then words with a number.
QStringList words(const QString& text);
bool isProjectWord(const QString& word, const std::vector<const DariVado*>& files);
// An everyday word, or one behind a short prefix ("unhappiness" behind "un").
bool isEveryday(const QString& word);
// The spelling the files give the word, else the word with a capital first letter.
QString displayName(const QString& word, const std::vector<const DariVado*>& files);
// The most frequent text; none for an empty list.
std::optional<QString> mostCommon(const QStringList& texts);

// Words that never name a project.
const QSet<QString>& plainWords();
// The lower-case words of the system word list, read once per process.
const QSet<QString>& everydayWords();
// Where the everyday words are read from; set before the first use (tests).
void setEverydayWordsPath(const QString& path);
// The words of a word list file: lines starting with a lower-case letter, lower-cased.
QSet<QString> readWordList(const QString& path);

} // namespace Planner
