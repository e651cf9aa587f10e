// The person's file-by-file edits of a plan and the plan told as text. Each
// edit works on a copy of the plan and hands it to show(), the one door.
#include "run/TidyRun.h"

#include "core/L.h"
#include "core/SafeName.h"
#include "core/TextMatch.h"
#include "planning/Remembered.h"
#include "planning/ProjectLooks.h"
#include "planning/Reasons.h"
#include "reading/Analyzer.h"
#include "reading/FileNamer.h"
#include "reading/People.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// Changes the plan by the person's choices and tells it as text. Edits that move files between
// buckets or untick a group of them build a changed copy and give it to show(); edits of names and
// switches change plan_ in place and end in edited(), which makes the stored counts stale and
// tells listeners. Typed text passes through SafeName first, and a refused name leaves the plan as
// it was. reassign() also teaches taught_ about projects, outside the copied plan.
const QString projectsPrefix = QStringLiteral("Projects / ");

// "a", "a and b", "a, b and c": English words in both languages.
QString listed(const QStringList& names)
{
    // value(0) gives an empty string for an empty list, where last() below needs at least one
    // name.
    if (names.size() < 2)
        return names.value(0);
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

// Run this after a file has found its new bucket, not before: a bucket emptied by takeOut() may be
// the very one the file goes back into.
void dropEmpty(VizeVuzi& plan)
{
    plan.buckets.erase(std::remove_if(plan.buckets.begin(), plan.buckets.end(), [](const Bucket& b) { return b.itemIDs.empty(); }),
        plan.buckets.end());
}

// Searches every bucket, so a file added to one afterwards is listed once. It may leave a bucket
// empty; dropEmpty() clears that up.
void takeOut(VizeVuzi& plan, const QUuid& id)
{
    for (Bucket& bucket : plan.buckets)
        bucket.itemIDs.erase(std::remove(bucket.itemIDs.begin(), bucket.itemIDs.end(), id), bucket.itemIDs.end());
}

} // namespace

// Files that pass the test are unticked but stay listed in their buckets, unlike reassign()
// without a folder, which takes the file out as well. Ticks removed earlier stay removed.
void TidyRun::leave(const std::function<bool(const DariVado&)>& test)
{
    VizeVuzi plan = plan_;
    for (const DariVado& file : items_)
        if (test(file))
            plan.unticked.insert(file.id);
    show(std::move(plan));
}

// Without a typed folder the file is unticked and leaves its bucket. With one it is ticked again
// and joins a matching bucket, or a new one when none matches.
void TidyRun::reassign(const QUuid& fileID, const std::optional<QString>& typed)
{
    // A typed folder becomes folders on disk: the plan holds what the gate made
    // of it, and a name the gate refuses changes nothing.
    const SafeName::Typed gated = typed ? SafeName::typedFolder(*typed) : SafeName::Typed();
    if (typed && !gated.ok())
        return;
    VizeVuzi plan = plan_;
    takeOut(plan, fileID);
    const std::optional<QString> folder = typed ? std::optional<QString>(gated.name) : std::nullopt;
    if (!folder) {
        plan.unticked.insert(fileID);
        dropEmpty(plan);
        show(std::move(plan));
        return;
    }
    plan.unticked.remove(fileID);
    const QString name = *folder;
    const bool nested = name.contains(QLatin1Char('/'));
    // The project is the first level below the prefix: "Projects / Garden / Plans" gives "Garden",
    // and a plain "Garden" stays as it is.
    QString project = name;
    project.remove(projectsPrefix);
    project = project.section(QStringLiteral(" / "), 0, 0);
    const DariVado* file = item(fileID);
    // Only a plain name or a path under Projects teaches the file's look. A path elsewhere, such
    // as "Invoices / Paid", is no project and teaches nothing.
    if (file && file->findings().look && (!nested || name.startsWith(projectsPrefix)))
        taught_.looks.learn(*file->findings().look, project);

    const QString key = TextMatch::key(name);
    // A plain name also matches the last level of a bucket's path, so "Garden" finds "Projects /
    // Garden". A path must match as a whole, and the first match in plan order wins.
    auto found = std::find_if(plan.buckets.begin(), plan.buckets.end(), [&](const Bucket& bucket) {
        return TextMatch::key(bucket.name) == key
            || (!nested && TextMatch::key(bucket.name.section(QStringLiteral(" / "), -1)) == key);
    });
    if (found != plan.buckets.end()) {
        found->itemIDs.push_back(fileID);
    } else {
        QString made = nested ? name : QString();
        if (!nested) {
            // A folder already on disk is used with its own spelling, at the top level. Only a
            // plain name that matches none of them goes under Projects.
            for (const QString& existing : existingFolders())
                if (TextMatch::key(existing) == key) {
                    made = existing;
                    break;
                }
            if (made.isEmpty())
                made = projectsPrefix + name;
        }
        if (!nested || name.startsWith(projectsPrefix))
            taught_.projects.remember(project);
        plan.buckets.emplace_back(made, std::vector<QUuid> {fileID}, QStringLiteral("folder.fill.badge.person.crop"), int(plan.buckets.size()),
            L::t(QStringLiteral("You chose it"), QStringLiteral("اخترته أنت")));
    }
    dropEmpty(plan);
    show(std::move(plan));
}

