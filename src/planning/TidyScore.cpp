/*
 * Starts from 100 points and takes off a cost for every kind of disorder it finds in a folder.
 * assess() runs a fixed series of checks over the items, the plan and the counts it is handed; a
 * check that passes its threshold appends a finding with its own capped cost and the action its
 * button leads to. At the end the costs are summed, the findings are put in order of cost and the
 * score is clamped at 0. words() turns such a score into a short verdict. Nothing is kept between
 * calls, and the present time comes in as an argument.
 */
#include "planning/TidyScore.h"

#include "core/L.h"
#include "planning/Reasons.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace TidyScore {

namespace {

constexpr qint64 oldAfterSeconds = 7776000; // 90 days
constexpr int mostReviewed = 40;

// For the kinds that work on the whole folder: the id list stays empty, since ids belong to
// `review` alone.
Action plain(Action::Kind kind) { return {kind, {}}; }

// A finding's title: the count and what it counts, in the interface language.
QString counted(qint64 n, const QString& one, const QString& many, const char* arOne, const char* arTwo, const char* arFew,
    const char* arMany)
{
    // `one` already holds its number ("1 loose file"), while `many` gets the count put before it:
    // 7 gives "7 loose files". The callers here pass 1 or more.
    if (!L::isArabic())
        return n == 1 ? one : QString::number(n) + QLatin1Char(' ') + many;
    // Arabic needs four forms, for one, two, few and many, so the choice is left to L::count. The
    // phrases arrive as plain char pointers and have to be read as UTF-8.
    return L::count(n, {}, {}, QString::fromUtf8(arOne), QString::fromUtf8(arTwo), QString::fromUtf8(arFew),
        QString::fromUtf8(arMany));
}

// Loose files cost two and a half points each up to the cap, so that a
// folder whose files all sit loose is never "Beautifully organised" once it
// holds more than a handful: at a point for every eight files it took 233
// loose files to reach the cap, and a folder of 25 loose files scored 96.
int looseCost(qint64 n) { return int(std::min<qint64>(qint64(std::ceil(double(n) * 2.5)), 30)); }

} // namespace

