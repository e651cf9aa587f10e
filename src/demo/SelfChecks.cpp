/*
 * Reads real files from the command line and prints what the analysis makes of them. run() picks
 * one check: read() reports on a single file through readReport(), which finds the file in its
 * folder's listing and analyses it, while faces() groups the faces in a folder's pictures, names
 * groups on request and saves crops. Both work with the same Remembered store, built in run() on
 * the standard defaults; read() only looks at it, and faces() adds names to it. Reports go to
 * standard output, complaints and usage to standard error.
 */
#include "demo/SelfChecks.h"

#include "demo/DemoScript.h"
#include "planning/KnownProjects.h"
#include "planning/ProjectLooks.h"
#include "planning/Remembered.h"
#include "planning/Scanner.h"
#include "platform/FileSystem.h"
#include "platform/RegularFile.h"
#include "platform/Unicode.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "reading/AnalysisCache.h"
#include "reading/Analyzer.h"
#include "reading/FileNamer.h"
#include "reading/People.h"

#include <QDir>
#include <QHash>
#include <cstdio>
#include <cstring>

namespace {

// The date as the self-checks print it: "2025-10-02 14:03:00 +0000".
QString plainDate(const QDateTime& date)
{
    // The offset is fixed text, which holds only because the date is turned into UTC first: 16:03
    // at +02:00 prints as 14:03:00 +0000.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

// ["a", "b"], each element quoted.
QString list(const QStringList& items)
{
    QStringList quoted;
    // The item is a copy because replace() changes it in place. Backslashes must be doubled before
    // quotes are escaped, or the backslash added for a quote would be doubled too: a"b becomes
    // "a\"b".
    for (QString item : items)
        quoted << QLatin1Char('"') + item.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\"")) + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Scans the whole parent folder and picks the entry with the same file name, so a file gets the
// same treatment as in a folder scan, and one the scan leaves out gives nothing.
std::optional<DariVado> listed(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QString name = QFileInfo(path).fileName();
    for (const DariVado& item : Scanner::scan(folder).items)
        if (item.name() == name)
            return item;
    return std::nullopt;
}

QString groupText(const DariVado& file)
{
    if (!file.findings().screenshotGroup)
        return QStringLiteral("nil");
    return QStringLiteral("Optional(DariVado.ScreenshotGroup.") + DariVado::rawValue(*file.findings().screenshotGroup) + QLatin1Char(')');
}

// One naming argument "n=name": the group number and the name, when both are there.
std::optional<std::pair<int, QString>> naming(const QString& argument)
{
    const qsizetype at = argument.indexOf(QLatin1Char('='));
    // Refuses a missing "=" (-1), an empty number (0) and an empty name. Only the first "="
    // splits, so "2=a=b" gives 2 and "a=b". Whether the number fits a group is left to faces().
    if (at <= 0 || at == argument.size() - 1)
        return std::nullopt;
    bool isNumber = false;
    const int number = argument.left(at).toInt(&isNumber, 10);
    if (!isNumber)
        return std::nullopt;
    return std::pair {number, argument.mid(at + 1)};
}

// A path given on the command line, relative to the folder the program was started in.
QString absolute(const QString& path)
{
    // The path is joined but not tidied: "pics/a.png" started from /tmp becomes "/tmp/pics/a.png",
    // and any ".." stays in it.
    return path.startsWith(QLatin1Char('/')) ? path : QDir::currentPath() + QLatin1Char('/') + path;
}

void printError(const QString& sentence)
{
    const QByteArray bytes = sentence.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace

namespace SelfChecks {

QStringList readReport(const QString& path, const Remembered& remembered)
{
    const auto item = listed(path);
    if (!item)
        return {};
    // Analysed afresh each time; the support folder's cache plays no part in this report.
    const DariVado file = Analyzer::analyse(*item);

    // Fetched once, so projects, people and looks are all judged by the same remembered clues.
    const KnownProjects::Clues known = remembered.clues();
    QStringList projects;
    for (const KnownProjects::Match& match : KnownProjects::matches(file, known))
        projects << match.project.name + QLatin1Char(' ') + QString::number(match.score);
    const QString dash = QStringLiteral("-");
    const QString dot = QStringLiteral(" · ");
    // Absent values still print a placeholder ("nil", "nobody's" or "-"), so the layout stays the
    // same for every file. The text is cut after 1500 graphemes, not code units, so no visible
    // character is split.
    return {
        QStringLiteral("kind: ") + DariVado::rawValue(file.kind) + QStringLiteral(" group: ") + groupText(file)
            + QStringLiteral(" labels: ") + list(file.findings().labels),
        QStringLiteral("projects: ") + list(projects),
        QStringLiteral("faces: ") + QString::number(file.findings().faces.size()) + QLatin1Char(' ') + list(People::names(file, known.people)) + dot
            + QStringLiteral("looks like: ") + Looks::whose(file, known.looks).value_or(QStringLiteral("nobody's")) + dot
            + QStringLiteral("from: ") + file.findings().source.value_or(dash) + dot + QStringLiteral("taken: ")
            + (file.findings().photoDate ? plainDate(*file.findings().photoDate) : dash) + dot + QStringLiteral("name: ")
            + FileNamer::suggestion(file).value_or(dash),
        QStringLiteral("text: ") + Unicode::leftGraphemes(file.findings().text.toString(), 1500),
    };
}

int read(const QString& path, const Remembered& remembered)
{
    // Opening the file first separates the two failures: one that cannot be opened is reported
    // with its error, so an empty report below can only mean the listing left it out.
    const RegularFile file(path);
    if (!file.isOpen()) {
        printError(L::t(QStringLiteral("Cannot read “%1”: %2."), QStringLiteral("تعذّرت قراءة «%1»: %2.")).arg(path, file.error()));
        return 1;
    }
    const QStringList lines = readReport(path, remembered);
    if (lines.isEmpty()) {
        printError(L::t(QStringLiteral("“%1” is not read: the folder listing leaves it alone (hidden, or a kind it skips)."),
                        QStringLiteral("لم تُقرأ «%1»: قائمة المجلد تتركه جانبًا (مخفي، أو من نوع تتخطاه)."))
                       .arg(path));
        return 1;
    }
    for (const QString& line : lines)
        DemoScript::print(line);
    std::fflush(stdout);
    return 0;
}

int run(const QStringList& args, const SupportFolder& support)
{
    const auto valuesAfter = [&args](const char* name, int count) -> std::optional<QStringList> {
        // Takes the values after the first match and gives nothing when there are too few. In a
        // list of three with the switch at 1, one value fits (1 + 1 < 3) but two do not. The
        // values themselves are not looked at.
        const qsizetype at = args.indexOf(QLatin1String(name));
        if (at < 0 || at + count >= args.size())
            return std::nullopt;
        return args.mid(at + 1, count);
    };
    // The checks look at the person's real data: what they named and taught stays theirs.
    Remembered remembered(Defaults::standard());
    // --read wins when both switches are complete. A switch short of values is passed over and
    // ends at the usage text with code 2.
    if (const auto file = valuesAfter("--read", 1))
        return read(absolute(file->first()), remembered);
    if (const auto folders = valuesAfter("--faces", 2)) {
        // Everything after --name to the end of the line counts as naming arguments; faces() skips
        // those that are not number=name.
        const qsizetype at = args.indexOf(QStringLiteral("--name"));
        faces(absolute(folders->at(0)), absolute(folders->at(1)), at < 0 ? QStringList() : args.mid(at + 1), remembered, support);
        return 0;
    }
    printError(L::t(QStringLiteral("Usage: varnok-dossa --read FILE | --faces FOLDER OUTPUT [--name N=NAME…] | --undo-last"),
                    QStringLiteral("الاستعمال: varnok-dossa --read FILE | --faces FOLDER OUTPUT [--name N=NAME…] | --undo-last")));
    return 2;
}

void faces(const QString& folder, const QString& output, const QStringList& namingArguments, Remembered& remembered,
           const SupportFolder& support)
{
    DemoScript::useLineBufferedOutput();
    QDir().mkpath(output);
    const AnalysisCache readings(support);
    std::vector<DariVado> pictures;
    for (const DariVado& item : Scanner::scan(folder).items) {
        if (!DariVado::isPicture(item.kind))
            continue;
        pictures.push_back(readings.recall(item).value_or(Analyzer::analyse(item)));
    }
    // Holds pointers into pictures, so it is filled only once that vector is complete; a later
    // push_back could move the elements and leave them dangling.
    QHash<QUuid, const DariVado*> byID;
    for (const DariVado& picture : pictures)
        byID.insert(picture.id, &picture);
    const std::vector<People::Group> groups = People::groups(pictures, remembered.people.all());

    for (const QString& argument : namingArguments) {
        const auto pair = naming(argument);
        // Group numbers count from 1, as the GROUP lines print them. With four groups, "0=x" and
        // "5=x" are skipped without a word.
        if (!pair || pair->first < 1 || pair->first > int(groups.size()))
            continue;
        std::vector<DariVado::Face> faces;
        for (const auto& member : groups[size_t(pair->first - 1)].members)
            faces.push_back(member.face);
        // The name goes to the remembered people with every face of the group. The groups were
        // built before this, so the GROUP lines below still show the names known earlier.
        remembered.people.name(faces, pair->second);
        DemoScript::print(QStringLiteral("named group %1 %2").arg(pair->first).arg(pair->second));
    }

    for (size_t g = 0; g < groups.size(); ++g) {
        const People::Group& group = groups[g];
        const int number = int(g + 1);
        QStringList names;
        for (const QUuid& id : group.photoIDs())
            if (const DariVado* file = byID.value(id))
                names << file->name();
        // The count covers all photos found, the list only the first four: six photos print "6
        // photos" and four names.
        DemoScript::print(QStringLiteral("GROUP %1: %2 · %3 photo%4: %5")
                              .arg(number)
                              .arg(group.name.value_or(QStringLiteral("no name")))
                              .arg(names.size())
                              .arg(names.size() == 1 ? QString() : QStringLiteral("s"))
                              .arg(names.mid(0, 4).join(QStringLiteral(", "))));
        // Looks at the first three members only. A skipped member keeps its number, so a group 2
        // whose second face has no usable box leaves face-2-1.png and face-2-3.png.
        for (size_t m = 0; m < group.members.size() && m < 3; ++m) {
            const auto& member = group.members[m];
            const DariVado* file = byID.value(member.item);
            if (!file || member.face.box.size() != 4)
                continue;
            const auto thumbnail = Analyzer::thumbnail(file->url, 1400);
            const auto crop = thumbnail ? People::crop(*thumbnail, member.face.box, 0.45) : std::nullopt;
            if (crop)
                crop->save(output + QStringLiteral("/face-%1-%2.png").arg(number).arg(m + 1), "PNG");
        }
    }
}

} // namespace SelfChecks
