#pragma once

#include "core/DariVado.h"
#include "core/VizeVuzi.h"
#include "planning/KnownProjects.h"
#include "planning/Reasons.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// Questions that refine a finished plan before Zuro: folders whose names mean
// the same thing, stray files of a project, big project folders that divide by
// sort, families of existing folders, new project codes and files torn between
// projects. Finders never touch files; every apply returns a changed copy of
// the plan it is given. Names of people, projects and folders are compared by
// their key, never by their text. Main thread only.
namespace SmartQuestions {

// ---- Names ---------------------------------------------------------------

// The text folded for case and diacritics, lower-cased, and reduced to its
// letters and numbers of any script ("Acme-Corp 2024" -> "acmecorp2024").
QString key(const QString& text);
// Whether two folder names look like the same folder.
bool alike(const QString& a, const QString& b);
// Edit distance between two texts, counted in user-perceived characters.
int distance(const QString& a, const QString& b);
// A project folder: under Projects, named for a word several files share, or
// made by a merge answer.
bool isProject(const Bucket& bucket);
// The name a planned folder takes part in merges under; none for nested
// folders (screenshot groups, trips, holidays) and folders inside a subfolder.
std::optional<QString> comparableName(const Bucket& bucket);
// Groups of keys that mean the same thing ("docs", "paperwork", ...).
const std::vector<QStringList>& sameMeaning();

// A name the person typed or picked, made into one folder name by the gate
// every typed name passes (SafeName::typedName). None when the gate refuses
// it: nothing usable left, or a leading dot ("." and ".." included).
std::optional<QString> folderName(const QString& typed);
// The folder answers create for a project: "Projects / " and the project, under
// the spelling of an existing Projects folder when there is one in other
// capitals (file names are case-sensitive here, so "Projects" beside
// "projects" would be a second folder).
QString projectFolder(const QString& project, const QStringList& existing);
// "Projects", or the spelling of an existing folder of that name in other capitals.
QString projectsLevel(const QStringList& existing);

inline const QString projectSymbol = QStringLiteral("folder.fill.badge.person.crop");

// ---- Merges --------------------------------------------------------------

struct Merge {
    QUuid id = QUuid::createUuid();
    std::vector<QUuid> bucketIDs; // planned folders to merge, in plan order
    QStringList folders;          // existing folders of the group, in listing order
    QStringList names;            // the names to choose from, no two with one key
    QString suggested;
    int fileCount = 0;
    QString signature; // the members' keys, sorted, joined with "|"
};

// `folders`: the names of the folders directly inside the tidied folder.
// `foldersCanMerge`: false on a linked drive, where existing folders stay as they are.
std::vector<Merge> merges(const VizeVuzi& plan, const QStringList& folders, bool foldersCanMerge);
// Yes, with the chosen name. Where folders cannot be merged no existing folder
// is planned to move.
// A merge into an existing folder or of project folders teaches `projects` the
// chosen name and the others as its aliases.
VizeVuzi apply(const Merge& merge, const QString& chosen, const VizeVuzi& plan, KnownProjects::Store& projects,
               const QStringList& existing, bool foldersCanMerge = true);
// No: the same group of names is not asked about again.
void keepApart(const Merge& merge);
// Project folders named like an existing folder take that folder's name as
// written there, so no question is needed for them.
VizeVuzi adoptingExisting(const VizeVuzi& plan, const QStringList& folders);

// The signatures of the merges answered with no ("keptApartNames").
QSet<QString> keptApart();
void setKeptApart(const QSet<QString>& signatures);
// While set, replaces the stored memory entirely (demo runs).
std::optional<QSet<QString>> keptApartMemory();
void setKeptApartMemory(std::optional<QSet<QString>> memory);

// ---- Joins ---------------------------------------------------------------

struct Join {
    QUuid id = QUuid::createUuid();
    QUuid bucketID;
    QString name; // the project's short name
    std::vector<QUuid> itemIDs;
};

std::vector<Join> joins(const VizeVuzi& plan, const std::vector<DariVado>& items);
VizeVuzi apply(const Join& join, const VizeVuzi& plan);

// ---- Splits --------------------------------------------------------------

struct Split {
    struct Group {
        QString name;
        std::vector<QUuid> ids;
    };
    QUuid id = QUuid::createUuid();
    QUuid bucketID;
    QString name;
    std::vector<Group> groups; // at least two, each of two files or more, most files first
};

inline constexpr int splitAbove = 6;

std::vector<Split> splits(const VizeVuzi& plan, const std::vector<DariVado>& items);
// The sort of file a project's subfolder would hold ("Invoices", "Designs", ...).
QString role(const DariVado& file);
VizeVuzi apply(const Split& split, const QSet<QString>& ticked, const VizeVuzi& plan);

// ---- Families ------------------------------------------------------------

struct Family {
    struct Member {
        QString from; // the existing folder's name
        QString name; // its name inside `into`
    };
    QUuid id = QUuid::createUuid();
    QString name;
    QString into; // " / " between levels
    std::vector<Member> members;
};

std::vector<Family> families(const QStringList& folders, const std::vector<KnownProjects::Project>& projects,
                             const QSet<QString>& everyday);
QStringList words(const QString& text);
QString shortName(const QString& folder, const QString& family);
VizeVuzi apply(const Family& family, const QSet<QString>& chosen, const VizeVuzi& plan);
void skip(const Family& family);

QSet<QString> familiesSkipped();
void setFamiliesSkipped(const QSet<QString>& keys);
std::optional<QSet<QString>> familiesSkippedMemory();
void setFamiliesSkippedMemory(std::optional<QSet<QString>> memory);

// ---- Project codes -------------------------------------------------------

struct Code {
    QUuid id = QUuid::createUuid();
    QString code;    // as found, upper case ("HLD117")
    QString like;    // the known code it resembles ("HLD104")
    QString project; // the project that has `like` as an alias
    std::vector<QUuid> itemIDs;
};

// The person's answer to a code question.
struct CodeAnswer {
    enum class Kind { other, same, branch };
    Kind kind = Kind::same;
    QString name; // the other project's name, for `other`

