/*
 * Turns one question step and the current plan into the words, pills and scene that a sheet can
 * show. make() starts from a blank card and hands it to the filler for the step's type, which
 * picks its texts through L. What a pill means is carried by its identifier and its toggles flag:
 * QuestionAnswers reads those back when a pill is pressed or the question is answered, so both
 * files have to agree on them. Nothing here changes the plan or the files.
 */
#include "sheets/QuestionCard.h"

#include "core/Bucket.h"
#include "core/L.h"
#include "reading/FileNamer.h"

#include <QMap>
#include <algorithm>

namespace {

using namespace SmartQuestions;

// A text of the interface language with values put in after it is chosen, so
// that names and codes keep their own digits in Arabic: "{A}" and "{B}" stand
// for the first and second value.
QString fill(const QString& english, const QString& arabic, const QStringList& values)
{
    // The pattern is scanned once and values go straight to the output, so a value that itself
    // contains “{B}” is shown as it is and not filled in again.
    const QString pattern = L::t(english, arabic);
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'{' && i + 2 < pattern.size() && pattern[i + 2] == u'}') {
            // “{A}” gives slot 0 and “{B}” slot 1. A letter with no value, such as “{C}” when two
            // values were passed, fails the range test below and its braces are copied as plain
            // text.
            const int slot = pattern[i + 1].unicode() - u'A';
            if (slot >= 0 && slot < values.size()) {
                out += L::name(values[slot]);
                // Skips the letter and the closing brace; the loop's own step then passes the
                // opening one.
                i += 2;
                continue;
            }
        }
        out += pattern[i];
    }
    return out;
}

// The Arabic object pronoun for one, two or more things ("ـه", "ـهما", "ـها").
QString them(size_t n, bool feminineOne = false)
{
    return n == 1 ? (feminineOne ? QStringLiteral("ها") : QStringLiteral("ه")) : n == 2 ? QStringLiteral("هما") : QStringLiteral("ها");
}

// " and 3 more" after a shortened list of names.
QString andMore(size_t more) { return QStringLiteral(" ") + L::andMore(qint64(more)); }

// The name goes through fill(), so callers pass it raw. Some callers pass a finished pill title
// instead of a bare name.
QString choose(const QString& name) { return fill(QStringLiteral("Choose “{A}”"), QStringLiteral("اختر «{A}»"), {name}); }

QString tickOrUntick(const QString& name)
{
    return fill(QStringLiteral("Tick or untick “{A}”"), QStringLiteral("حدّد «{A}» أو ألغِ تحديده"), {name});
}

// Keeps the order of `ids` and leaves out those with no entry in `files`, so the result can be
// shorter than the list asked for.
std::vector<DariVado> found(const std::vector<QUuid>& ids, const QHash<QUuid, DariVado>& files)
{
    std::vector<DariVado> items;
    for (const QUuid& id : ids)
        if (const auto file = files.constFind(id); file != files.constEnd())
            items.push_back(*file);
    return items;
}

// Shared by the join, code and shared-files questions, which all show files flying into one
// folder.
QuestionScene joinScene(const std::vector<QUuid>& ids, const QHash<QUuid, DariVado>& files, const QString& folder)
{
    QuestionScene scene;
    scene.kind = QuestionScene::Kind::join;
    scene.items = found(ids, files);
    scene.folder = folder;
    return scene;
}

