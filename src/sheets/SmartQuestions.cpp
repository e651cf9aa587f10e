/*
 * Holds the naming rules and the remembered answers that the questions share. The naming half
 * decides which buckets count as projects, which part of a name can be compared and how a
 * project's folder is spelled. The remembering half keeps three separate sets of strings, each
 * behind its own Memory, which reads and writes either the settings or a set held in memory.
 */
#include "sheets/SmartQuestions.h"

#include "core/Defaults.h"
#include "core/SafeName.h"
#include "core/TextMatch.h"
#include "platform/Unicode.h"
#include "sheets/QuestionNames.h"

#include <QHash>
#include <algorithm>

namespace {

const QString projectsName = QStringLiteral("Projects");
const QString projectsPrefix = QStringLiteral("Projects / ");

// One remembered set of strings: a list in the program's settings, or a set in
// memory while a demo runs so the person's own answers are neither read nor
// changed.
class Memory {
public:
    explicit Memory(QString key) : key_(std::move(key)) {}

    QSet<QString> read() const
    {
        // While a set in memory is present, even an empty one, the settings are not touched.
        if (memory_)
            return *memory_;
        const QStringList stored = Defaults::standard().stringList(key_);
        return QSet<QString>(stored.begin(), stored.end());
    }

    void write(const QSet<QString>& values)
    {
        if (memory_) {
            memory_ = values;
            return;
        }
        QStringList list(values.begin(), values.end());
        // A QSet has no fixed order, so sorting keeps the stored list the same for the same
        // values.
        list.sort();
        Defaults::standard().setStringList(key_, list);
    }

    // Reads the whole set and writes it back, so a value already present changes nothing.
    void insert(const QString& value)
    {
        QSet<QString> values = read();
        values.insert(value);
        write(values);
    }

    std::optional<QSet<QString>> memory() const { return memory_; }
    // Passing nullopt drops the set in memory and returns to the settings.
    void setMemory(std::optional<QSet<QString>> memory) { memory_ = std::move(memory); }

private:
    QString key_;
    std::optional<QSet<QString>> memory_;
};

// One shared instance per settings key, made on first use. The two stores below follow the same
// pattern with their own keys.
Memory& keptApartStore()
{
    static Memory memory(QStringLiteral("keptApartNames"));
    return memory;
}

Memory& familiesSkippedStore()
{
    static Memory memory(QStringLiteral("familiesSkipped"));
    return memory;
}

Memory& askedCodesStore()
{
    static Memory memory(QStringLiteral("codesAsked"));
    return memory;
}

bool startsWithProjects(const QString& name) { return name.startsWith(projectsPrefix, Qt::CaseInsensitive); }

} // namespace

