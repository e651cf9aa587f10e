/*
 * Places files in planned folders by running them through a fixed chain of stages over one shared
 * record of what is already claimed. A stage gathers candidates from the unclaimed files, and
 * add() turns them into a bucket and claims them, so an earlier stage wins whenever two would take
 * the same file. Splitting, the single-folder check and the name suggestions come after all
 * placing is done. For a run that spans several folders, plan() groups the files by parent folder,
 * builds an independent plan for each group and joins the buckets into one result.
 */
#include "planning/Planner.h"

#include "core/L.h"
#include "planning/KnownProjects.h"
#include "reading/FileNamer.h"
#include "core/TextMatch.h"
#include "platform/Path.h"

#include <QDir>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <array>
#include <map>

namespace {

using Kind = DariVado::Kind;

struct KindRow {
    Kind kind;
    const char* folder;
    const char* symbol;
};

// The row order is the order in which kinds() creates folders. Rows that share a folder name end
// up in one bucket, which keeps the symbol and reason of the first of them that had files. A kind
// without a row, such as screenshot, gets no folder from this table.
const KindRow kindTable[] = {
    {Kind::photo, "Photos", "photo.on.rectangle"},
    {Kind::image, "Images", "photo"},
    {Kind::pdf, "Documents", "doc.richtext"},
    {Kind::document, "Documents", "doc.richtext"},
    {Kind::text, "Documents", "doc.plaintext"},
    {Kind::spreadsheet, "Spreadsheets", "tablecells"},
    {Kind::presentation, "Presentations", "rectangle.on.rectangle.angled"},
    {Kind::video, "Videos", "film"},
    {Kind::audio, "Audio", "waveform"},
    {Kind::archive, "Archives", "archivebox"},
    {Kind::installer, "Installers", "shippingbox"},
    {Kind::code, "Code", "chevron.left.forwardslash.chevron.right"},
    {Kind::font, "Fonts", "textformat"},
};

// Shared by both project stages, so a remembered project and one found in names land in the same
// bucket when their names match. loneBucket() also recognises project folders by this prefix.
const QString projectsPrefix = QStringLiteral("Projects / ");
const QString projectSymbol = QStringLiteral("folder.fill.badge.person.crop");

QString namesShare(const QString& name) { return QStringLiteral("Names share \"") + name + QLatin1Char('"'); }

// The keys of every level of the folder's path, from the top down to the folder itself.
QSet<QString> folderKeys(const std::optional<QString>& folder)
{
    QSet<QString> keys;
    if (!folder)
        return keys;
    // For a folder such as "/home/Acme/Contracts" the set holds the keys of "home", "Acme" and
    // "Contracts", so a project named after a parent is recognised from deep below it.
    for (const QString& level : Path::clean(*folder).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString key = TextMatch::key(level);
        if (!key.isEmpty())
            keys.insert(key);
    }
    return keys;
}

// One folder's plan while it is being built.
class FolderPlan {
public:
    // Keeps references to the files and options, not copies, so both must outlive this object.
    // plan() builds and uses it within one expression.
    FolderPlan(const std::vector<DariVado>& files, const Planner::Options& options, const std::optional<QString>& inside)
        : files_(files), options_(options), keys_(folderKeys(inside)), taken_(files.size(), false)
    {
        positions_.reserve(qsizetype(files.size()));
        for (size_t i = 0; i < files.size(); ++i)
            positions_.insert(files[i].id, i);
    }

    // The order of these calls is the order of priority: moving a stage up lets it take files that
    // a later one would otherwise get.
    VizeVuzi build()
    {
        rules();
        knownProjects();
        screenshots();
        invoicesAndMenus();
        trips();
        aiClips();
        projectsFromNames();
        kinds();
        // Segmenting may replace the buckets, so the positions in bucketAt_ hold only up to here
        // and add() must not be called afterwards. It also comes before loneBucket(), because a
        // single big folder that was split is no longer alone.
        plan_ = Planner::segment(plan_, files_);
        loneBucket();
        // Suggestions are made from the files, not the buckets, so they remain even when
        // loneBucket() has emptied the plan.
        plan_.newNames = FileNamer::suggestions(files_);
        plan_.renames = options_.renames;
        return plan_;
    }

private:
    // Files not yet placed, in their given order, that pass the test.
    template <typename Test>
    std::vector<const DariVado*> unclaimed(Test test) const
    {
        std::vector<const DariVado*> out;
        for (size_t i = 0; i < files_.size(); ++i)
            if (!taken_[i] && test(files_[i]))
                out.push_back(&files_[i]);
        return out;
    }

