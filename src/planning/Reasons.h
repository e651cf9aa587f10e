#pragma once

#include "core/DariVado.h"
#include "core/VizeVuzi.h"
#include "planning/KnownProjects.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// Why a finished plan sends one file where it does: a one-line summary, the
// observations behind it, how sure the program is, and a few other folders the
// user might prefer. Pure functions on the caller's thread.
namespace Reasons {

enum class Confidence { low = 0, medium = 1, high = 2 };
std::optional<Confidence> confidenceFromRaw(int raw);
QString words(Confidence confidence); // "Not sure", "Fairly sure", "Sure"

struct Alternative {
    QString folder;
    QString why;
    bool operator==(const Alternative&) const = default;
};

struct Verdict {
    QString summary;
    QStringList evidence; // never empty
    Confidence confidence = Confidence::low;
    std::vector<Alternative> alternatives; // no two with the same folder key
};

// The known projects an item matches with a score of at least 1, best first.
using Matcher = std::function<std::vector<KnownProjects::Match>(const DariVado&)>;
// The names of the known people whose faces were recognised in an item.
using PeopleNames = std::function<QStringList(const DariVado&)>;
// Where the verdicts learn which projects and people an item belongs to. An
// empty function stands for the remembered projects or named faces in `known`;
// tests and scripted runs pass their own.
struct Sources {
    Matcher matcher;
    PeopleNames people;
    KnownProjects::Clues known;
};
std::vector<KnownProjects::Match> matches(const DariVado& item, const Sources& sources = {});
QStringList peopleNames(const DariVado& item, const Sources& sources = {});

// Role folders and the lower-case words that give a document that role.
const std::map<QString, QStringList>& roleWords();

// `folders`: the names of the open folder's existing subfolders.
Verdict verdict(const DariVado& item, const VizeVuzi& plan, const QStringList& folders = {}, const Sources& sources = {});
// The planned, ticked items the user should have a say on, in input order.
std::vector<DariVado> unsure(const std::vector<DariVado>& items, const VizeVuzi& plan, const Sources& sources = {});
// Two known projects claim the item almost equally.
bool isTorn(const DariVado& item, const Sources& sources = {});
// The first web host named in a text, lower case.
std::optional<QString> firstHost(const QString& text);
// How often `word` stands in `text` as a whole word, any case.
int count(const QString& word, const QString& text);

} // namespace Reasons
