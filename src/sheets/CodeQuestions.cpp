/*
 * Finds codes in the files that have the same shape as a known project's code but are not known
 * yet, and carries out the answer given about each. codes() turns the projects' aliases into
 * patterns, runs them over each file's name and text, and gathers the hits into one Code per name
 * with the ids of the files that hold it. apply() takes such a Code with its answer, stores the
 * code under a project and gathers those files into that project's folder.
 */
#include "sheets/SmartQuestions.h"

#include "sheets/PlanEdits.h"

#include "platform/IcuRegex.h"

#include <QHash>
#include <algorithm>
#include <map>

namespace {

// What one alias searches for: HLD117 gives the letters HLD, 3 digits and a pattern for HLD with
// exactly three digits. The alias and its project travel along to fill a question's like and
// project.
struct KnownCode {
    QString letters; // upper case
    int digits = 0;
    QString code;    // the alias, upper case
    QString project;
    IcuRegex pattern;
};

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Aliases that codeParts() cannot split, such as plain words, add nothing, so the result may be
// empty although there are projects.
std::vector<KnownCode> knownCodes(const std::vector<KnownProjects::Project>& projects)
{
    std::vector<KnownCode> known;
    for (const KnownProjects::Project& project : projects) {
        for (const QString& alias : project.aliases) {
            const auto parts = SmartQuestions::codeParts(alias);
            if (!parts)
                continue;
            // Not touched by a letter or digit before, nor by a digit after: "HLD117b" still names HLD117.
            const QString pattern = QStringLiteral("(?<![A-Za-z0-9])") + IcuRegex::escaped(parts->first) +
                                    QStringLiteral("[0-9]{") + QString::number(parts->second.size()) +
                                    QStringLiteral("}(?![0-9])");
            known.push_back({parts->first, int(parts->second.size()), alias.toUpper(), project.name,
                             IcuRegex(pattern, true)});
        }
    }
    return known;
}

// The letters, upper-cased, of every run of ASCII letters that stands after no
// letter or digit and is followed by a digit: only known codes with those
// letters can match the text, so the others' patterns need not run.
QSet<QString> codeLetters(const QString& text)
{
    QSet<QString> found;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (!isAsciiLetter(text[i]) || (i > 0 && (isAsciiLetter(text[i - 1]) || isAsciiDigit(text[i - 1]))))
            continue;
        qsizetype end = i;
        while (end < size && isAsciiLetter(text[end]))
            ++end;
        if (end < size && isAsciiDigit(text[end]))
            found.insert(text.mid(i, end - i).toUpper());
        // The loop's own ++i then lands on end, so a run is examined once and not again from its
        // second letter.
        i = end - 1;
    }
    return found;
}

} // namespace

namespace SmartQuestions {

// The whole text must be one code: 2 to 6 ASCII letters, then 2 to 5 digits up to the end.
// "hld117" gives HLD and 117; "A12", "HLD1", "HLD117b" and empty text give nothing. The digits
// stay text, so leading zeros count towards their length.
std::optional<std::pair<QString, QString>> codeParts(const QString& text)
{
    qsizetype letters = 0;
    while (letters < text.size() && isAsciiLetter(text[letters]))
        ++letters;
    const qsizetype digits = text.size() - letters;
    if (letters < 2 || letters > 6 || digits < 2 || digits > 5)
        return std::nullopt;
    for (qsizetype i = letters; i < text.size(); ++i)
        if (!isAsciiDigit(text[i]))
            return std::nullopt;
    return std::make_pair(text.left(letters).toUpper(), text.mid(letters));
}

std::vector<Code> codes(const std::vector<DariVado>& items, const std::vector<KnownProjects::Project>& projects)
{
    const std::vector<KnownCode> known = knownCodes(projects);
    if (known.empty())
        return {};
    QSet<QString> knownNames;
    for (const KnownProjects::Project& project : projects) {
        knownNames.insert(project.name.toUpper());
        for (const QString& alias : project.aliases)
            knownNames.insert(alias.toUpper());
    }
    const QSet<QString> asked = askedCodes();
    std::map<QString, Code> found; // ordered by code
    for (const DariVado& item : items) {
        // The space keeps the end of the name and the start of the text from joining into a code
        // that neither of them holds.
        const QString text = item.stem() + QLatin1Char(' ') + item.findings().text.toString().left(3000);
        const QSet<QString> letters = codeLetters(text);
        if (letters.isEmpty())
            continue;
        for (const KnownCode& code : known) {
            if (!code.pattern.isValid() || !letters.contains(code.letters))
                continue;
            for (const IcuRegex::Match& match : code.pattern.findAll(text)) {
                const QString name = match.captured().toUpper();
                if (knownNames.contains(name) || asked.contains(name))
                    continue;
                auto question = found.find(name);
                // The first known code to match sets like and project. If HLD117 and HLD118 belong
                // to two projects, HLD204 is asked about once, with the project that comes first
                // in the list.
                if (question == found.end()) {
                    Code made;
                    made.code = name;
                    made.like = code.code;
                    made.project = code.project;
                    question = found.emplace(name, std::move(made)).first;
                }
                // A code met twice in one file, or matched through two known codes of the same
                // shape, must not list the file twice.
                std::vector<QUuid>& ids = question->second.itemIDs;
                if (std::find(ids.begin(), ids.end(), item.id) == ids.end())
                    ids.push_back(item.id);
            }
        }
    }
    std::vector<Code> list;
    list.reserve(found.size());
    for (auto& [name, code] : found)
        list.push_back(std::move(code));
    return list;
}

VizeVuzi apply(const Code& code, const CodeAnswer& answer, const VizeVuzi& plan, KnownProjects::Store& projects,
               const QStringList& existing)
{
    QString folder;
    QString reason = QStringLiteral("Says ") + code.code;
    switch (answer.kind) {
    case CodeAnswer::Kind::same:
        projects.remember(code.project, code.code);
        folder = projectFolder(code.project, existing);
        break;
    case CodeAnswer::Kind::branch:
        // For HLD204 in the project Halden, the code is stored under "Halden / HLD204", a project
        // name of its own, and the files go one level below Halden's folder.
        projects.remember(code.project + QStringLiteral(" / ") + code.code, code.code);
        folder = projectFolder(code.project, existing) + QStringLiteral(" / ") + code.code;
        reason = code.code + QStringLiteral(", part of ") + code.project;
        break;
    case CodeAnswer::Kind::other: {
        // A typed project name becomes a folder: it may not reach outside it.
        const std::optional<QString> name = folderName(answer.name);
        // A refused name leaves before remember(), so neither the stored projects nor the plan
        // change.
        if (!name)
            return plan;
        projects.remember(*name, code.code);
        folder = projectFolder(*name, existing);
        break;
    }
    }
    return PlanEdits::gather(plan, code.itemIDs, folder, projectSymbol, reason);
}

} // namespace SmartQuestions