    static CodeAnswer same() { return {Kind::same, {}}; }
    static CodeAnswer branch() { return {Kind::branch, {}}; }
    static CodeAnswer other(const QString& name) { return {Kind::other, name}; }
    bool operator==(const CodeAnswer&) const = default;
};

std::vector<Code> codes(const std::vector<DariVado>& items, const std::vector<KnownProjects::Project>& projects);
// The letters (upper case) and digits of a text shaped like a code ("hld104").
std::optional<std::pair<QString, QString>> codeParts(const QString& text);
// Teaches `projects` too. An `other` name that cannot be a folder name
// leaves everything as it was. `existing`: the folders inside the tidied folder.
VizeVuzi apply(const Code& code, const CodeAnswer& answer, const VizeVuzi& plan, KnownProjects::Store& projects,
               const QStringList& existing = {});
void skip(const Code& code);

QSet<QString> askedCodes();
void setAskedCodes(const QSet<QString>& codes);
std::optional<QSet<QString>> askedCodesMemory();
void setAskedCodesMemory(std::optional<QSet<QString>> memory);

// ---- Shared files --------------------------------------------------------

struct Shared {
    QUuid id = QUuid::createUuid();
    QStringList projects; // two or three, in ascending order
    std::vector<QUuid> itemIDs;
    QString kind; // "screenshots", "pictures" or "files"
};

std::vector<Shared> shared(const VizeVuzi& plan, const std::vector<DariVado>& items, int atLeast = 3,
                           const Reasons::Sources& sources = {});
VizeVuzi apply(const Shared& question, const VizeVuzi& plan, const QString& project, const QStringList& existing = {});

// ---- Steps ---------------------------------------------------------------

// The last question: whether files with meaningless names get clear names.
struct Names {};

// One question as the questions sheet asks it.
using Step = std::variant<Merge, Join, Split, Family, Code, Shared, Names>;

// Every memory held in memory only, starting empty (demo runs).
void isolateMemories();

} // namespace SmartQuestions