namespace SmartQuestions {

QString key(const QString& text) { return TextMatch::key(text); }

// Each row lists words treated as one meaning, written in lower case and without spaces, as in
// "saudiarabia". A new entry should follow that form.
const std::vector<QStringList>& sameMeaning()
{
    static const std::vector<QStringList> groups {
        {"doc", "docs", "document", "documents", "paperwork"},
        {"pic", "pics", "picture", "pictures", "image", "images", "img", "imgs"},
        {"vid", "vids", "video", "videos", "movies", "films"},
        {"screenshot", "screenshots", "screengrabs", "screencaps"},
        {"invoice", "invoices", "receipts", "bills"},
        {"ksa", "saudi", "saudiarabia"},
        {"uae", "emirates", "unitedarabemirates"},
        {"uk", "unitedkingdom", "britain", "greatbritain"},
        {"usa", "unitedstates", "america"},
        {"design", "designs", "artwork", "creative"},
        {"proposal", "proposals", "quotes", "quotations"},
        {"contract", "contracts", "agreements", "legal"},
    };
    return groups;
}

bool alike(const QString& a, const QString& b) { return QuestionNames::alike(QuestionNames::Key(a), QuestionNames::Key(b)); }

int distance(const QString& a, const QString& b)
{
    return QuestionNames::distance(QuestionNames::letters(a), QuestionNames::letters(b));
}

// Besides the name, the opening words of the reason mark a project, so these two strings must stay
// the same as the reasons written into the plan.
bool isProject(const Bucket& bucket)
{
    // Any capitals for the Projects level: a plan that adopted an existing
    // "projects" folder keeps its project folders.
    return startsWithProjects(bucket.name) || bucket.reason.startsWith(QStringLiteral("Names share")) ||
           bucket.reason.startsWith(QStringLiteral("Merged: "));
}

// The part of a bucket's name worth comparing with others, or nothing. "Invoices" gives itself and
// "projects / Apollo" gives "Apollo", while "Work / Letters" gives nothing unless its reason marks
// it as a project. Buckets with a base are left out from the start.
std::optional<QString> comparableName(const Bucket& bucket)
{
    if (bucket.base)
        return std::nullopt;
    const QStringList parts = bucket.name.split(QStringLiteral(" / "));
    if (parts.size() == 1 && !bucket.name.contains(QStringLiteral(" – ")) &&
        !bucket.name.startsWith(QStringLiteral("Holidays")))
        return bucket.name;
    if (parts.size() == 2 && parts.first().compare(projectsName, Qt::CaseInsensitive) == 0)
        return parts.last();
    // Reached by deeper names, such as "Projects / Apollo / Drafts", which gives "Drafts", and by
    // buckets known as projects only through their reason.
    if (isProject(bucket))
        return parts.last();
    return std::nullopt;
}

// Returns the name as SafeName passed it, so callers should use the result rather than the typed
// text; nullopt means it was refused.
std::optional<QString> folderName(const QString& typed)
{
    const SafeName::Typed gated = SafeName::typedName(typed);
    if (!gated.ok())
        return std::nullopt;
    return gated.name;
}

// Prefers an existing folder spelled exactly "Projects", then the first that differs only in
// capitals, and otherwise the standard spelling. This keeps a second "Projects" from appearing
// beside an existing "projects".
QString projectsLevel(const QStringList& existing)
{
    if (existing.contains(projectsName))
        return projectsName;
    const auto other = std::find_if(existing.begin(), existing.end(), [](const QString& folder) {
        return folder.compare(projectsName, Qt::CaseInsensitive) == 0;
    });
    return other != existing.end() ? *other : projectsName;
}

// With "projects" among the existing folders, the project Apollo becomes "projects / Apollo".
QString projectFolder(const QString& project, const QStringList& existing)
{
    return projectsLevel(existing) + QStringLiteral(" / ") + project;
}

QSet<QString> keptApart() { return keptApartStore().read(); }
void setKeptApart(const QSet<QString>& signatures) { keptApartStore().write(signatures); }
std::optional<QSet<QString>> keptApartMemory() { return keptApartStore().memory(); }
void setKeptApartMemory(std::optional<QSet<QString>> memory) { keptApartStore().setMemory(std::move(memory)); }
// Remembers the merge by its signature, so later lookups in keptApart() must use the signature
// too.
void keepApart(const Merge& merge) { keptApartStore().insert(merge.signature); }

QSet<QString> familiesSkipped() { return familiesSkippedStore().read(); }
void setFamiliesSkipped(const QSet<QString>& keys) { familiesSkippedStore().write(keys); }
std::optional<QSet<QString>> familiesSkippedMemory() { return familiesSkippedStore().memory(); }
void setFamiliesSkippedMemory(std::optional<QSet<QString>> memory)
{
    familiesSkippedStore().setMemory(std::move(memory));
}
// Stored under key(), not the name as written, so a lookup in familiesSkipped() has to convert the
// name the same way.
void skip(const Family& family) { familiesSkippedStore().insert(key(family.name)); }

QSet<QString> askedCodes() { return askedCodesStore().read(); }
void setAskedCodes(const QSet<QString>& codes) { askedCodesStore().write(codes); }
std::optional<QSet<QString>> askedCodesMemory() { return askedCodesStore().memory(); }
void setAskedCodesMemory(std::optional<QSet<QString>> memory) { askedCodesStore().setMemory(std::move(memory)); }
void skip(const Code& code) { askedCodesStore().insert(code.code); }

// Gives each store an empty set rather than nullopt, which is what switches it away from the
// settings. A new store has to be added here as well, or it would go on using the person's
// settings.
void isolateMemories()
{
    setKeptApartMemory(QSet<QString> {});
    setFamiliesSkippedMemory(QSet<QString> {});
    setAskedCodesMemory(QSet<QString> {});
}

} // namespace SmartQuestions
