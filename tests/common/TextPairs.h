#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// The English/Arabic pairs one folder of the program hands to L::t, read from
// its sources, so that a table of reviewed texts can hold every pair of an
// area: the words of each side are the string literals joined in order, and
// anything computed between them (a count, a name) shows as "{}".
namespace TextPairs {

struct Pair {
    QString english;
    QString arabic;
    QString where; // file:line, for the failure message
};

using Table = std::vector<std::pair<QString, QString>>;

// Every pair in src/<folder> of the source tree.
std::vector<Pair> inSources(const QString& folder);
// Every pair in one piece of C++ text.
std::vector<Pair> inText(const QString& code, const QString& file = {});

// What differs between the sources and the reviewed table: an English text of
// the table whose Arabic in the code is not the table's, and Arabic that
// breaks the rules every Arabic sentence keeps (Arabic commas and «» quotes,
// no English left in an Arabic screen).
QStringList faults(const std::vector<Pair>& code, const Table& table);
// Pairs of the sources the table does not hold yet, and rows of the table no
// source uses any more, as rows ready to paste.
QStringList untabled(const std::vector<Pair>& code, const Table& table);
QStringList unused(const std::vector<Pair>& code, const Table& table);

// The test every area runs: each fault fails it; pairs added or reworded since
// the review, and rows no longer used, are listed for the next review.
void expectReviewed(const QString& folder, const Table& reviewed);

} // namespace TextPairs