// Offers each name as a pill plus one for a typed name. The pills form a set, since none of them
// toggles, and a name's identifier is the name itself, which yes() uses as the folder name.
void fillMerge(QuestionCard& card, const Merge& merge, bool foldersCanMerge)
{
    card.heading = L::t(QStringLiteral("Same thing?"), QStringLiteral("الشيء نفسه؟"));
    card.detail = L::t(L::list(merge.names) + QStringLiteral(" look alike. Keep them together in one folder called:"),
                       QStringLiteral("الأسماء ") + L::list(merge.names) + QStringLiteral(" متشابهة. اجمعها معًا في مجلد واحد اسمه:"));
    for (const QString& name : merge.names) {
        QuestionPill pill;
        pill.title = name;
        if (merge.folders.contains(name))
            pill.note = L::t(QStringLiteral("yours"), QStringLiteral("مجلدك"));
        pill.tooltip = choose(name);
        // An exact comparison: if the suggestion isn't among the names, no pill starts on, and
        // yes() falls back to the suggestion itself.
        pill.selected = name == merge.suggested;
        pill.identifier = name;
        card.pills.push_back(pill);
    }
    QuestionPill other;
    other.title = L::t(QStringLiteral("Other…"), QStringLiteral("أخرى…"));
    other.tooltip = L::t(QStringLiteral("Choose “Other…”"), QStringLiteral("اختر «أخرى…»"));
    // Its identifier stays empty on purpose: that is how press() knows to show the name field and
    // yes() knows to take the typed text.
    card.pills.push_back(other);
    // Where existing folders stay put (a linked drive) nothing of theirs moves.
    const QString suggestedKey = key(merge.suggested);
    // True when at least one existing folder has a key other than the suggestion's, because that
    // folder's files would have to move. If the only existing folder is the suggested one, the
    // plainer note about undo is used.
    const bool othersMove = foldersCanMerge && std::any_of(merge.folders.begin(), merge.folders.end(), [&](const QString& folder) {
                                return key(folder) != suggestedKey;
                            });
    card.note = othersMove ? L::t(QStringLiteral("Files in your other folder move across. Undo puts it all back."),
                                  QStringLiteral("تنتقل ملفات مجلدك الآخر أيضًا. التراجع يعيد كل شيء كما كان."))
                           : L::t(QStringLiteral("Undo puts every file back where it was."),
                                  QStringLiteral("التراجع يعيد كل ملف إلى مكانه."));
    card.no = L::t(QStringLiteral("Keep separate"), QStringLiteral("أبقِها منفصلة"));
    card.yes = L::t(QStringLiteral("Merge"), QStringLiteral("ادمجها"));
    card.scene.kind = QuestionScene::Kind::merge;
    card.scene.names = merge.names;
    card.scene.folder = merge.suggested;
}

void fillJoin(QuestionCard& card, const Join& join, const QHash<QUuid, DariVado>& files)
{
    const size_t n = join.itemIDs.size();
    // An id with no entry in `files` counts as not a screenshot, so one unknown or ordinary file
    // is enough to make the wording say “file” for the whole group.
    const bool screenshots = std::all_of(join.itemIDs.begin(), join.itemIDs.end(), [&](const QUuid& id) {
        const auto file = files.constFind(id);
        return file != files.constEnd() && file->kind == DariVado::Kind::screenshot;
    });
    const QString word = screenshots ? QStringLiteral("screenshot") : QStringLiteral("file");
    card.heading = fill(QStringLiteral("Belongs with {A}?"), QStringLiteral("هل ينتمي إلى {A}؟"), {join.name});
    const QString arabicCount = screenshots ? L::count(qint64(n), {}, {}, QStringLiteral("لقطة شاشة واحدة"),
                                                  QStringLiteral("لقطتي شاشة"), QStringLiteral("لقطات شاشة"), QStringLiteral("لقطة شاشة"))
                                            : L::files(qint64(n), L::Case::genitive);
    // One screenshot gives “A screenshot mentions Acme. Move it in with the rest?”, three give “3
    // screenshots mention Acme. Move them in with the rest?”. The Arabic pronoun needs to know
    // about screenshots because the word for one is feminine, while the word for one file is
    // masculine.
    card.detail = L::t((n == 1 ? QStringLiteral("A ") + word + QStringLiteral(" mentions ")
                               : QString::number(n) + QLatin1Char(' ') + word + QStringLiteral("s mention ")) +
                           join.name + QStringLiteral(". Move ") + (n == 1 ? QStringLiteral("it") : QStringLiteral("them")) +
                           QStringLiteral(" in with the rest?"),
                       L::name(join.name) + QStringLiteral(" مذكور في ") + arabicCount + QStringLiteral(". أتنقل") +
                           them(n, screenshots) + QStringLiteral(" مع البقية؟"));
    card.note = QuestionCard::namesLine(join.itemIDs, files);
    card.no = L::t(QStringLiteral("Leave them"), QStringLiteral("اتركها"));
    card.yes = L::t(QStringLiteral("Move in"), QStringLiteral("انقلها إليه"));
    card.scene = joinScene(join.itemIDs, files, join.name);
}