    static std::vector<QUuid> idsOf(const std::vector<const DariVado*>& files)
    {
        std::vector<QUuid> ids;
        ids.reserve(files.size());
        for (const DariVado* file : files)
            ids.push_back(file->id);
        return ids;
    }

    // Ids that are already claimed are dropped first. When none is left, no bucket appears and no
    // colour slot is used up.
    void add(const QString& folder, const std::vector<QUuid>& ids, const QString& symbol, const QString& reason)
    {
        std::vector<QUuid> kept;
        for (const QUuid& id : ids)
            if (!isClaimed(id))
                kept.push_back(id);
        if (kept.empty())
            return;
        // Folders that differ only in case are one folder: the first one's name
        // wins. Found by their folded name: a big folder makes thousands.
        const QString folded = folder.toCaseFolded();
        const auto same = bucketAt_.constFind(folded);
        if (same != bucketAt_.constEnd()) {
            // A joined bucket keeps its first name, symbol, colour and reason. If a rule made
            // "invoices", the later "Invoices" stage adds its files there and the folder still
            // counts as the rule's.
            Bucket& bucket = plan_.buckets[*same];
            bucket.itemIDs.insert(bucket.itemIDs.end(), kept.begin(), kept.end());
        } else {
            // The size before the new bucket is appended is that bucket's index, so this insert
            // has to come first.
            bucketAt_.insert(folded, plan_.buckets.size());
            plan_.buckets.emplace_back(folder, kept, symbol, hue_++, reason);
        }
        for (const QUuid& id : kept)
            claim(id);
    }

    bool isClaimed(const QUuid& id) const
    {
        const auto at = positions_.constFind(id);
        // An id that is not among this plan's files has no position; the separate set still keeps
        // it from being placed twice.
        return at != positions_.constEnd() ? bool(taken_[*at]) : claimedElsewhere_.contains(id);
    }

    void claim(const QUuid& id)
    {
        const auto at = positions_.constFind(id);
        if (at != positions_.constEnd())
            taken_[*at] = true;
        else
            claimedElsewhere_.insert(id);
    }

    void rules()
    {
        // Files are claimed before the next rule is tried, so the first enabled rule that matches
        // a file decides its folder.
        for (const Rule& rule : options_.rules) {
            if (!rule.isEnabled || rule.folder.isEmpty())
                continue;
            const auto files = unclaimed([&](const DariVado& file) { return rule.matches(file.name()); });
            add(rule.folder, idsOf(files), QStringLiteral("wand.and.stars"), QStringLiteral("Your rule: ") + rule.summary());
        }
    }

