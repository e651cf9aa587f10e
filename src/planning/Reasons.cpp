/*
 * Explains why a file goes to its planned folder, or stays, and how sure that is. verdict looks up
 * the file's bucket and hands it to verdictFor, which gathers evidence from known projects, role
 * words, capture details, download source, people and labels, then writes a one-line summary and
 * offers other folders. The evidence steps share one result, one project name and one role, so
 * their order decides both what is listed first and which summary is chosen. unsure reuses the
 * same verdicts, together with isTorn, to pick the planned files worth asking about.
 */
#include "planning/Reasons.h"

#include "core/Bucket.h"
#include "core/L.h"
#include "planning/KnownProjects.h"
#include "planning/ProjectNames.h"
#include "reading/Analyzer.h"
#include "reading/FileNamer.h"
#include "reading/People.h"
#include "core/TextMatch.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace Reasons {

namespace {

// Bucket names are tested against this exact text, spaces included, and the folders offered for
// projects are built from it. Both uses must stay the same, or a bucket and an offer for the same
// project would no longer get the same folderKey.
const QString projectsPrefix = QStringLiteral("Projects / ");
constexpr int bodyLimit = 6000;

bool isDocumentKind(DariVado::Kind kind)
{
    using K = DariVado::Kind;
    return kind == K::pdf || kind == K::document || kind == K::text || kind == K::spreadsheet || kind == K::presentation;
}

// The kinds without a folder here, installers among them, give none, and verdictFor then makes no
// offer by type. Three document kinds share one folder, so a PDF and a text file get the same
// offer.
std::optional<QString> kindFolder(DariVado::Kind kind)
{
    using K = DariVado::Kind;
    switch (kind) {
    case K::photo: return QStringLiteral("Photos");
    case K::image: return QStringLiteral("Images");
    case K::screenshot: return QStringLiteral("Screenshots");
    case K::pdf:
    case K::document:
    case K::text: return QStringLiteral("Documents");
    case K::spreadsheet: return QStringLiteral("Spreadsheets");
    case K::presentation: return QStringLiteral("Presentations");
    case K::video: return QStringLiteral("Videos");
    case K::archive: return QStringLiteral("Archives");
    default: return std::nullopt;
    }
}

// A bucket counts as a project folder by its name or by how the planner explained it.
bool isProjectBucket(const Bucket& bucket)
{
    // The two reason texts must match the wording stored in the bucket's reason. If that wording
    // changes, a bucket without the prefix is no longer seen as a project folder, and its files
    // lose the evidence of a shared word.
    return bucket.name.startsWith(projectsPrefix) || bucket.reason.startsWith(QLatin1String("Names share"))
        || bucket.reason.startsWith(QLatin1String("Merged: "));
}

// The month and year a photo was taken, as British English writes them.
QString monthName(const QDateTime& date)
{
    // The date is turned to local time first, so a photo taken late on 31 May in UTC can read as
    // June further east. The fixed locale keeps the month's name in English whatever the system
    // language is.
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(date.toLocalTime(), QStringLiteral("MMMM yyyy"));
}

bool holdsWord(const QStringList& words, const QString& word)
{
    // Both sides go through the same key, so differences that the key removes do not prevent a
    // match.
    const QString key = TextMatch::key(word);
    return std::any_of(words.begin(), words.end(), [&](const QString& candidate) { return TextMatch::key(candidate) == key; });
}

// Whether the file's own name holds the word a project folder is named after,
// spelt as the planner reads names.
bool nameShares(const DariVado& item, const QString& word)
{
    QString spacedStem = item.stem();
    // Separators become spaces so that a name such as "acme_site-plan" is searched as "acme site
    // plan". Planner::words still gets the untouched stem, as it does its own splitting.
    spacedStem.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
    return TextMatch::mentions(spacedStem, word) || holdsWord(Planner::words(item.stem()), word);
}

// Whether a document's title line holds it, as the planner reads titles too.
bool titleShares(const DariVado& item, const QString& word)
{
    // Other kinds are refused before their text is fetched, so words read from a picture never
    // count as a title.
    if (!isDocumentKind(item.kind))
        return false;
    const auto title = FileNamer::titleLine(item.findings().text.toString());
    return title && holdsWord(Planner::words(*title), word);
}

// The folder is taken by value, so the caller's string stays as it was. "Projects / Acme" and
// "Acme" end with the same key, which lets verdictFor treat them as one folder.
QString folderKey(QString folder) { return TextMatch::key(folder.replace(projectsPrefix, QString())); }

// The role phrase of a role folder: "an invoice", "a contract" …
QString rolePhrase(const QString& role)
{
    if (role == QLatin1String("Invoices"))
        return L::t(QStringLiteral("an invoice"), QStringLiteral("فاتورة"));
    if (role == QLatin1String("Contracts"))
        return L::t(QStringLiteral("a contract"), QStringLiteral("عقد"));
    if (role == QLatin1String("Designs"))
        return L::t(QStringLiteral("a design"), QStringLiteral("تصميم"));
    if (role == QLatin1String("Proposals"))
        return L::t(QStringLiteral("a proposal"), QStringLiteral("مقترح"));
    // Any other role loses its last letter and is lower-cased: "Reports" gives "a report". A role
    // whose plural is not a plain "s", or that needs "an", has to get its own case above.
    return QStringLiteral("a ") + role.left(role.size() - 1).toLower();
}

} // namespace

