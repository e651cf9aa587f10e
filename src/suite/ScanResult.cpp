/*
 * Gathers the records, plan and groups of copies of a scan into one ScanResult and stores it as
 * JSON for the sibling program. build() joins its inputs by file id, encode() turns the result
 * into bytes, and write() prepares the folder, clears old results and creates the new file. The
 * helpers at the top decide how times, places, names and optional values appear in the JSON.
 */
#include "suite/ScanResult.h"

#include "platform/NewFile.h"
#include "platform/PrivateFolder.h"
#include "platform/Unicode.h"
#include "reading/FileNamer.h"

#include <QHash>
#include <QLoggingCategory>
#include <QUuid>
#include <nlohmann/json.hpp>

namespace {

Q_LOGGING_CATEGORY(lcScanResult, "com.varnok.tresk.scan")

using nlohmann::json;

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The moment is moved to UTC first, so the text ends in "Z": 14:05:09.750 at two hours ahead of
// UTC becomes 12:05:09Z. The fraction is dropped, not rounded.
std::string isoSeconds(const QDateTime& moment)
{
    QDateTime utc = moment.toUTC();
    utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    return utf8(utc.toString(Qt::ISODate));
}

// City and country give "Lyon, France"; with no city, or an empty one, the country stands alone.
std::optional<QString> placeText(const DariVado& file)
{
    if (!file.findings().place)
        return std::nullopt;
    const DariVado::Place& place = *file.findings().place;
    if (place.city && !place.city->isEmpty())
        return *place.city + QStringLiteral(", ") + place.country;
    return place.country;
}

// The proposed name with the file's own extension, unless it is the name the
// file already has (compared as canonically equal text).
std::optional<QString> suggestedName(const VizeVuzi& plan, const DariVado& file)
{
    const auto found = plan.newNames.constFind(file.id);
    if (found == plan.newNames.constEnd())
        return std::nullopt;
    const QString name = FileNamer::fileName(*found, file);
    // Both names are decomposed first, so an "é" stored as one code point equals an "e" with a
    // separate accent. Case still counts: "Report.pdf" is a new name for "report.pdf".
    if (name.normalized(QString::NormalizationForm_D) == file.name().normalized(QString::NormalizationForm_D))
        return std::nullopt;
    return name;
}

json fileJson(const ScanLink::FileResult& file)
{
    // These keys are present for every file. The optional ones below are left out when there is no
    // value, not written as null.
    json object = {
        {"path", utf8(file.path)},
        {"name", utf8(file.name)},
        {"kind", utf8(file.kind)},
        {"kindLabel", utf8(file.kindLabel)},
        {"size", file.size},
        {"text", utf8(file.text)},
        {"textCut", file.textCut},
        {"readPartly", file.readPartly},
        {"cloudOnly", file.cloudOnly},
    };
    if (file.modified)
        object["modified"] = isoSeconds(*file.modified);
    if (file.taken)
        object["taken"] = isoSeconds(*file.taken);
    if (file.place)
        object["place"] = utf8(*file.place);
    if (file.source)
        object["source"] = utf8(*file.source);
    if (file.suggestedName)
        object["suggestedName"] = utf8(*file.suggestedName);
    if (file.suggestedFolder)
        object["suggestedFolder"] = utf8(*file.suggestedFolder);
    if (file.duplicateGroup && file.keepInGroup) {
        object["duplicateGroup"] = *file.duplicateGroup;
        object["keepInGroup"] = *file.keepInGroup;
    }
    return object;
}

json resultJson(const ScanLink::ScanResult& result)
{
    // Made as an array from the start: a plain json value with nothing pushed into it would be
    // written as null instead of [].
    json files = json::array();
    for (const ScanLink::FileResult& file : result.files)
        files.push_back(fileJson(file));
    json duplicates = json::array();
    for (const ScanLink::DuplicateResult& group : result.duplicates) {
        json paths = json::array();
        for (const QString& path : group.paths)
            paths.push_back(utf8(path));
        duplicates.push_back(
            {{"group", group.group}, {"kind", utf8(group.kind)}, {"paths", paths}, {"keep", utf8(group.keep)}});
    }
    json skipped = json::array();
    for (const ScanLink::Skipped& entry : result.skipped)
        skipped.push_back({{"path", utf8(entry.path)}, {"reason", utf8(entry.reason)}});
    return {
        {"app", utf8(result.app)},
        {"format", result.format},
        {"folder", utf8(result.folder)},
        {"finished", isoSeconds(result.finished)},
        {"files", files},
        {"duplicates", duplicates},
        {"skipped", skipped},
        {"pictureReaderDown", result.pictureReaderDown},
    };
}

} // namespace