// Each check stands alone and adds nothing below its threshold, so a folder with no trouble
// returns 100 and an empty list. The caps are 30 for loose files, 20 for names, 15 for copies, 10
// for screenshots, 8 for each of up to three projects, 10 for old files and 10 for messy folders.
// Together they can reach 119, which is why the score is clamped. A new check must be added before
// the costs are summed.
Assessment assess(const QString& folderName, const std::vector<DariVado>& items, const VizeVuzi& plan,
                  int duplicateExtras, int messyInside, int unsure,
                  const std::map<QString, QString>& projectFolders, const QDateTime& now,
                  const Reasons::Sources& sources)
{
    std::vector<Finding> findings;
    const qint64 n = qint64(items.size());

    // One file costs 3 (2.5 rounded up), five cost 13, and twelve reach the cap of 30.
    if (n >= 1)
        findings.push_back({counted(n, QStringLiteral("1 loose file"), QStringLiteral("loose files"), "ملف واحد متناثر",
                                "ملفان متناثران", "ملفات متناثرة", "ملفًا متناثرًا"),
                            L::t(QStringLiteral("Everything sits at the top of ") + L::name(folderName) + QStringLiteral(", with nothing grouped."),
                                 QStringLiteral("كل شيء في أعلى ") + L::name(folderName) + QStringLiteral("، دون أي تجميع.")),
                            looseCost(n), plain(Action::Kind::sort),
                            L::t(QStringLiteral("Zuro them"), QStringLiteral("رتّبها"))});

    // The cost follows the share of unclear names, not their number: 1 of 4 files gives 7.5,
    // rounded up to 8, and from two thirds of the files on it stays at 20. Taking at least 1 for n
    // keeps the division valid when the plan holds names but the item list is empty.
    const qint64 k = plan.newNames.size();
    if (k >= 1)
        findings.push_back({counted(k, QStringLiteral("1 name that says nothing"), QStringLiteral("names that say nothing"),
                                "اسم واحد لا يقول شيئًا", "اسمان لا يقولان شيئًا", "أسماء لا تقول شيئًا", "اسمًا لا يقول شيئًا"),
                            L::t(QStringLiteral("Names like IMG_0239 or long codes are hard to find later."),
                                 QStringLiteral("أسماء مثل IMG_0239 أو الرموز الطويلة يصعب العثور عليها لاحقًا.")),
                            int(std::min(std::ceil(double(k) / double(std::max<qint64>(n, 1)) * 30.0), 20.0)),
                            plain(Action::Kind::names), L::t(QStringLiteral("See clear names"), QStringLiteral("اعرض الأسماء الواضحة"))});

    // One and a half points a copy, rounded up: 1 copy costs 2, 3 cost 5, and 10 reach the cap of
    // 15.
    if (duplicateExtras >= 1)
        findings.push_back({counted(duplicateExtras, QStringLiteral("1 copy of a file you already have"),
                                    QStringLiteral("copies of files you already have"), "نسخة واحدة من ملف لديك أصلًا",
                                    "نسختان من ملفات لديك أصلًا", "نسخ من ملفات لديك أصلًا", "نسخة من ملفات لديك أصلًا"),
                            L::t(QStringLiteral("The same file twice takes space and causes doubt about which is right."),
                                 QStringLiteral("الملف نفسه مرتين يشغل مساحة ويثير الشك في أيهما الصحيح.")),
                            int(std::min(std::ceil(duplicateExtras * 1.5), 15.0)), plain(Action::Kind::duplicates),
                            L::t(QStringLiteral("Review copies"), QStringLiteral("راجع النسخ"))});

    const qint64 s = std::count_if(items.begin(), items.end(),
                                   [](const DariVado& item) { return item.kind == DariVado::Kind::screenshot; });
    // Fewer than three screenshots are not worth a finding, so the Arabic forms for one and two
    // can stay empty. Whole division makes it one point for every three: 3 cost 1, 11 cost 3, 30
    // or more cost 10. These files were also counted as loose files above.
    if (s >= 3)
        findings.push_back({L::t(QString::number(s) + QStringLiteral(" screenshots left lying around"),
                                L::count(s, {}, {}, {}, {}, QStringLiteral("لقطات شاشة متروكة هنا وهناك"),
                                    QStringLiteral("لقطة شاشة متروكة هنا وهناك"))),
                            L::t(QStringLiteral("Screenshots pile up fastest; grouped by what they show, they're easy to find."),
                                 QStringLiteral("لقطات الشاشة تتراكم أسرع من غيرها؛ وإذا جُمعت حسب ما تعرضه سهل العثور عليها.")),
                            int(std::min<qint64>(s / 3, 10)), plain(Action::Kind::sort),
                            L::t(QStringLiteral("Group them"), QStringLiteral("جمّعها"))});

    // Files of a known project that sit away from the folder the project already has.
    if (!projectFolders.empty()) {
        // Ids of the stray files under their project's name, the same key projectFolders uses, so
        // the two maps can be matched below.
        std::map<QString, std::vector<QUuid>> strays;
        for (const DariVado& item : items) {
            const std::vector<KnownProjects::Match> found = Reasons::matches(item, sources);
            // Just the first match is looked at, so a file is a stray of one project at most. If
            // that project has no folder yet there is nowhere to point to, and the file is passed
            // over.
            if (!found.empty() && projectFolders.count(found.front().project.name))
                strays[found.front().project.name].push_back(item.id);
        }
        // At most three projects get a finding, so that they can't crowd out the rest. They are
        // the first three by name that have strays, not the three with the most files.
        int made = 0;
        for (const auto& [project, folder] : projectFolders) { // std::map: ascending by name
            const auto it = strays.find(project);
            if (it == strays.end() || made == 3)
                continue;
            ++made;
            const qint64 c = qint64(it->second.size());
            // The name of the directory that holds the project's folder: "/home/x/Work/Alpha"
            // gives "Work". It is empty for a folder directly under the root.
            const QString parent = L::name(QFileInfo(QFileInfo(folder).absolutePath()).fileName());
            const QString name = L::name(project);
            // Three points for the project itself and one more for every five files, up to five
            // more: 4 files cost 3, 12 cost 5, 25 or more cost 8.
            findings.push_back({L::t(QString::number(c) + QLatin1Char(' ') + name + (c == 1 ? QStringLiteral(" file") : QStringLiteral(" files"))
                                        + QStringLiteral(" away from ") + name + QStringLiteral("'s folder"),
                                    L::files(c) + QStringLiteral(" من ") + name + QStringLiteral(" بعيدًا عن مجلده")),
                                L::t(name + QStringLiteral(" already has a folder in ") + parent
                                        + QStringLiteral(". Keeping a project in one place means nothing goes missing."),
                                    name + QStringLiteral(" له مجلد في ") + parent
                                        + QStringLiteral(" أصلًا. إبقاء المشروع في مكان واحد يعني ألا يضيع منه شيء.")),
                                int(std::min<qint64>(c / 5, 5) + 3), Action::review(it->second),
                                L::t(QStringLiteral("Check them"), QStringLiteral("راجعها"))});
        }
    }

    std::vector<QUuid> old;
    const QDateTime limit = now.addSecs(-oldAfterSeconds);
    for (const DariVado& item : items)
        if (item.modified.value_or(now) < limit)
            old.push_back(item.id);
    // Counted before the list is cut, so the title and the cost speak of all old files.
    const qint64 o = qint64(old.size());
    // Two points plus one for every ten files, up to eight more: 5 files cost 2, 37 cost 5, 80 or
    // more cost 10.
    if (o >= 5) {
        // The button opens a list of at most 40 files, however many the title mentions.
        old.resize(std::min<size_t>(old.size(), mostReviewed));
        findings.push_back({L::t(QString::number(o) + QStringLiteral(" files untouched for over three months"),
                                L::count(o, {}, {}, {}, {}, QStringLiteral("ملفات لم تُمسّ منذ أكثر من ثلاثة أشهر"),
                                    QStringLiteral("ملفًا لم يُمسّ منذ أكثر من ثلاثة أشهر"))),
                            L::t(QStringLiteral("Old downloads are often finished with. Check them and keep only what you need."),
                                 QStringLiteral("التنزيلات القديمة غالبًا انتهى أمرها. راجعها واحتفظ بما تحتاجه فقط.")),
                            int(std::min<qint64>(o / 10, 8) + 2), Action::review(old),
                            L::t(QStringLiteral("Check the oldest"), QStringLiteral("راجع الأقدم"))});
    }

    // Two points a folder, so five folders reach the cap of 10.
    if (messyInside >= 1)
        findings.push_back({counted(messyInside, QStringLiteral("1 messy folder inside"), QStringLiteral("messy folders inside"),
                                "مجلد فوضوي واحد في داخله", "مجلدان فوضويان في داخله", "مجلدات فوضوية في داخله",
                                "مجلدًا فوضويًا في داخله"),
                            L::t(QStringLiteral("Folders within this one that are full of loose files too."),
                                 QStringLiteral("مجلدات داخل هذا المجلد مليئة أيضًا بملفات متناثرة.")),
                            std::min(2 * messyInside, 10), plain(Action::Kind::inside),
                            L::t(QStringLiteral("See them"), QStringLiteral("اعرضها"))});

    // Costs nothing: files waiting for a decision are shown but don't lower the score, and the
    // sort below puts them last.
    if (unsure >= 1)
        findings.push_back({counted(unsure, QStringLiteral("1 file that needs your say"), QStringLiteral("files that need your say"),
                                "ملف واحد ينتظر رأيك", "ملفان ينتظران رأيك", "ملفات تنتظر رأيك", "ملفًا ينتظر رأيك"),
                            L::t(QStringLiteral("Ones that could fairly go in more than one place, or that nothing points anywhere."),
                                 QStringLiteral("ملفات قد تناسب أكثر من مكان، أو لا يشير شيء فيها إلى مكان.")),
                            0, plain(Action::Kind::unsure), L::t(QStringLiteral("Check and decide"), QStringLiteral("راجع وقرّر"))});

    // Twelve loose files, three of them screenshots, and one extra copy cost 30 + 1 + 2 = 33,
    // which leaves a score of 67.
    qint64 spent = 0;
    for (const Finding& finding : findings)
        spent += finding.cost;
    // Stable, so findings of equal cost stay in the order of the checks above.
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) { return a.cost > b.cost; });
    return {int(std::max<qint64>(100 - spent, 0)), findings};
}

// The limits are lower bounds tested from the top down, so their order matters. With loose files
// as the sole finding, 6 files score 85 and get the best verdict, 7 score 82 and get the second,
// and even hundreds stay at 70.
QString words(int score)
{
    if (score >= 85)
        return L::t(QStringLiteral("Beautifully organised"), QStringLiteral("مرتب بشكل رائع"));
    if (score >= 70)
        return L::t(QStringLiteral("In good shape"), QStringLiteral("في حالة جيدة"));
    if (score >= 50)
        return L::t(QStringLiteral("Getting messy"), QStringLiteral("بدأت الفوضى"));
    if (score >= 30)
        return L::t(QStringLiteral("Messy"), QStringLiteral("فوضوي"));
    return L::t(QStringLiteral("Needs a good tidy"), QStringLiteral("يحتاج ترتيبًا جيدًا"));
}

} // namespace TidyScore