std::optional<Confidence> confidenceFromRaw(int raw)
{
    // The range is checked before the cast, because casting 3 or -1 would give a value that none
    // of the named levels covers.
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return Confidence(raw);
}

QString words(Confidence confidence)
{
    // The highest level leaves the switch and shares the final return, so a value outside the
    // named levels also gets a text.
    switch (confidence) {
    case Confidence::low: return L::t(QStringLiteral("Not sure"), QStringLiteral("غير متأكد"));
    case Confidence::medium: return L::t(QStringLiteral("Fairly sure"), QStringLiteral("متأكد إلى حد ما"));
    case Confidence::high: break;
    }
    return L::t(QStringLiteral("Sure"), QStringLiteral("متأكد"));
}

std::vector<KnownProjects::Match> matches(const DariVado& item, const Sources& sources)
{
    // A matcher given in the sources replaces the lookup in the known projects entirely.
    // verdictFor and isTorn both come through here, so they judge a file by the same matches.
    return sources.matcher ? sources.matcher(item) : KnownProjects::matches(item, sources.known);
}

QStringList peopleNames(const DariVado& item, const Sources& sources)
{
    // A lookup given in the sources wins here too. Without one, a file in which no face was found
    // gets an empty list and People::names is not called.
    if (sources.people)
        return sources.people(item);
    return item.findings().faces.empty() ? QStringList() : People::names(item, sources.known.people);
}

const std::map<QString, QStringList>& roleWords()
{
    // The map is walked in key order and verdictFor stops at the first role with a hit, so a text
    // holding both "agreement" and "invoice" counts as Contracts. Keys double as folder names in
    // the offers and as input to rolePhrase. The words must be lower case, since they are searched
    // for in lower-cased text.
    static const std::map<QString, QStringList> table {
        {QStringLiteral("Contracts"), {"agreement", "contract", "nda", "terms and conditions", "hereby", "parties"}},
        {QStringLiteral("Designs"), {"logo", "mockup", "banner", "brand", "artwork"}},
        {QStringLiteral("Invoices"), {"invoice", "receipt", "amount due", "total due", "vat", "bill to"}},
        {QStringLiteral("Proposals"), {"proposal", "quotation", "quote", "scope of work", "pitch", "tender", "rfp", "offer"}},
    };
    return table;
}

