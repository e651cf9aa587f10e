/*
 * Offers to divide a large project folder of the plan into subfolders by sort of file. splits()
 * asks role() for the sort of each file in a project folder and proposes the sorts that hold at
 * least two files; apply() then makes subfolders of the ticked ones in a copy of the plan. The
 * sort's name ties the steps together: role() returns it, Split::Group carries it, and `ticked` is
 * matched against it by exact text. Files whose sort isn't proposed or ticked stay in the project
 * folder.
 */
#include "sheets/SmartQuestions.h"

#include "reading/FileContent.h"

#include <QHash>
#include <algorithm>

namespace {

using Kind = DariVado::Kind;

// Matches inside longer words too, as "logo" does in "logotype". The callers pass lower-cased
// text, so the listed words must be lower case as well.
bool containsAny(const QString& text, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* word) { return text.contains(QLatin1String(word)); });
}

bool isOneOf(const QString& text, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* word) { return text == QLatin1String(word); });
}

bool isPaper(Kind kind) { return kind == Kind::pdf || kind == Kind::document || kind == Kind::text; }

// Shared by role(), which returns it when no sort fits, and splits(), which drops the group of
// that name, so it is not offered as a subfolder.
const QString other = QStringLiteral("Other");

} // namespace

namespace SmartQuestions {

// The first test that matches decides, so their order is part of the result. A PDF named "acme
// logo contract" that is neither a menu nor an invoice becomes Contracts, because that test stands
// before Designs.
QString role(const DariVado& file)
{
    const QString name = file.stem().toLower();
    const QString ext = file.extension().toLower();
    // Only the proposal test reads this; the other word tests here look at the name alone, so a
    // word in the text can't trigger them.
    const QString nameAndText = name + QLatin1Char(' ') + file.findings().text.toString().left(600).toLower();
    if (FileContent::isMenu(file))
        return QStringLiteral("Menus");
    if (file.kind == Kind::screenshot)
        return QStringLiteral("Screenshots");
    if (isOneOf(ext, {"certsigningrequest", "cer", "crt", "pem", "p12", "key", "mobileprovision", "provisionprofile"}) ||
        containsAny(name, {"certificate", "keys", "licence key", "license key"}))
        return QStringLiteral("Keys and certificates");
    if (FileContent::isInvoice(file))
        return QStringLiteral("Invoices");
    if (containsAny(name, {"contract", "agreement", "nda", "terms and conditions", "signed"}))
        return QStringLiteral("Contracts");
    if (containsAny(nameAndText, {"proposal", "quotation", "quote", "offer", "pitch", "tender", "rfp", "scope of work"}))
        return QStringLiteral("Proposals");
    if (isOneOf(ext, {"psd", "ai", "sketch", "fig", "xd", "svg", "indd", "afdesign", "eps"}) ||
        containsAny(name, {"logo", "mockup", "mock-up", "design", "banner", "brand", "artwork", "poster", "flyer", "icon",
                           "cover"}))
        return QStringLiteral("Designs");
    if (file.kind == Kind::photo)
        return QStringLiteral("Photos");
    if (file.kind == Kind::image)
        return QStringLiteral("Images");
    // Has to stand before the next test, which would take a script of kind text as a document.
    if (isPaper(file.kind) && (isOneOf(ext, {"sql", "command", "sh", "zone"}) || name.contains(QLatin1String("zone"))))
        return QStringLiteral("Code and scripts");
    if (isPaper(file.kind))
        return QStringLiteral("Documents");
    switch (file.kind) {
    case Kind::spreadsheet: return QStringLiteral("Spreadsheets");
    case Kind::presentation: return QStringLiteral("Presentations");
    case Kind::video: return QStringLiteral("Videos");
    case Kind::archive:
    case Kind::installer: return QStringLiteral("Builds and downloads");
    case Kind::code: return QStringLiteral("Code and scripts");
    default: return other;
    }
}

std::vector<Split> splits(const VizeVuzi& plan, const std::vector<DariVado>& items)
{
    // Indexed only when a folder is big enough to split: most plans have none.
    QHash<QUuid, const DariVado*> files;
    std::vector<Split> found;
    for (const Bucket& bucket : plan.buckets) {
        // A folder with exactly splitAbove files, six, already qualifies.
        if (!isProject(bucket) || int(bucket.itemIDs.size()) < splitAbove)
            continue;
        if (files.isEmpty())
            for (const DariVado& item : items)
                files.insert(item.id, &item);
        std::vector<Split::Group> groups;
        for (const QUuid& id : bucket.itemIDs) {
            const DariVado* file = files.value(id);
            // An id with no file in `items` counts as Other, so it stays in the project folder.
            const QString sort = file ? role(*file) : other;
            auto group = std::find_if(groups.begin(), groups.end(), [&](const Split::Group& g) { return g.name == sort; });
            if (group == groups.end())
                groups.push_back({sort, {id}});
            else
                group->ids.push_back(id);
        }
        // Four invoices, two photos and one contract leave two groups here, and the contract stays
        // where it is. Six invoices and one photo leave a single group, which is no split.
        std::erase_if(groups, [](const Split::Group& g) { return g.name == other || g.ids.size() < 2; });
        // Stable, so sorts with equally many files keep the order in which the folder first showed
        // them.
        std::stable_sort(groups.begin(), groups.end(),
                         [](const Split::Group& a, const Split::Group& b) { return a.ids.size() > b.ids.size(); });
        if (groups.size() < 2)
            continue;
        Split split;
        split.bucketID = bucket.id;
        split.name = bucket.name.split(QStringLiteral(" / ")).last();
        split.groups = std::move(groups);
        found.push_back(std::move(split));
    }
    return found;
}

VizeVuzi apply(const Split& split, const QSet<QString>& ticked, const VizeVuzi& plan)
{
    VizeVuzi changed = plan;
    auto project = std::find_if(changed.buckets.begin(), changed.buckets.end(),
                                [&](const Bucket& bucket) { return bucket.id == split.bucketID; });
    if (project == changed.buckets.end())
        return plan;
    int hue = project->hue;
    for (const Bucket& bucket : changed.buckets)
        hue = std::max(hue, bucket.hue);
    // New folders take hues above those in the plan: with 2, 5 and 3 in use, the first gets 6 and
    // the next 7.
    ++hue;
    std::vector<Bucket> made;
    QSet<QUuid> moved;
    for (const Split::Group& group : split.groups) {
        if (!ticked.contains(group.name))
            continue;
        Bucket folder(project->name + QStringLiteral(" / ") + group.name, group.ids, project->symbol, hue++,
                      group.name + QStringLiteral(" for ") + split.name);
        folder.base = project->base;
        made.push_back(std::move(folder));
        for (const QUuid& id : group.ids)
            moved.insert(id);
    }
    std::erase_if(project->itemIDs, [&](const QUuid& id) { return moved.contains(id); });
    const bool emptied = project->itemIDs.empty();
    // Inserting can move the vector's storage and invalidates `project`, so its last use is here
    // and `emptied` is worked out before. insert() returns the place right after the project
    // folder, which makes `at - 1` the project.
    const auto at = changed.buckets.insert(project + 1, made.begin(), made.end());
    if (emptied)
        changed.buckets.erase(at - 1);
    return changed;
}

} // namespace SmartQuestions