namespace ScanLink {

// The flag tells only of the cut at the limit, not of trimmed white space. A text of exactly 4000
// characters comes back whole with false; one of 4001 loses its last character and gives true.
std::pair<QString, bool> cutText(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Fewer code units than the limit means fewer characters too: no need to count.
    if (trimmed.size() <= textLimit || Unicode::graphemeCount(trimmed) <= textLimit)
        return {trimmed, false};
    return {Unicode::leftGraphemes(trimmed, textLimit), true};
}

ScanResult build(const std::vector<DariVado>& files, const VizeVuzi& plan, const std::vector<DuplicateGroup>& groups,
    const std::vector<Scanner::Skipped>& skipped, const Request& request, bool pictureReaderDown,
    const QDateTime& finished)
{
    // The first bucket that lists a file decides its folder; later ones do not replace it.
    QHash<QUuid, QString> folderOf;
    for (const Bucket& bucket : plan.buckets)
        for (const QUuid& id : bucket.itemIDs)
            if (!folderOf.contains(id))
                folderOf.insert(id, bucket.displayName());
    // Group numbers are the position plus one, so the first group is 1, and the loop over the
    // groups further down must count the same way for files and groups to match. insert() replaces
    // an earlier entry, so an id listed in two groups keeps the later number.
    QHash<QUuid, std::pair<int, bool>> groupOf;
    for (size_t index = 0; index < groups.size(); ++index)
        for (const QUuid& id : groups[index].itemIDs)
            groupOf.insert(id, {int(index) + 1, id == groups[index].keep});
    // The groups know their files by id only; this gives the paths for them.
    QHash<QUuid, QString> pathOf;
    for (const DariVado& file : files)
        pathOf.insert(file.id, file.url);

    ScanResult result;
    result.folder = request.folder;
    result.finished = finished;
    result.pictureReaderDown = pictureReaderDown;
    result.files.reserve(files.size());
    for (const DariVado& file : files) {
        FileResult one;
        one.path = file.url;
        one.name = file.name();
        one.kind = DariVado::rawValue(file.kind);
        one.kindLabel = DariVado::label(file.kind);
        one.size = file.size;
        one.modified = file.modified;
        one.taken = file.findings().photoDate;
        one.place = placeText(file);
        if (file.findings().source)
            one.source = *file.findings().source;
        std::tie(one.text, one.textCut) = cutText(file.findings().text.toString());
        one.suggestedName = suggestedName(plan, file);
        if (folderOf.contains(file.id))
            one.suggestedFolder = folderOf.value(file.id);
        if (groupOf.contains(file.id)) {
            one.duplicateGroup = groupOf.value(file.id).first;
            one.keepInGroup = groupOf.value(file.id).second;
        }
        one.readPartly = file.readPartly;
        one.cloudOnly = file.isCloudOnly;
        result.files.push_back(std::move(one));
    }
    for (size_t index = 0; index < groups.size(); ++index) {
        DuplicateResult group;
        group.group = int(index) + 1;
        group.kind = groups[index].kind == DuplicateGroup::Kind::exact ? QStringLiteral("exact")
                                                                       : QStringLiteral("lookAlike");
        // Ids without a record among the files are passed over, so a group may list fewer paths
        // than it has ids.
        for (const QUuid& id : groups[index].itemIDs)
            if (pathOf.contains(id))
                group.paths << pathOf.value(id);
        group.keep = pathOf.value(groups[index].keep);
        result.duplicates.push_back(std::move(group));
    }
    // With subfolders asked for, the files directly inside them were listed too, so folders are
    // not reported as skipped. Other reasons stay.
    for (const Scanner::Skipped& entry : skipped)
        if (!(request.subfolders && entry.reason == Scanner::Skip::folder))
            result.skipped.push_back({entry.url, Scanner::rawValue(entry.reason)});
    return result;
}

QByteArray encode(const ScanResult& result)
{
    // Keys sort by themselves (the object is an ordered map); a slash can only
    // stand inside a string, so escaping every one of them is safe.
    const std::string text = resultJson(result).dump(-1, ' ', false, json::error_handler_t::replace);
    return QByteArray::fromStdString(text).replace("/", "\\/");
}

QString resultsFolder()
{
    // Without a private base the path is empty, which write() answers with a failure.
    const std::optional<QString> base = PrivateFolder::base();
    return base ? *base + QStringLiteral("/Varnok Dossa Scans") : QString();
}

Written write(const ScanResult& result, const QString& folder, const QDateTime& now)
{
    if (folder.isEmpty() || !PrivateFolder::ensure(folder)) {
        qCWarning(lcScanResult) << "the results folder is missing, not private or not ours:" << folder;
        return {{}, Outcome::failed(QStringLiteral("the results folder cannot be made private"))};
    }
    // Old results go before the new one is written. With keepSeconds at 3600, a scan written at
    // 15:00 clears what is older than 14:00.
    PrivateFolder::removeOlderThan(folder, now.addSecs(-keepSeconds));
    const QByteArray bytes = encode(result);
    // The random id gives each result a name of its own, so one scan does not write over the file
    // of another that may still wait to be read.
    const QString path = folder + QStringLiteral("/scan-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
    NewFile file(path);
    // Closing is checked as well, since an error can show up only when the last bytes are flushed.
    // The steps stop at the first failure.
    if (!file.isOpen() || !file.write(bytes) || !file.close()) {
        // Taken before the removal, so that the message tells why the writing failed.
        const QString why = file.error();
        file.remove();
        qCWarning(lcScanResult) << "the result file could not be written:" << why;
        return {{}, Outcome::failed(why)};
    }
    return {path, Outcome::done()};
}

} // namespace ScanLink