// Offers one toggling pill for each proposed subfolder, with the number of files it would take as
// the note.
void fillSplit(QuestionCard& card, const Split& split)
{
    card.heading = fill(QStringLiteral("Folders inside {A}?"), QStringLiteral("مجلدات داخل {A}؟"), {split.name});
    card.detail = L::t(QStringLiteral("So proposals, designs and the rest are easy to find. Tap any you don't want."),
                       QStringLiteral("ليسهل العثور على العروض والتصاميم وغيرها. انقر على ما لا تريده."));
    QStringList parts;
    for (const Split::Group& group : split.groups) {
        QuestionPill pill;
        pill.title = group.name;
        pill.note = L::n(qint64(group.ids.size()));
        pill.tooltip = tickOrUntick(group.name);
        // Every part starts ticked, so Yes straight away makes all the folders; a press takes one
        // out. The identifier is what yes() passes on as ticked, and the part is what press()
        // names when the scene should dim or light it.
        pill.selected = true;
        pill.identifier = group.name;
        pill.toggles = true;
        pill.part = group.name;
        card.pills.push_back(pill);
        parts << group.name;
    }
    card.note = fill(QStringLiteral("Anything else stays at the top of {A}."),
                     QStringLiteral("يبقى كل ما عدا ذلك في أعلى {A}."), {split.name});
    card.no = L::t(QStringLiteral("Keep as one"), QStringLiteral("أبقِه مجلدًا واحدًا"));
    card.yes = L::t(QStringLiteral("Make folders"), QStringLiteral("أنشئ المجلدات"));
    card.scene.kind = QuestionScene::Kind::split;
    card.scene.folder = split.name;
    card.scene.names = parts;
}

// Offers the member folders as toggling pills, like fillSplit(), but here each pill has two names
// to keep apart: the one the folder has now and the one it will get.
void fillFamily(QuestionCard& card, const Family& family)
{
    const size_t n = family.members.size();
    QStringList shown;
    // The sentence names three members at most. Five members give three names and “2 more”; three
    // members give just their names, because the tail is added from four upwards.
    for (size_t i = 0; i < std::min<size_t>(3, n); ++i)
        shown << family.members[i].from;
    card.heading = L::t(QStringLiteral("These belong together?"), QStringLiteral("هل تنتمي هذه معًا؟"));
    card.detail = L::t(QuestionCard::list(shown) + (n >= 4 ? andMore(n - 3) : QString()) + QStringLiteral(" are all ") +
                           family.name + QStringLiteral(". Put them in one ") + family.name +
                           QStringLiteral(" folder, each in its own folder inside?"),
                       (n >= 4 ? L::series(shown) + andMore(n - 3) : L::list(shown)) +
                           QStringLiteral(" كلها من ") + L::name(family.name) + QStringLiteral(". أتضعها في مجلد ") +
                           L::name(family.name) + QStringLiteral(" واحد، كلٌّ في مجلده داخله؟"));
    QStringList parts;
    for (const Family::Member& member : family.members) {
        QuestionPill pill;
        pill.title = member.name;
        // The old name is shown only when the folder would be renamed; otherwise the note stays
        // empty and label() shows the title alone.
        if (member.name != member.from)
            pill.note = L::t(QStringLiteral("was "), QStringLiteral("كان ")) + L::name(member.from);
        pill.tooltip = tickOrUntick(member.name);
        pill.selected = true;
        // The identifier is the present name, since that is what yes() hands to apply(), while the
        // part below is the new name, which has to match the entry in the scene's names. Swapping
        // them would break either the answer or the dimming.
        pill.identifier = member.from;
        pill.toggles = true;
        pill.part = member.name;
        card.pills.push_back(pill);
        parts << member.name;
    }
    // The shown form of the path is for the note only; `family.into` itself is not altered.
    const QString into = Bucket::shownPath(family.into);
    card.note = fill(QStringLiteral("They go into {A}. Nothing inside them changes. Undo puts it all back."),
                     QStringLiteral("تنتقل إلى {A}. لا يتغير شيء بداخلها، والتراجع يعيد كل شيء كما كان."), {into});
    card.no = L::t(QStringLiteral("Leave them"), QStringLiteral("اتركها"));
    card.yes = L::t(QStringLiteral("Put together"), QStringLiteral("اجمعها معًا"));
    // Uses the split scene too: one folder that divides into the members, listed under their new
    // names.
    card.scene.kind = QuestionScene::Kind::split;
    card.scene.folder = family.name;
    card.scene.names = parts;
}