    void knownProjects()
    {
        const std::vector<KnownProjects::Project>& all = options_.known.projects;
        std::vector<KnownProjects::Project> candidates;
        bool insideKnown = false;
        for (const KnownProjects::Project& project : all) {
            const QStringList names = KnownProjects::names(project);
            // One name or alias that equals a level of the current path is enough to drop the
            // project as a target: its files are already inside it.
            const bool namesFolder = std::any_of(names.begin(), names.end(), [&](const QString& name) {
                return keys_.contains(TextMatch::key(name));
            });
            insideKnown = insideKnown || namesFolder;
            if (!namesFolder)
                candidates.push_back(project);
        }
        if (candidates.empty())
            return;
        // Inside a project's folder only a much stronger hint moves a file to another project.
        const int needed = insideKnown ? 10 : 3;
        std::vector<std::pair<QString, std::vector<QUuid>>> noted; // first noted first
        QHash<QString, size_t> index;
        for (const DariVado* file : unclaimed([](const DariVado&) { return true; })) {
            // Only the best match counts, and it comes first in the list. The narrowed candidates
            // are passed separately, while the full clues still supply the people and the looks.
            const auto matches = KnownProjects::matches(*file, candidates, options_.known);
            if (matches.empty() || matches.front().score < needed)
                continue;
            const QString& name = matches.front().project.name;
            auto found = index.constFind(name);
            if (found == index.constEnd()) {
                found = index.insert(name, noted.size());
                noted.push_back({name, {}});
            }
            noted[*found].second.push_back(file->id);
        }
        // Projects with more files come first and so get the earlier buckets and colours. The sort
        // is stable, so projects with equal counts stay in the order in which they were first
        // noted.
        std::stable_sort(noted.begin(), noted.end(),
                         [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
        for (const auto& [name, ids] : noted)
            add(projectsPrefix + name, ids, projectSymbol, namesShare(name));
    }

    void screenshots()
    {
        for (const auto group : DariVado::allGroups()) {
            // A screenshot whose group was not determined is treated as "other" instead of being
            // passed over.
            const auto files = unclaimed([&](const DariVado& file) {
                return file.kind == Kind::screenshot &&
                       file.findings().screenshotGroup.value_or(DariVado::ScreenshotGroup::other) == group;
            });
            const QString folder = DariVado::folder(group);
            const QString reason = group == DariVado::ScreenshotGroup::aiChat
                                       ? QStringLiteral("Screenshots of AI chats")
                                       : QStringLiteral("Screenshots of ") + folder.toLower();
            add(QStringLiteral("Screenshots / ") + folder, idsOf(files), QStringLiteral("camera.viewfinder"), reason);
        }
    }

    void invoicesAndMenus()
    {
        static const QSet<Kind> invoiceKinds {Kind::pdf, Kind::document, Kind::text, Kind::image, Kind::photo,
                                              Kind::spreadsheet};
        // Invoices are claimed before menus are looked for, so a PDF that passes both tests goes
        // to Invoices.
        const auto invoices = unclaimed(
            [](const DariVado& file) { return invoiceKinds.contains(file.kind) && FileContent::isInvoice(file); });
        add(QStringLiteral("Invoices"), idsOf(invoices), QStringLiteral("doc.text.fill"),
            L::t(QStringLiteral("Says invoice, receipt or amount due"),
                 QStringLiteral("يذكر فاتورة أو إيصالًا أو مبلغًا مستحقًا")));

        const auto menus = unclaimed([](const DariVado& file) {
            return (DariVado::isPicture(file.kind) || file.kind == Kind::pdf || file.kind == Kind::document) &&
                   FileContent::isMenu(file);
        });
        add(QStringLiteral("Menus"), idsOf(menus), QStringLiteral("menucard"),
            L::t(QStringLiteral("Dishes and prices, like a menu"), QStringLiteral("أطباق وأسعار، مثل قائمة طعام")));
    }

    void trips()
    {
        // Photos take part with or without a position, but a video needs GPS data; without it, it
        // stays available for the AI clip, project and kind stages.
        const auto found = unclaimed([](const DariVado& file) {
            return file.kind == Kind::photo || (file.kind == Kind::video && file.hasGPS());
        });
        std::vector<DariVado> candidates;
        candidates.reserve(found.size());
        for (const DariVado* file : found)
            candidates.push_back(*file);
        // Trips that share a name, ignoring case, are joined by add(), and the first one supplies
        // the symbol and reason.
        for (const Planner::Trip& trip : Planner::trips(candidates, options_))
            add(trip.name, trip.ids, trip.abroad ? QStringLiteral("airplane") : QStringLiteral("photo.on.rectangle"),
                trip.reason);
    }

    void aiClips()
    {
        // Has to run before projectsFromNames() and kinds(): otherwise words shared by clip names
        // could form projects, and the remaining clips would go to the plain "Videos" folder.
        const auto clips = unclaimed(
            [](const DariVado& file) { return file.kind == Kind::video && FileContent::isAIClip(file.stem()); });
        add(QStringLiteral("Videos / AI clips"), idsOf(clips), QStringLiteral("sparkles.tv"),
            QStringLiteral("Clips named after the words that made them"));
    }

    void projectsFromNames()
    {
        const auto candidates = unclaimed(
            [](const DariVado& file) { return file.kind != Kind::photo && file.kind != Kind::screenshot; });
        // These projects come from words shared among the files given here, unlike the remembered
        // ones in knownProjects(). The files of a project skipped below stay unclaimed and are
        // sorted by kind.
        for (const Planner::Project& project : Planner::projects(candidates)) {
            // A project named like this folder or a parent is where the files already are.
            if (keys_.contains(TextMatch::key(project.name)))
                continue;
            add(projectsPrefix + project.name, project.ids, projectSymbol, namesShare(project.name));
        }
    }

    void kinds()
    {
        // One pass sorts the rest by kind: a pass per kind read a big folder's
        // records from memory a dozen times over.
        std::array<std::vector<QUuid>, std::tuple_size_v<std::decay_t<decltype(DariVado::allKinds())>>> byKind;
        // The kind's numeric value is the array index, so every Kind value must be lower than the
        // length of allKinds(). A new kind has to be added there too, or this would write past the
        // end.
        for (size_t i = 0; i < files_.size(); ++i)
            if (!taken_[i])
                byKind[size_t(files_[i].kind)].push_back(files_[i].id);
        for (const KindRow& row : kindTable) {
            const QString label = DariVado::label(row.kind);
            add(QString::fromLatin1(row.folder), byKind[size_t(row.kind)], QString::fromLatin1(row.symbol),
                L::t(label + QStringLiteral(" files"), QStringLiteral("ملفات ") + DariVado::shownLabel(row.kind)));
        }
    }

    // One folder holding every file says nothing new, unless the user or a project asked for it.
    void loneBucket()
    {
        // A run with a single file keeps its folder; the check matters only from two files up.
        if (plan_.buckets.size() != 1 || files_.size() < 2)
            return;
        const Bucket& only = plan_.buckets.front();
        // The bucket must hold all files: if even one was left unplaced, the folder does separate
        // something and stays. The "Your rule" text must match the start of the reason written in
        // rules(), or a user's own folder would be removed here.
        if (only.itemIDs.size() != files_.size() || only.reason.startsWith(QStringLiteral("Your rule")) ||
            only.name.startsWith(projectsPrefix) || only.name.startsWith(QStringLiteral("People / ")))
            return;
        plan_.buckets.clear();
    }

    const std::vector<DariVado>& files_;
    const Planner::Options& options_;
    const QSet<QString> keys_;
    VizeVuzi plan_;
    // Placed files by position: every stage asks it of every file, and a
    // position is cheaper to look up than an id in a big folder.
    QHash<QUuid, size_t> positions_;
    std::vector<bool> taken_;
    QSet<QUuid> claimedElsewhere_;
    // Each planned folder's position in plan_.buckets, by its case-folded name.
    QHash<QString, size_t> bucketAt_;
    // The next colour slot, counted up only when add() creates a new bucket.
    int hue_ = 0;
};

} // namespace

namespace Planner {

std::optional<QString> Options::currentCountryCode()
{
    const QLocale::Territory territory = QLocale::system().territory();
    if (territory == QLocale::AnyTerritory || territory == QLocale::World)
        return std::nullopt;
    const QString code = QLocale::territoryToCode(territory);
    // Some territories have a three-digit code instead of two letters, such as "419" for Latin
    // America. Those name no single country and give no home country.
    return code.size() == 2 ? std::optional<QString>(code) : std::nullopt;
}

bool Options::defaultRenames() { return FileNamer::isEnabled(); }

std::vector<Trip> trips(const std::vector<DariVado>& files, const Options& options)
{
    return trips(files, options.homeCountryCode, options.tripGapDays);
}

VizeVuzi plan(const std::vector<DariVado>& files, const Options& options, const std::optional<QString>& inside)
{
    return FolderPlan(files, options, inside).build();
}

VizeVuzi plan(const std::vector<DariVado>& files, const QString& root, const Options& options)
{
    // The root and the parents go through the same cleaning, so that spelling differences such as
    // a trailing slash do not make the root's own files look like a sub-folder's.
    const QString rootKey = Path::clean(root);
    std::vector<QString> parents;
    parents.reserve(files.size());
    for (const DariVado& file : files) {
        const QString& prefix = file.url.prefix();
        // Drops the last character of the prefix, its closing slash. For a file directly under "/"
        // nothing remains, which is why an empty parent becomes "/" below.
        const QString parent = Path::clean(prefix.isEmpty() ? prefix : prefix.chopped(1));
        parents.push_back(parent.isEmpty() ? QStringLiteral("/") : parent);
    }
    // Most runs list one folder: its files are planned as given, not copied.
    if (std::all_of(parents.begin(), parents.end(), [&](const QString& parent) { return parent == rootKey; }))
        return plan(files, options, rootKey);

    std::vector<DariVado> atRoot;
    std::map<QString, std::vector<DariVado>> below; // ordered by path text
    for (size_t i = 0; i < files.size(); ++i) {
        if (parents[i] == rootKey)
            atRoot.push_back(files[i]);
        else
            below[parents[i]].push_back(files[i]);
    }

    // Planned even when the root itself has no files, because this result also carries the renames
    // setting for the whole run.
    VizeVuzi result = plan(atRoot, options, rootKey);
    for (const auto& [folder, group] : below) {
        VizeVuzi sub = plan(group, options, folder);
        for (Bucket& bucket : sub.buckets) {
            // Bucket names are relative to their own sub-folder, so the base is what tells two
            // "Documents" folders apart.
            bucket.base = folder;
            // Each sub-plan starts its colours at 0 again. Numbering by position continues the
            // sequence: after two root buckets, the first sub-folder bucket gets 2.
            bucket.hue = int(result.buckets.size());
            result.buckets.push_back(std::move(bucket));
        }
        result.newNames.insert(sub.newNames);
    }
    return result;
}

} // namespace Planner