// Taking each file out of its bucket first keeps it from being listed twice when it is already in
// this person's folder. An empty list of files changes nothing, so no empty bucket is made.
void TidyRun::giveFolder(const QString& typed, const std::vector<QUuid>& ids)
{
    const SafeName::Typed gated = SafeName::typedName(typed);
    if (ids.empty() || !gated.ok())
        return;
    const QString& person = gated.name;
    VizeVuzi plan = plan_;
    for (const QUuid& id : ids) {
        takeOut(plan, id);
        plan.unticked.remove(id);
    }
    const QString name = QStringLiteral("People / ") + person;
    // The name must match exactly here, where reassign() compares keys.
    auto found = std::find_if(plan.buckets.begin(), plan.buckets.end(), [&](const Bucket& bucket) { return bucket.name == name; });
    if (found != plan.buckets.end())
        found->itemIDs.insert(found->itemIDs.end(), ids.begin(), ids.end());
    else
        plan.buckets.emplace_back(name, ids, QStringLiteral("person.crop.square.fill"), int(plan.buckets.size()), QStringLiteral("Photos of ") + person);
    dropEmpty(plan);
    show(std::move(plan));
}

QString TidyRun::peopleTitle() const
{
    std::vector<DariVado> photos;
    for (const DariVado& file : items_)
        if (!file.findings().faces.empty() && !movedAway_.contains(file.id))
            photos.push_back(file);
    if (photos.empty())
        return {};
    QStringList named;
    int unnamed = 0;
    // Groups without a name are counted only for the title used when nobody is named yet; once one
    // group has a name, the title leaves them out.
    for (const People::Group& group : People::groups(photos, taught_.people.all())) {
        if (group.name)
            named << *group.name;
        else
            ++unnamed;
    }
    if (named.isEmpty())
        return L::t(QStringLiteral("People: ") + L::faces(unnamed) + QStringLiteral(" to name"),
            QStringLiteral("الأشخاص: ") + L::faces(unnamed) + QStringLiteral(" بلا اسم"));
    // At most three names are written out: with five named groups the title ends in "and 2 more".
    QString title = L::t(QStringLiteral("People: "), QStringLiteral("الأشخاص: ")) + listed(named.mid(0, 3));
    if (named.size() > 3)
        title += L::t(QStringLiteral(" and ") + QString::number(named.size() - 3) + QStringLiteral(" more"),
            QStringLiteral(" و") + L::n(named.size() - 3) + QStringLiteral(" آخرين"));
    return title;
}