// Asks whether an unfamiliar code belongs to a known project. The three pills are a set: the same
// project, a branch of it, or a name to be typed.
void fillCode(QuestionCard& card, const Code& code, const QHash<QUuid, DariVado>& files)
{
    const size_t n = code.itemIDs.size();
    card.heading = fill(QStringLiteral("Is {A} {B}?"), QStringLiteral("هل {A} هو {B}؟"), {code.code, code.project});
    card.detail = L::t((n == 1 ? QStringLiteral("A file says") : L::n(n) + QStringLiteral(" files say")) +
                           QLatin1Char(' ') + code.code + QStringLiteral(". It looks like ") + code.like +
                           QStringLiteral(", which is ") + code.project +
                           QStringLiteral(", but the number is different. It may be another branch, site or job."),
                       QStringLiteral("يذكر ") + L::files(qint64(n)) + QLatin1Char(' ') + L::name(code.code) +
                           QStringLiteral(". يشبه ") + L::name(code.like) + QStringLiteral(" الذي يخص ") + L::name(code.project) +
                           QStringLiteral("، لكن الرقم مختلف. قد يكون فرعًا أو موقعًا أو عملًا آخر."));
    QuestionPill same;
    same.title = code.project;
    same.note = L::t(QStringLiteral("the same"), QStringLiteral("نفسه"));
    same.tooltip = choose(code.project);
    same.selected = true;
    // “same” and “branch” are fixed words that QuestionAnswers compares against, so they must not
    // be translated and must change in both files together. The project name would not do as an
    // identifier, because two of the three answers concern the same project.
    same.identifier = QStringLiteral("same");
    QuestionPill branch;
    branch.title = fill(QStringLiteral("A branch of {A}"), QStringLiteral("فرع من {A}"), {code.project});
    branch.tooltip = choose(branch.title);
    branch.identifier = QStringLiteral("branch");
    // No identifier is set, so a press opens the name field, and Yes asks for a name until the
    // typed one can be a folder's.
    QuestionPill other;
    other.title = L::t(QStringLiteral("Something else…"), QStringLiteral("شيء آخر…"));
    other.tooltip = choose(other.title);
    card.pills = {same, branch, other};
    card.note = QuestionCard::namesLine(code.itemIDs, files);
    card.no = L::t(QStringLiteral("Not now"), QStringLiteral("ليس الآن"));
    card.yes = L::t(QStringLiteral("That's it"), QStringLiteral("هذا هو"));
    card.scene = joinScene(code.itemIDs, files, code.project);
}

// The folder most of the files are planned into now.
QString currentFolder(const Shared& question, const VizeVuzi& plan)
{
    // Files that are in no bucket are not counted. If none of them is in a bucket, the map stays
    // empty and so does the result.
    QMap<QString, int> held;
    for (const QUuid& id : question.itemIDs)
        if (const Bucket* bucket = plan.bucket(id))
            held[bucket->name] += 1;
    QString best;
    int most = 0;
    // The map runs in name order and only a strictly larger count wins, so a tie goes to the name
    // that sorts first: with two files each in “Acme” and “Birch”, the answer is “Acme”.
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        if (it.value() > most) {
            best = it.key();
            most = it.value();
        }
    return best;
}