int count(const QString& word, const QString& text)
{
    // The word is escaped, so a dot or plus in a project name is matched literally. The
    // lookarounds refuse a letter or digit on either side: "acme" counts in "acme_plan" and
    // "(Acme)", but not in "acmes". An underscore is no obstacle, as it would be with a plain word
    // boundary.
    const QRegularExpression pattern(QStringLiteral("(?<![\\p{L}\\p{N}])") + QRegularExpression::escape(word)
                                         + QStringLiteral("(?![\\p{L}\\p{N}])"),
                                     QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    // An empty word would match at gaps between spaces and punctuation, so it counts as zero.
    if (word.isEmpty() || !pattern.isValid())
        return 0;
    int found = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext(); it.next())
        ++found;
    return found;
}

std::optional<QString> firstHost(const QString& text)
{
    // The repeated group takes as many dotted parts as it can before the ending, so a host ending
    // in "co.uk" is kept whole instead of being cut at "co". The closing boundary stops "com" from
    // matching the start of a longer word.
    static const QRegularExpression pattern(
        QStringLiteral("\\b((?:[a-z0-9-]+\\.)+(?:com|net|org|io|ai|app|co|sa|uk|ae|bh|dev))\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLower();
}

namespace {

// The verdict on a file going to `bucket` (none: it stays).
Verdict verdictFor(const DariVado& item, const Bucket* bucket, const QStringList& folders, const Sources& sources)
{
    using K = DariVado::Kind;
    // Ordered best first: the front entry supplies the project evidence, the next two become
    // alternatives, and the whole list is compared with the download host.
    const std::vector<KnownProjects::Match> found = matches(item, sources);
    Verdict result;
    QString projectName;
    QString role;

    QString destination;
    if (bucket) {
        destination = L::name(Bucket::shownPath(QString(bucket->name).remove(projectsPrefix)));
    }
    // Only the first 6000 characters are searched, which bounds the work on long texts. A mention
    // further on adds neither evidence nor confidence.
    const QString body = item.findings().text.toString().left(bodyLimit);
    const QString lowerBody = body.toLower();
    auto say = [&](const QString& english, const QString& arabic) { result.evidence << L::t(english, arabic); };
    // Raises the level but never lowers it, so a screenshot already tied to a project with high
    // confidence keeps it. This depends on Confidence being declared in rising order.
    auto atLeast = [&](Confidence level) { result.confidence = std::max(result.confidence, level); };

    // Project evidence: the name, then the text, of the best known project.
    if (!found.empty()) {
        const KnownProjects::Match& best = found.front();
        const QStringList names = QStringList {best.project.name} + best.project.aliases;
        QString stem = item.stem();
        stem.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
        bool nameHit = false;
        // The project's own name is tried before its aliases, and the loop ends at the first hit,
        // so the name adds at most one line of evidence.
        for (const QString& name : names)
            if (TextMatch::mentions(stem, name)) {
                say(QStringLiteral("Its name says ") + L::name(name), QStringLiteral("اسمه يذكر ") + L::name(name));
                result.confidence = Confidence::high;
                nameHit = true;
                break;
            }
        // Name and aliases are added up: one use of the name and one of an alias make 2, which is
        // enough for high confidence.
        int mentions = 0;
        for (const QString& name : names)
            mentions += count(name, body);
        const QString project = L::name(best.project.name);
        if (mentions == 1) {
            say(QStringLiteral("Mentions ") + project + QStringLiteral(" inside"),
                QStringLiteral("يذكر ") + project + QStringLiteral(" في داخله"));
            // A single mention gives medium by itself. The check on the name keeps it from
            // lowering the high level that a matching file name has just set.
            result.confidence = nameHit ? Confidence::high : Confidence::medium;
        } else if (mentions > 1) {
            say(QStringLiteral("Mentions ") + project + QLatin1Char(' ') + L::n(mentions) + QStringLiteral(" times inside"),
                QStringLiteral("يذكر ") + project + QLatin1Char(' ')
                    + L::count(mentions, {}, {}, QStringLiteral("مرة واحدة"), QStringLiteral("مرتين"), QStringLiteral("مرات"),
                               QStringLiteral("مرة"))
                    + QStringLiteral(" في داخله"));
            result.confidence = Confidence::high;
        }
        // Likeness is consulted only when neither name nor text spoke for the project. It adds a
        // line of evidence but leaves the confidence alone.
        if (!nameHit && mentions == 0 && sources.known.looks.size() > 0 && Looks::whose(item, sources.known.looks) == best.project.name)
            say(QStringLiteral("Looks like the pictures of ") + project, QStringLiteral("يشبه صور ") + project);
        projectName = best.project.name;
    } else if (bucket && isProjectBucket(*bucket)) {
        const QStringList pieces = bucket->name.split(QStringLiteral(" / "));
        // For "Projects / Acme / Invoices" the word is the second piece, "Acme"; for "Acme /
        // Invoices" it is the first.
        const QString word = bucket->name.startsWith(projectsPrefix) ? pieces.value(1, bucket->name) : pieces.value(0, bucket->name);
        // The folder's word is this file's reason only where the file itself has it.
        if (nameShares(item, word)) {
            say(QStringLiteral("Its name shares “") + L::name(word) + QStringLiteral("” with other files"),
                QStringLiteral("يشترك اسمه في «") + L::name(word) + QStringLiteral("» مع ملفات أخرى"));
            result.confidence = Confidence::medium;
            projectName = word;
        } else if (titleShares(item, word)) {
            say(QStringLiteral("Mentions ") + L::name(word) + QStringLiteral(" inside"), QStringLiteral("يذكر ") + L::name(word) + QStringLiteral(" في داخله"));
            result.confidence = Confidence::medium;
            projectName = word;
        }
    }

    // Role evidence: the first role whose words the text or the name holds.
    if (item.kind != K::screenshot) {
        const QString lowerStem = item.stem().toLower();
        for (const auto& [key, roleList] : roleWords()) {
            QStringList hits;
            for (const QString& word : roleList)
                if (lowerBody.contains(word) || lowerStem.contains(word))
                    hits << word;
            // A role without hits is passed over; the first one with hits sets the role and ends
            // the loop. At most two of its words are quoted, however many were found. The role
            // does not change the confidence, and it reaches the summary only if a project is
            // known as well.
            if (hits.isEmpty())
                continue;
            role = key;
            QStringList english;
            QStringList arabic;
            for (const QString& hit : hits.mid(0, 2)) {
                english << QStringLiteral("“") + L::name(hit) + QStringLiteral("”");
                arabic << QStringLiteral("«") + L::name(hit) + QStringLiteral("»");
            }
            say(QStringLiteral("Reads like ") + rolePhrase(key) + QStringLiteral(": ") + english.join(QStringLiteral(", ")),
                QStringLiteral("يبدو أنه ") + rolePhrase(key) + QStringLiteral(": ") + arabic.join(QStringLiteral("، ")));
            break;
        }
    }

    if (item.kind == K::screenshot) {
        // A host read in the picture is more telling than its group, so the group is used only
        // when there is no host. With neither, the line just says it is a screenshot.
        if (const auto host = firstHost(body)) {
            say(QStringLiteral("A screenshot of ") + L::name(*host), QStringLiteral("لقطة شاشة من ") + L::name(*host));
        } else {
            const QString group = item.findings().screenshotGroup ? DariVado::folder(*item.findings().screenshotGroup).toLower() : QString();
            say(QStringLiteral("A screenshot") + (group.isEmpty() ? QString() : QStringLiteral(" of ") + L::name(group)),
                QStringLiteral("لقطة شاشة") + (group.isEmpty() ? QString() : QStringLiteral(" من ") + L::name(group)));
        }
        atLeast(Confidence::medium);
    }

    if (item.kind == K::photo && item.findings().place) {
        // The city is preferred, and the country stands in when there is none. Without a date the
        // sentence ends after the place.
        const QString where = L::name(item.findings().place->city.value_or(item.findings().place->country));
        const auto date = item.bestDate();
        const QString month = date ? L::name(monthName(*date)) : QString();
        say(QStringLiteral("Taken in ") + where + (date ? QStringLiteral(", ") + month : QString()),
            QStringLiteral("التُقطت في ") + where + (date ? QStringLiteral("، ") + month : QString()));
        atLeast(Confidence::medium);
    }

    if (const auto host = Analyzer::host(item.findings().source)) {
        say(QStringLiteral("Downloaded from ") + L::name(*host), QStringLiteral("نُزّل من ") + L::name(*host));
        QString spaced = *host;
        // Dots become spaces so that each part of the host can be compared as a word of its own
        // with the project names and aliases. The download line is added in either case, but the
        // confidence rises only if the host names one of the matched projects.
        spaced.replace(QLatin1Char('.'), QLatin1Char(' '));
        bool named = false;
        for (const KnownProjects::Match& match : found) {
            for (const QString& name : QStringList {match.project.name} + match.project.aliases)
                if (TextMatch::mentions(spaced, name)) {
                    named = true;
                    break;
                }
            if (named)
                break;
        }
        if (named)
            result.confidence = Confidence::high;
    }

    const QStringList people = peopleNames(item, sources);
    if (!people.isEmpty())
        say(QStringLiteral("Shows ") + L::list(people), QStringLiteral("يظهر فيه ") + L::list(people));

    if ((item.kind == K::photo || item.kind == K::image) && !item.findings().labels.isEmpty()) {
        QStringList first;
        for (const QString& label : item.findings().labels.mid(0, 3))
            first << L::name(label);
        say(QStringLiteral("Shows ") + first.join(QStringLiteral(", ")), QStringLiteral("يظهر فيه ") + first.join(QStringLiteral("، ")));
    }

    // Reached with an empty list only when no step above had anything to say, so a verdict always
    // carries at least one line. The confidence is left as it was.
    if (result.evidence.isEmpty()) {
        if (!bucket)
            say(QStringLiteral("Nothing in it points anywhere yet"), QStringLiteral("لا شيء فيه يشير إلى مكان بعد"));
        else {
            const QString kind = L::name(DariVado::label(item.kind).toLower());
            say(QStringLiteral("Only its type matched: ") + kind, QStringLiteral("لم يطابق إلا نوعه: ") + kind);
        }
    }

    const QString bucketKey = bucket ? folderKey(bucket->name) : QString();
    QSet<QString> offered;
    auto offer = [&](const QString& folder, const QString& why) {
        const QString key = folderKey(folder);
        // Skips the folder the file is already going to and any folder offered before. The first
        // offer for a folder therefore keeps its reason, and the order of the calls below is the
        // order of the alternatives.
        if (offered.contains(key) || key == bucketKey)
            return;
        offered.insert(key);
        result.alternatives.push_back({folder, why});
    };

    const QString project = L::name(projectName);
    // The summary depends on the project first, then the role. An invoice for Acme reads "Looks
    // like an invoice for Acme"; without a role it is "Belongs with Acme", and without a project
    // the role is left out and only the destination is told.
    if (projectName.isEmpty()) {
        // A move is told in the plain future; a file that stays "stays where it is".
        if (item.kind == K::screenshot && bucket)
            result.summary = L::t(QStringLiteral("A screenshot, going to ") + destination,
                                  QStringLiteral("لقطة شاشة، ستنتقل إلى ") + destination);
        else if (item.kind == K::screenshot)
            result.summary = L::t(QStringLiteral("A screenshot, going to where it is"), QStringLiteral("لقطة شاشة، تبقى مكانها"));
        else if (!bucket)
            result.summary = L::t(QStringLiteral("Staying where it is"), QStringLiteral("يبقى مكانه"));
        else
            result.summary = L::t(QStringLiteral("Going to ") + destination, QStringLiteral("سينتقل إلى ") + destination);
    } else if (!role.isEmpty()) {
        result.summary = L::t(QStringLiteral("Looks like ") + rolePhrase(role) + QStringLiteral(" for ") + project,
                              QStringLiteral("يبدو أنه ") + rolePhrase(role)
                                  + (role == QLatin1String("Invoices") ? QStringLiteral(" تخص ") : QStringLiteral(" يخص ")) + project);
        // A file bound for "Projects / Acme" is offered "Projects / Acme / Invoices" here; one
        // already going there is not, because the keys are equal.
        offer(projectsPrefix + projectName + QStringLiteral(" / ") + role,
              L::t(L::name(role) + QStringLiteral(" inside ") + project, L::name(role) + QStringLiteral(" داخل ") + project));
    } else {
        result.summary = L::t(QStringLiteral("Belongs with ") + project, QStringLiteral("ينتمي إلى ") + project);
    }

    // Starts at 1 because the best match is already the subject of the summary, and stops after
    // two runners-up.
    for (size_t i = 1; i < found.size() && i < 3; ++i)
        offer(projectsPrefix + found[i].project.name, L::t(QStringLiteral("Also mentions ") + L::name(found[i].project.name),
                                                           QStringLiteral("يذكر أيضًا ") + L::name(found[i].project.name)));

    // Only pictures that match no known project get here. The first personal folder in the order
    // given is offered, and the rest are ignored.
    if (found.empty() && (item.kind == K::photo || item.kind == K::image)) {
        static const QSet<QString> personal {"personal", "family", "home", "private", "me"};
        for (const QString& folder : folders)
            if (personal.contains(TextMatch::key(folder))) {
                offer(folder, L::t(QStringLiteral("A picture with no work in it, and you have a ") + L::name(folder) + QStringLiteral(" folder"),
                                   QStringLiteral("صورة لا عمل فيها، ولديك مجلد ") + L::name(folder)));
                break;
            }
    }

    if (const auto folder = kindFolder(item.kind)) {
        const QString kind = L::name(DariVado::label(item.kind).toLower());
        offer(*folder, L::t(QStringLiteral("With your other ") + kind + QStringLiteral(" files"),
                            QStringLiteral("مع ملفاتك الأخرى من نوع ") + kind));
    }
    return result;
}

} // namespace

Verdict verdict(const DariVado& item, const VizeVuzi& plan, const QStringList& folders, const Sources& sources)
{
    // The bucket is looked up by the file's id; a null result means that the file stays, and
    // verdictFor words its summary for that.
    return verdictFor(item, plan.bucket(item.id), folders, sources);
}

bool isTorn(const DariVado& item, const Sources& sources)
{
    const std::vector<KnownProjects::Match> found = matches(item, sources);
    // The size is checked first, since a single match has no rival to compare. Scores of 12 and 8
    // differ by 4 and count as torn; 12 and 7 differ by 5 and do not.
    return found.size() >= 2 && found[0].score - found[1].score < 5;
}

std::vector<DariVado> unsure(const std::vector<DariVado>& items, const VizeVuzi& plan, const Sources& sources)
{
    std::vector<DariVado> result;
    // Looked up once: asking the plan walks every folder's list, for each of thousands of files.
    const QHash<QUuid, size_t> bucketOf = plan.bucketIndex();
    for (const DariVado& item : items) {
        // A file that is in no bucket, or that the user's plan has unticked, is not going to move,
        // so there is nothing to ask about it.
        const auto at = bucketOf.constFind(item.id);
        if (at == bucketOf.cend() || plan.unticked.contains(item.id))
            continue;
        const Bucket* bucket = &plan.buckets[*at];
        const bool askable = isDocumentKind(item.kind) || item.kind == DariVado::Kind::screenshot;
        // Low confidence counts only for documents and screenshots, while being torn between
        // projects counts for every kind. No folders are passed because they affect only the
        // alternatives, and just the confidence is read here.
        if ((askable && verdictFor(item, bucket, {}, sources).confidence == Confidence::low) || isTorn(item, sources))
            result.push_back(item);
    }
    return result;
}

} // namespace Reasons
