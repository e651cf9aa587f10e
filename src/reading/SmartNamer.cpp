/*
 * Asks a language model for better names in a sorting plan and merges the answers into the plan as
 * it stands later. improve works on a copy in three passes: project folders, file names, then
 * documents split by topic. Names go through a cleaner that may refuse them, and topics are
 * matched against a fixed list; a refused or absent answer leaves the plan as it was at that
 * point. applyChanges needs both the plan that was asked about and the answered one, to tell the
 * model's changes from the user's.
 */
#include "reading/SmartNamer.h"

#include "core/Defaults.h"
#include "core/SafeName.h"
#include "platform/Unicode.h"
#include "reading/FileNamer.h"
#include "reading/LanguageModel.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <map>

namespace {

using Ask = std::function<std::optional<QString>(const QString& prompt)>;
using Files = QHash<QUuid, const DariVado*>;

// These caps bound one run: at most 40 requests for file names and 40 for documents, besides one
// for each project folder. Text limits are counted in graphemes, not in QChars.
constexpr int namesPerProject = 12;
constexpr int fileCandidates = 40;
constexpr int fileTextLimit = 700;
constexpr int documentsLimit = 40;
constexpr int documentTextMinimum = 80;
constexpr int documentTextLimit = 1200;
constexpr int folderNameLongest = 32;

const QString projectsPrefix = QStringLiteral("Projects / ");

QStringList wordsIn(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

QString firstLine(const QString& answer)
{
    for (const QString& line : answer.split(QLatin1Char('\n')))
        if (!line.isEmpty())
            return line;
    return {};
}

// The characters are a set, not a sequence, and only the two ends are trimmed: with a star in the
// set, "**Tax**" becomes "Tax".
QString stripped(const QString& text, const QString& characters)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && characters.contains(text.at(start)))
        ++start;
    while (end > start && characters.contains(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

void nameProjects(VizeVuzi& plan, const Files& files, const Ask& ask)
{
    for (Bucket& bucket : plan.buckets) {
        if (!bucket.name.startsWith(projectsPrefix))
            continue;
        QStringList names;
        for (const QUuid& id : bucket.itemIDs) {
            if (names.size() == namesPerProject)
                break;
            // An ID without a file is passed over and takes none of the twelve places.
            if (const DariVado* file = files.value(id))
                names << file->name();
        }
        const auto answer = ask(QStringLiteral("These files belong to one project: ") + names.join(QStringLiteral(", "))
                                + QStringLiteral(". Give the project a short folder name of one to three words."));
        if (!answer)
            continue;
        // The prefix is put back, as the model was asked only for the project's own part. The
        // reason changes together with the name.
        if (const auto name = SmartNamer::cleanName(*answer)) {
            bucket.name = projectsPrefix + *name;
            bucket.reason = SmartNamer::projectReason();
        }
    }
}

// Builds the facts for the prompt, one per line. Apart from the kind, a line appears only when its
// finding exists, so the model is not shown empty headings.
QString describe(const DariVado& file)
{
    QStringList lines;
    lines << QStringLiteral("kind: ") + DariVado::label(file.kind);
    if (file.findings().place)
        lines << QStringLiteral("place: ") + file.findings().place->city.value_or(file.findings().place->country) + QStringLiteral(", ")
                + file.findings().place->country;
    if (const auto taken = FileNamer::dateName(file.findings().photoDate))
        lines << QStringLiteral("taken: ") + *taken;
    if (!file.findings().labels.isEmpty())
        lines << QStringLiteral("shows: ") + file.findings().labels.join(QStringLiteral(", "));
    if (file.findings().screenshotGroup)
        lines << QStringLiteral("screenshot of: ") + DariVado::folder(*file.findings().screenshotGroup);
    if (!file.findings().text.isEmpty())
        lines << QStringLiteral("words in it: ") + Unicode::leftGraphemes(file.findings().text.toString(), fileTextLimit);
    return lines.join(QLatin1Char('\n'));
}

void nameFiles(VizeVuzi& plan, const std::vector<DariVado>& items, const Ask& ask)
{
    int considered = 0;
    for (const DariVado& file : items) {
        if (considered == fileCandidates)
            break;
        // Files with a clear name are left alone, unless the plan already renames them; then the
        // model may replace that name.
        if (!FileNamer::isVague(file.stem()) && !plan.newNames.contains(file.id))
            continue;
        ++considered; // a file with nothing to tell still takes its place
        // Text, labels or a place are needed; a date alone does not lead to a request.
        if (file.findings().text.isEmpty() && file.findings().labels.isEmpty() && !file.findings().place)
            continue;
        const auto answer = ask(QStringLiteral("Suggest a clear file name of 2 to 7 words for this file. Keep any place, "
                                               "date, company, app or number that matters, such as an invoice number. "
                                               "Answer with the name only, without an extension.\n")
                                + describe(file));
        if (!answer)
            continue;
        if (const auto name = SmartNamer::cleanFileName(*answer))
            plan.newNames.insert(file.id, *name);
    }
}

void splitDocuments(VizeVuzi& plan, const Files& files, const Ask& ask)
{
    const auto documents = std::find_if(plan.buckets.begin(), plan.buckets.end(),
                                        [](const Bucket& b) { return b.name == QLatin1String("Documents"); });
    if (documents == plan.buckets.end())
        return;
    // The ID is kept instead of the iterator, because adding buckets below can invalidate
    // iterators.
    const QUuid documentsID = documents->id;
    const std::vector<QUuid> ids(documents->itemIDs.begin(),
                                 documents->itemIDs.begin() + std::min<size_t>(documents->itemIDs.size(), documentsLimit));
    const QStringList& topics = SmartNamer::documentTopics();
    std::map<QString, std::vector<QUuid>> groups; // ordered by topic name
    for (const QUuid& id : ids) {
        const DariVado* file = files.value(id);
        if (!file || Unicode::graphemeCount(file->findings().text.toString()) <= documentTextMinimum)
            continue;
        const auto answer = ask(QStringLiteral("Which one of these best describes this document: ")
                                + topics.join(QStringLiteral(", ")) + QStringLiteral(", or None? Document \"")
                                + file->name() + QStringLiteral("\": ")
                                + Unicode::leftGraphemes(file->findings().text.toString(), documentTextLimit));
        if (!answer)
            continue;
        // The answer may be a whole sentence: the first topic of the list found in it wins,
        // whatever the case. "None" matches no topic, and the document stays where it is.
        const auto topic = std::find_if(topics.begin(), topics.end(),
                                        [&](const QString& t) { return answer->contains(t, Qt::CaseInsensitive); });
        if (topic != topics.end())
            groups[*topic].push_back(id);
    }
    const int bucketsBefore = int(plan.buckets.size());
    int added = 0;
    // Buckets change only after all the answers are in. A topic with one document gets no folder,
    // and that document stays in Documents.
    for (const auto& [topic, members] : groups) {
        if (members.size() < 2)
            continue;
        const auto docs = std::find_if(plan.buckets.begin(), plan.buckets.end(),
                                       [&](const Bucket& b) { return b.id == documentsID; });
        std::erase_if(docs->itemIDs, [&](const QUuid& id) {
            return std::find(members.begin(), members.end(), id) != members.end();
        });
        plan.buckets.emplace_back(QStringLiteral("Documents / ") + topic, members, QStringLiteral("sparkles"),
                                  bucketsBefore + added, SmartNamer::topicReason());
        ++added;
    }
    std::erase_if(plan.buckets, [&](const Bucket& b) { return b.id == documentsID && b.itemIDs.empty(); });
}

// The bucket of that id in a plan (const or not), or null.
template <typename Plan>
auto bucketWithID(Plan& plan, const QUuid& id) -> decltype(&plan.buckets.front())
{
    // The pointer leads into the plan's own list, so it must be fetched again after a bucket is
    // added or erased.
    const auto found = std::find_if(plan.buckets.begin(), plan.buckets.end(), [&](const Bucket& b) { return b.id == id; });
    return found == plan.buckets.end() ? nullptr : &*found;
}

// Keeps a missing name apart from an empty one, so that applyChanges sees them as different
// states.
std::optional<QString> nameOf(const VizeVuzi& plan, const QUuid& id)
{
    const auto found = plan.newNames.constFind(id);
    return found == plan.newNames.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

} // namespace

namespace SmartNamer {

QString enabledKey() { return QStringLiteral("useAppleIntelligence"); }

bool isEnabled()
{
    const nlohmann::json value = Defaults::standard().value(enabledKey());
    // Anything but a stored Boolean counts as on.
    return value.is_boolean() ? value.get<bool>() : true;
}

void setEnabled(bool on) { Defaults::standard().set(enabledKey(), on); }

Availability availability()
{
    return availability(*LocalModelServer::configured());
}

Availability availability(LanguageModel& model)
{
    switch (model.state()) {
    case LanguageModel::State::available:
        return {true, QStringLiteral("A local language model is on. Folder names are improved on this computer.")};
    case LanguageModel::State::notConfigured:
        return {false, QStringLiteral("No local language model is set up. Sorting uses rules and on-device recognition.")};
    case LanguageModel::State::notLocal:
        return {false, QStringLiteral("The language model's address is not on this computer, so it is not used. Sorting uses rules and on-device recognition.")};
    case LanguageModel::State::notReady:
        return {false, QStringLiteral("The local language model is still getting ready on this computer.")};
    case LanguageModel::State::notAnswering:
        break;
    }
    return {false, QStringLiteral("The local language model doesn't answer. Sorting uses rules and on-device recognition.")};
}

// One list serves three uses: the choices in the prompt, the match against the answer and the
// second part of the folder name. Its order matters when an answer names two topics.
const QStringList& documentTopics()
{
    static const QStringList topics{
        QStringLiteral("Contracts"), QStringLiteral("Bank statements"), QStringLiteral("Tax"), QStringLiteral("Travel"),
        QStringLiteral("Medical"), QStringLiteral("Manuals"), QStringLiteral("Letters"), QStringLiteral("CVs"),
        QStringLiteral("Recipes"), QStringLiteral("School"), QStringLiteral("Work")};
    return topics;
}

QString instructions()
{
    return QStringLiteral("You name folders for a person tidying their Mac. Answer with only the answer, no explanation.");
}

QString projectReason() { return QStringLiteral("Named by the local language model on this computer"); }
QString topicReason() { return QStringLiteral("Topic found by the local language model on this computer"); }

VizeVuzi improve(const VizeVuzi& plan, const std::vector<DariVado>& items)
{
    return improve(plan, items, *LocalModelServer::configured());
}

VizeVuzi improve(const VizeVuzi& plan, const std::vector<DariVado>& items, LanguageModel& model)
{
    // An unchanged plan comes back here, in which applyChanges finds nothing to apply.
    if (!isEnabled() || model.state() != LanguageModel::State::available)
        return plan;
    Files files;
    // The map points into items, so items must not change while the passes run.
    for (const DariVado& file : items)
        files.insert(file.id, &file);
    const Ask ask = [&](const QString& prompt) { return model.respond(instructions(), prompt); };
    VizeVuzi out = plan;
    nameProjects(out, files, ask);
    nameFiles(out, items, ask);
    splitDocuments(out, files, ask);
    return out;
}

QFuture<VizeVuzi> improveInBackground(const VizeVuzi& plan, const std::vector<DariVado>& items, QThreadPool& pool)
{
    // The job owns copies of the plan and the files, so the caller may change or drop its own
    // while the model works.
    return QtConcurrent::run(&pool, [plan, items] { return improve(plan, items); });
}

// A merge of three plans: asked is the common starting point, answered is the model's version of
// it, and current is what the user has now. A new name is taken where answered differs from asked
// and current still agrees with asked. If asked had no name and the model gave "Ferry ticket", it
// goes in while current has none, but not once the user typed "Ticket". Returns the number of
// changes taken.
int applyChanges(VizeVuzi& current, const VizeVuzi& asked, const VizeVuzi& answered)
{
    int applied = 0;

    for (auto it = answered.newNames.constBegin(); it != answered.newNames.constEnd(); ++it) {
        const std::optional<QString> before = nameOf(asked, it.key());
        if (before == *it)
            continue;
        // The user edited, cleared or kept this name while the model worked.
        if (nameOf(current, it.key()) != before || current.keepNames.contains(it.key()))
            continue;
        current.newNames.insert(it.key(), *it);
        ++applied;
    }

    for (const Bucket& renamed : answered.buckets) {
        const Bucket* original = bucketWithID(asked, renamed.id);
        if (!original || original->name == renamed.name)
            continue;
        Bucket* now = bucketWithID(current, renamed.id);
        if (!now || now->name != original->name)
            continue; // gone, or renamed by the user
        now->name = renamed.name;
        now->reason = renamed.reason;
        ++applied;
    }

    // Looked up by name in asked, then followed by ID, so the bucket is found even after the user
    // renamed it.
    const auto askedDocuments = std::find_if(asked.buckets.begin(), asked.buckets.end(),
                                             [](const Bucket& b) { return b.name == QLatin1String("Documents"); });
    if (askedDocuments == asked.buckets.end())
        return applied;
    const QUuid documentsID = askedDocuments->id;
    bool moved = false;
    for (const Bucket& topic : answered.buckets) {
        if (bucketWithID(asked, topic.id))
            continue;
        Bucket* documents = bucketWithID(current, documentsID);
        if (!documents)
            break;
        // Only files still in "Documents" follow the model; a file the user
        // placed elsewhere stays where the user put it.
        std::vector<QUuid> members;
        for (const QUuid& id : topic.itemIDs)
            if (std::find(documents->itemIDs.begin(), documents->itemIDs.end(), id) != documents->itemIDs.end())
                members.push_back(id);
        // The user may have moved files meanwhile: of three in a topic, two moved away leave one,
        // and that is too few for a folder.
        if (members.size() < 2)
            continue;
        // Removed here before the topic is added, so these files don't stand in both buckets.
        std::erase_if(documents->itemIDs, [&](const QUuid& id) {
            return std::find(members.begin(), members.end(), id) != members.end();
        });
        Bucket added = topic;
        added.itemIDs = members;
        current.buckets.push_back(added);
        moved = true;
        ++applied;
    }
    // Only after a move: a Documents folder the user emptied is left standing.
    if (moved)
        std::erase_if(current.buckets, [&](const Bucket& b) { return b.id == documentsID && b.itemIDs.empty(); });
    return applied;
}

std::optional<QString> cleanName(const QString& answer)
{
    // "**Tax/Travel 2024**" becomes "Tax-Travel 2024", as a slash would otherwise part the path. A
    // name that is too long is refused, not shortened: up to 32 graphemes and four words pass.
    QString name = stripped(firstLine(answer), QStringLiteral(" \"'.*`:-"));
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    // The answer becomes a folder name: no control character may reach it.
    name = SafeName::withoutControls(name);
    if (name.isEmpty() || Unicode::graphemeCount(name) > folderNameLongest || wordsIn(name).size() >= 5)
        return std::nullopt;
    return name;
}

std::optional<QString> cleanFileName(const QString& answer)
{
    QString name = stripped(firstLine(answer), QStringLiteral(" \"'*`"));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot and at most four characters after it are cut: "Ferry ticket.jpeg" loses ".jpeg",
    // while a dot further from the end stays.
    if (dot >= 0 && name.size() - dot <= 5)
        name.truncate(dot); // an extension the model added
    const auto cleaned = FileNamer::cleaned(name);
    // Ten words still pass, though the prompt asks for up to seven; a longer answer is refused and
    // the plan's entry for the file stays as it was.
    if (!cleaned || Unicode::graphemeCount(*cleaned) > FileNamer::longest || wordsIn(*cleaned).size() >= 11)
        return std::nullopt;
    return cleaned;
}

} // namespace SmartNamer