// Offers the competing projects as a set of pills and starts on the one the plan already favours,
// so that Yes without a press changes as little as possible.
void fillShared(QuestionCard& card, const Shared& question, const VizeVuzi& plan, const QHash<QUuid, DariVado>& files)
{
    card.heading = L::t(QStringLiteral("Where do these go?"), QStringLiteral("إلى أين تذهب هذه؟"));
    const qint64 count = qint64(question.itemIDs.size());
    // The English sentence uses `question.kind` as it stands, while Arabic needs a counted form
    // chosen by kind; an unlisted kind is counted as files. The count is the subject of the verb
    // here, so the dual for screenshots differs from the one in fillJoin(), which follows a
    // preposition.
    const QString arabicCount = question.kind == QStringLiteral("screenshots")
        ? L::count(count, {}, {}, QStringLiteral("لقطة شاشة واحدة"), QStringLiteral("لقطتا شاشة"), QStringLiteral("لقطات شاشة"),
              QStringLiteral("لقطة شاشة"))
        : question.kind == QStringLiteral("pictures") ? L::photos(count)
                                                      : L::files(count);
    // "Neither" of two names is a dual in Arabic.
    const QString noneMore = question.projects.size() == 2 ? QStringLiteral("، ولا يغلب أحدهما الآخر.")
                                                            : QStringLiteral("، ولا يغلب أحدها الآخر.");
    card.detail = L::t(QString::number(count) + QLatin1Char(' ') + question.kind + QStringLiteral(" mention ") +
                           QuestionCard::list(question.projects) + QStringLiteral(", and none more than the others."),
                       QStringLiteral("يذكر ") + arabicCount + QLatin1Char(' ') + L::list(question.projects) + noneMore);
    const QString current = currentFolder(question, plan);
    // Planned project folders are matched by this prefix. “projects / Acme” passes the caseless
    // test, and the text after its 11 characters, “Acme”, must then equal the project exactly,
    // capitals included.
    const QString prefix = QStringLiteral("Projects / ");
    for (const QString& project : question.projects) {
        QuestionPill pill;
        pill.title = project;
        pill.tooltip = choose(project);
        // The Projects level may carry an existing folder's capitals.
        pill.selected = current.startsWith(prefix, Qt::CaseInsensitive) && current.mid(prefix.size()) == project;
        pill.identifier = project;
        card.pills.push_back(pill);
    }
    // When the files are planned outside these projects, the first pill is turned on, because
    // yes() takes no answer for this question without one. The empty test comes first since
    // front() needs an element.
    if (!card.pills.empty() && std::none_of(card.pills.begin(), card.pills.end(), [](const QuestionPill& p) { return p.selected; }))
        card.pills.front().selected = true;
    card.note = QuestionCard::namesLine(question.itemIDs, files);
    card.no = L::t(QStringLiteral("Ask one by one"), QStringLiteral("اسألني عن كل واحد"));
    card.yes = L::t(QStringLiteral("Put them there"), QStringLiteral("ضعها هناك"));
    card.scene = joinScene(question.itemIDs, files, question.projects.isEmpty() ? QString() : question.projects.first());
}