QString TidyRun::describePlan() const
{
    const std::vector<DariVado>& present = presentFiles();
    QStringList lines;
    // With no folder open the name is empty and the heading is still written.
    const QString name = folder_ ? QFileInfo(*folder_).fileName() : QString();
    // One substitution for all: a folder named "%2" must stay as it is.
    lines << QStringLiteral("PLAN %1 · %2 files · score %3 · %4 unsure · %5 clear names")
                 .arg(name, QString::number(present.size()), QString::number(lastScore_), QString::number(unsureCount_),
                     QString::number(plan_.newNames.size()));
    int pictures = 0, read = 0, partly = 0;
    for (const DariVado& file : present) {
        if (DariVado::isPicture(file.kind)) {
            ++pictures;
            // Adds 1 when the picture gave labels or text, and only 1 when it gave both.
            read += !file.findings().labels.isEmpty() || !file.findings().text.isEmpty();
        }
        partly += file.readPartly;
    }
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    lines << QStringLiteral("  READER %1 of %2 pictures read · %3 taken as they were · works %4 failed %5 slow %6")
                 .arg(read)
                 .arg(pictures)
                 .arg(partly)
                 .arg(flag(Analyzer::readerWorks()), flag(Analyzer::readerFailed()), flag(Analyzer::neuralEngineStalled()));
    std::vector<const Bucket*> buckets;
    for (const Bucket& bucket : plan_.buckets)
        buckets.push_back(&bucket);
    // Sorting pointers leaves the plan's own order alone, and the stable sort keeps that order
    // between buckets of equal size.
    std::stable_sort(buckets.begin(), buckets.end(), [](const Bucket* a, const Bucket* b) { return a->itemIDs.size() > b->itemIDs.size(); });
    for (const Bucket* bucket : buckets)
        lines << QStringLiteral("  %1\t%2  (%3)").arg(bucket->itemIDs.size()).arg(bucket->name, bucket->reason);
    const auto stays = std::count_if(present.begin(), present.end(), [this](const DariVado& file) { return plan_.bucket(file.id) == nullptr; });
    lines << QStringLiteral("  %1\tstay where they are").arg(stays);
    const Reasons::Sources sources = taught_.sources();
    const std::vector<DariVado> unsure = Reasons::unsure(present, plan_, sources);
    const QStringList folders = existingFolders();
    // Lists 12 files at most. The total in the heading comes from unsureCount_, which a worker
    // fills for a big folder, so it can be older than this list.
    for (size_t i = 0; i < unsure.size() && i < 12; ++i) {
        const Bucket* bucket = plan_.bucket(unsure[i].id);
        lines << QStringLiteral("  UNSURE ") + unsure[i].name() + QStringLiteral(" → ") + (bucket ? bucket->name : QStringLiteral("stays"))
                + QStringLiteral(" · ") + Reasons::verdict(unsure[i], plan_, folders, sources).summary;
    }
    return lines.join(QLatin1Char('\n'));
}

// True only when a name really changed. A refused name, an unknown bucket or the name it already
// has gives false, and edited() is not called.
bool TidyRun::renameBucket(const QUuid& bucketID, const QString& typed)
{
    // A typed name becomes folders on disk: the plan holds what the gate made,
    // so the row shows the folder that will be made.
    const SafeName::Typed gated = SafeName::typedFolder(typed);
    if (!gated.ok())
        return false;
    const QString& name = gated.name;
    for (Bucket& bucket : plan_.buckets) {
        if (bucket.id != bucketID)
            continue;
        if (bucket.name == name)
            return false;
        bucket.name = name;
        bucket.reason = L::t(QStringLiteral("Renamed by you"), QStringLiteral("غيّرت اسمه أنت"));
        edited();
        return true;
    }
    return false;
}

// Sets the plan's switch and FileNamer's together. The new names stay in the plan while renames
// are off, so they are still there when it is switched on again.
void TidyRun::setRenames(bool on)
{
    plan_.renames = on;
    FileNamer::setEnabled(on);
    edited();
}

void TidyRun::setNewName(const QUuid& fileID, const std::optional<QString>& typed)
{
    const DariVado* file = item(fileID);
    // An unknown file is checked with an empty extension.
    const SafeName::Typed gated = typed ? SafeName::typedName(*typed, file ? file->extension() : QString()) : SafeName::Typed();
    if (typed && !gated.ok())
        return; // a refused name changes nothing: the field still holds it, with the reason
    if (typed) {
        plan_.newNames.insert(fileID, gated.name);
        // The file must leave keepNames too, or renameCount() would go on skipping it despite its
        // new name.
        plan_.keepNames.remove(fileID);
    } else {
        // The new name stays in newNames beside the mark, so setKeepName() with false can bring it
        // back.
        plan_.keepNames.insert(fileID);
    }
    edited();
}

void TidyRun::setKeepName(const QUuid& fileID, bool keep)
{
    if (keep)
        plan_.keepNames.insert(fileID);
    else
        plan_.keepNames.remove(fileID);
    edited();
}

void TidyRun::edited()
{
    // The version goes up before the signal: a listener that asks for the counts at once must not
    // get the old totals.
    ++planVersion_;
    Q_EMIT planEdited();
}
