/*
 * Finds files that fit several projects about equally well and gathers them, so that one question
 * can settle a whole group. shared() builds the groups from the plan and the match scores, and
 * apply() moves a group's files into the folder of the project chosen.
 */
#include "sheets/SmartQuestions.h"

#include "sheets/PlanEdits.h"

#include "core/L.h"
#include "planning/Reasons.h"

#include <algorithm>

namespace {

// Tries the narrowest word first; a single file that is not a picture makes the answer "files". An
// empty list would count as screenshots, but a group always starts with one file.
QString kindOf(const std::vector<const DariVado*>& files)
{
    using Kind = DariVado::Kind;
    if (std::all_of(files.begin(), files.end(), [](const DariVado* file) { return file->kind == Kind::screenshot; }))
        return QStringLiteral("screenshots");
    if (std::all_of(files.begin(), files.end(), [](const DariVado* file) { return DariVado::isPicture(file->kind); }))
        return QStringLiteral("pictures");
    return QStringLiteral("files");
}

// The pointers refer to the caller's items, so a Group is used only while shared() runs.
struct Group {
    QStringList projects;
    std::vector<const DariVado*> files;
};

} // namespace

namespace SmartQuestions {

std::vector<Shared> shared(const VizeVuzi& plan, const std::vector<DariVado>& items, int atLeast, const Reasons::Sources& sources)
{
    qsizetype listed = 0;
    for (const Bucket& bucket : plan.buckets)
        listed += qsizetype(bucket.itemIDs.size());
    QSet<QUuid> planned;
    planned.reserve(listed);
    for (const Bucket& bucket : plan.buckets)
        for (const QUuid& id : bucket.itemIDs)
            planned.insert(id);
    std::vector<Group> groups;
    for (const DariVado& item : items) {
        // Files the plan does not place, or that were unticked, raise no question.
        if (!planned.contains(item.id) || plan.unticked.contains(item.id))
            continue;
        // One scoring serves both the torn test and the group's projects.
        const std::vector<KnownProjects::Match> found = Reasons::matches(item, sources);
        // Torn means a lead of less than 5 over the runner-up: 12 against 8 is asked about, 12
        // against 7 is not. This relies on the matches coming best first.
        if (found.size() < 2 || found[0].score - found[1].score >= 5)
            continue;
        QStringList projects;
        for (size_t i = 0; i < std::min<size_t>(3, found.size()); ++i)
            projects << found[i].project.name;
        // Sorted so that files ranking the same projects in a different order still share a group.
        projects.sort(Qt::CaseSensitive);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.projects == projects; });
        if (group == groups.end())
            groups.push_back({projects, {&item}});
        else
            group->files.push_back(&item);
    }
    std::vector<Shared> found;
    for (const Group& group : groups) {
        if (int(group.files.size()) < atLeast)
            continue;
        Shared question;
        question.projects = group.projects;
        for (const DariVado* file : group.files)
            question.itemIDs.push_back(file->id);
        question.kind = kindOf(group.files);
        found.push_back(std::move(question));
    }
    // Largest groups first; the stable sort keeps groups of equal size in the order they were
    // found.
    std::stable_sort(found.begin(), found.end(),
                     [](const Shared& a, const Shared& b) { return a.itemIDs.size() > b.itemIDs.size(); });
    return found;
}

// Works on the ids stored in the question and returns a new plan, leaving `plan` as it was.
VizeVuzi apply(const Shared& question, const VizeVuzi& plan, const QString& project, const QStringList& existing)
{
    return PlanEdits::gather(plan, question.itemIDs, projectFolder(project, existing), projectSymbol,
                             L::t(QStringLiteral("You chose it"), QStringLiteral("أنت اخترته")));
}

} // namespace SmartQuestions