// Has no pills: Yes and No are the whole answer, and they set the plan's `renames` flag on or off.
void fillNames(QuestionCard& card, const VizeVuzi& plan, const QHash<QUuid, DariVado>& files)
{
    const qsizetype n = plan.newNames.size();
    card.heading = L::t(QStringLiteral("Clear names too?"), QStringLiteral("أسماء واضحة أيضًا؟"));
    card.detail = L::t((n == 1 ? QStringLiteral("One file has") : L::n(n) + QStringLiteral(" files have")) +
                           QStringLiteral(" a name that says nothing. Name ") + (n == 1 ? QStringLiteral("it") : QStringLiteral("them")) +
                           QStringLiteral(" from what's inside?"),
                       (n == 1 ? QStringLiteral("اسم ملف واحد لا يقول شيئًا") : QStringLiteral("أسماء ") + L::files(n, L::Case::genitive) +
                                                                              QStringLiteral(" لا تقول شيئًا")) +
                           QStringLiteral(". أتسمّي") + them(size_t(n)) + QStringLiteral(" مما بداخل") + them(size_t(n)) + QStringLiteral("؟"));
    card.note = L::t(QStringLiteral("You can change any name later in the Names tab."),
                     QStringLiteral("يمكنك تغيير أي اسم لاحقًا في تبويب الأسماء."));
    card.no = L::t(QStringLiteral("Keep old names"), QStringLiteral("أبقِ الأسماء القديمة"));
    card.yes = L::t(QStringLiteral("Use clear names"), QStringLiteral("استخدم أسماء واضحة"));
    card.scene.kind = QuestionScene::Kind::names;
    // Example names, left in place only if none of the renamed files can be found in `files`.
    card.scene.from = QStringLiteral("IMG_4412.png");
    card.scene.to = QStringLiteral("Invoice – Acme, October.png");
    bool any = false;
    for (auto it = plan.newNames.cbegin(); it != plan.newNames.cend(); ++it) {
        const auto found = files.constFind(it.key());
        if (found == files.constEnd())
            continue;
        const DariVado& file = *found;
        // Picks the file whose name sorts first, so the example doesn't hang on the order in which
        // `newNames` is walked. Without the `any` test, a first file such as “report.pdf” would
        // lose to the built-in “IMG_4412.png” and never be shown.
        if (!any || file.name() < card.scene.from) {
            card.scene.from = file.name();
            // Built from the proposed name and the file together, so the scene shows a full file
            // name and not the bare proposal.
            card.scene.to = FileNamer::fileName(it.value(), file);
            any = true;
        }
    }
}

} // namespace

QString QuestionPill::label() const { return note.isEmpty() ? title : title + QStringLiteral("  ") + note; }

// Joins with English words whatever the interface language, so it belongs in the English half of a
// text; the Arabic halves use L's own lists.
QString QuestionCard::list(const QStringList& names)
{
    // Handles none and one apart, because the join below needs at least one name before the “and”.
    if (names.size() <= 1)
        return names.isEmpty() ? QString() : names.first();
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

QString QuestionCard::namesLine(const std::vector<QUuid>& ids, const QHash<QUuid, DariVado>& files)
{
    QStringList names;
    // Only the first two ids are looked at, and one without a file adds no name.
    for (size_t i = 0; i < std::min<size_t>(2, ids.size()); ++i)
        if (const auto file = files.constFind(ids[i]); file != files.constEnd())
            names << L::name(file->name());
    QString line = names.join(L::wideDot());
    // Counted from the ids: five of them give two names and “3 more”, while two or fewer give no
    // tail.
    if (ids.size() > 2)
        line += L::wideDot() + L::andMore(qint64(ids.size() - 2));
    return line;
}

QuestionCard QuestionCard::make(const Step& step, const VizeVuzi& plan, const QHash<QUuid, DariVado>& files,
                                bool foldersCanMerge)
{
    QuestionCard card;
    // The type is settled at compile time, so each filler is built only for its own question. The
    // last branch takes whatever type is left, which means a new kind of step would compile and
    // show the clear-names card until it gets a branch of its own.
    std::visit(
        [&](const auto& question) {
            using T = std::decay_t<decltype(question)>;
            if constexpr (std::is_same_v<T, Merge>)
                fillMerge(card, question, foldersCanMerge);
            else if constexpr (std::is_same_v<T, Join>)
                fillJoin(card, question, files);
            else if constexpr (std::is_same_v<T, Split>)
                fillSplit(card, question);
            else if constexpr (std::is_same_v<T, Family>)
                fillFamily(card, question);
            else if constexpr (std::is_same_v<T, Code>)
                fillCode(card, question, files);
            else if constexpr (std::is_same_v<T, Shared>)
                fillShared(card, question, plan, files);
            else
                fillNames(card, plan, files);
        },
        step);
    return card;
}
