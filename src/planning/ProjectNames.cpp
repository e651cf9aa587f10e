/*
 * Finds projects by the words that several files share in their names or title lines. words() cuts
 * a text into lower-case candidates, leaves out plain words and adds numbered names, and
 * projects() groups the files by those words. It then walks the groups from the largest down and
 * gives each file to at most one project. isProjectWord() judges whether a word is distinctive
 * enough, with the help of a dictionary of everyday words, and displayName() restores its
 * spelling. The dictionary is loaded on first use and shared behind a mutex.
 */
#include "planning/ProjectNames.h"

#include "core/Digits.h"
#include "reading/FileNamer.h"
#include "platform/Unicode.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// Most names are plain Latin text, where one UTF-16 unit is one character;
// only other text needs the grapheme breaker.
bool isSimple(const QString& text)
{
    // Unicode's main block of combining marks starts at U+0300 and surrogates lie far above it, so
    // text below this limit contains neither.
    for (const QChar c : text)
        if (c.unicode() >= 0x0300)
            return false;
    return true;
}

int length(const QString& text) { return isSimple(text) ? int(text.size()) : Unicode::graphemeCount(text); }

QStringList characters(const QString& text)
{
    if (!isSimple(text)) 
        return Unicode::graphemes(text);
    QStringList out;
    out.reserve(text.size());
    for (const QChar c : text)
        out << QString(c);
    return out;
}

// Digits, punctuation and letters of scripts without case, such as Arabic, come out of both
// conversions unchanged and count as uncased.
bool isCased(const QString& character)
{
    return character.toLower() != character || character.toUpper() != character;
}

bool isLower(const QString& character)
{
    // A single code point is judged by its Unicode category. A character of several code points,
    // such as a letter with a combining accent, has no single category and is compared with its
    // own lower-case form instead. An empty string is not lower case.
    const QList<uint> scalars = character.toUcs4();
    if (scalars.size() == 1 && QChar::isLower(char32_t(scalars.front())))
        return true;
    return character.toLower() == character && isCased(character);
}

bool isUpper(const QString& character)
{
    const QList<uint> scalars = character.toUcs4();
    if (scalars.size() == 1 && QChar::isUpper(char32_t(scalars.front())))
        return true;
    return character.toUpper() == character && isCased(character);
}

// Only the first code point is looked at, so a letter followed by combining marks still counts as
// a letter.
bool isLetter(const QString& character) { return QChar::isLetter(Unicode::firstCodePoint(character)); }

// "HotelBooking" -> "Hotel Booking": a space wherever a lower-case character meets an upper-case one.
bool isAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Must see the original case, so words() calls it before lowering the text. "HotelBooking" becomes
// "Hotel Booking", while "PDFReport" stays whole because no lower-case letter comes before a
// capital.
QString splitJoined(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    bool previousLower = false;
    // Plain ASCII, most names: one unit is one character, and its case is its range.
    if (isAscii(text)) {
        for (const QChar c : text) {
            const bool upper = c >= u'A' && c <= u'Z';
            if (previousLower && upper)
                out += QLatin1Char(' ');
            out += c;
            previousLower = c >= u'a' && c <= u'z';
        }
        return out;
    }
    for (const QString& character : characters(text)) {
        if (previousLower && isUpper(character))
            out += QLatin1Char(' ');
        out += character;
        previousLower = isLower(character);
    }
    return out;
}

bool onlyHexLetters(const QString& piece)
{
    return std::all_of(piece.begin(), piece.end(), [](QChar c) { return c >= u'a' && c <= u'f'; });
}

// Expects lowered text, since the Latin range holds small letters only. The Unicode option lets
// the digit class match Arabic digits as well. "villa12" and "villa-12" both give "villa" and
// "12", while "villa 2024" gives nothing because of its fourth digit.
const QRegularExpression& numberedWord()
{
    // At least three Latin or Arabic letters, an optional separator and up to three
    // digits that neither run on nor continue as a date or version ("2.1", "05-12").
    static const QRegularExpression pattern(
        QStringLiteral("((?:[a-z]|(?=\\p{Arabic})\\p{L}){3,})[ _-]?(\\d{1,3})(?!\\d)(?![-_.]\\d)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

// The path, the cache and the retired sets are shared by all threads; everydayMutex guards them.
QString everydayPath = QStringLiteral("/usr/share/dict/words");
std::mutex everydayMutex;
std::shared_ptr<const QSet<QString>> everydayCache;
// Sets handed out before a path change stay alive: callers hold references to them.
std::vector<std::shared_ptr<const QSet<QString>>> retired;

} // namespace

namespace Planner {

// Words that say nothing about a project. Lookups use lowered text, so entries have to be written
// in lower case. The set is built once, on the first call.
const QSet<QString>& plainWords()
{
    static const QSet<QString> words = [] {
        const char* const list[] = {
            "the", "and", "for", "with", "from", "copy", "final", "draft", "new", "old", "untitled", "document",
            "image", "img", "photo", "screenshot", "scan", "file", "files", "version", "notes", "note", "report",
            "invoice", "receipt", "page", "pages", "export", "edited", "small", "large", "full", "back", "front",
            "main", "test", "temp", "download", "downloads", "desktop", "pdf", "doc", "docx", "xlsx", "png", "jpg",
            "jpeg", "heic", "mov", "mp4", "zip", "dmg", "pkg", "january", "february", "march", "april", "may",
            "june", "july", "august", "september", "october", "november", "december", "jan", "feb", "mar", "apr",
            "jun", "jul", "aug", "sep", "sept", "oct", "nov", "dec", "dsc", "dcim", "list", "shopping", "meeting",
            "agenda", "minutes", "budget", "plan", "deck", "slides", "logo", "proposal", "roadmap", "brief",
            "pitch", "summary", "data", "sheet", "setup", "install", "installer", "mac", "macos", "app", "update",
            "beta", "release", "client", "scene", "shot", "shots", "take", "retake", "dolly", "crane", "handheld",
            "focus", "change", "zoom", "pan", "tilt", "kling", "veo", "sora", "runway", "midjourney", "dalle",
            "higgsfield", "quality", "compatible", "web", "rebuilt", "simple", "real", "screens", "screen",
            "review", "section", "film", "video", "videos", "images", "picture", "pictures", "clip", "clips",
            "render", "continue", "exact", "same", "morning", "evening", "dawn", "night", "recipe", "card",
            "duplicate", "aspect",
            // Linux packages name their format, system and machine as Mac
            // installers do: a folder of downloads shares them without being a project.
            "deb", "rpm", "appimage", "snap", "flatpak", "linux", "amd", "arm", "armhf", "x86", "i386", "i686",
            "noarch", "all"};
        QSet<QString> set;
        for (const char* word : list)
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

QSet<QString> readWordList(const QString& path)
{
    QSet<QString> words;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return words;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QStringView line : QStringView(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString word = line.toString();
        // Entries that start with a capital, as proper names do in such lists, are left out, so
        // those names can still become projects. Looking at the first four units avoids breaking
        // the whole line into characters. An unreadable file gives an empty set.
        if (isLower(Unicode::graphemes(word.left(4)).value(0)))
            words.insert(word.toLower());
    }
    return words;
}

void setEverydayWordsPath(const QString& path)
{
    std::lock_guard lock(everydayMutex);
    everydayPath = path;
    // Moved aside instead of freed, because everydayWords() returns a plain reference that a
    // caller may still be using. The next call reads the new path.
    if (everydayCache)
        retired.push_back(std::move(everydayCache));
    everydayCache.reset();
}

const QSet<QString>& everydayWords()
{
    std::lock_guard lock(everydayMutex);
    if (!everydayCache)
        everydayCache = std::make_shared<const QSet<QString>>(readWordList(everydayPath));
    return *everydayCache;
}

// Collects single words first, then numbered names. "HotelBooking_final" yields "hotel" and
// "booking"; "final" is a plain word and is dropped. The result can hold duplicates, which
// projects() filters for each file.
QStringList words(const QString& text)
{
    if (text.isEmpty())
        return {};
    const QString lowered = splitJoined(text).toLower();

    QStringList kept;
    QString piece;
    const auto close = [&] {
        if (!piece.isEmpty() && length(piece) >= 3 && !plainWords().contains(piece))
            kept << piece;
        piece.clear();
    };
    if (isAscii(lowered)) {
        for (const QChar c : lowered) {
            if (c.isLetter())
                piece += c;
            else
                close();
        }
    } else {
        for (const QString& character : characters(lowered)) {
            if (isLetter(character))
                piece += character;
            else
                close();
        }
    }
    // Closes the word that runs up to the end of the text, which no separator has ended.
    close();

    // Eight hex characters in a row suggest a generated id, whose letter runs would pass for
    // words. In "acme-1a2bcafe" the piece "bcafe" is removed, while "acme" stays because of its
    // "m".
    static const QRegularExpression hashLike(QStringLiteral("[0-9a-f]{8}"));
    if (hashLike.match(lowered).hasMatch())
        kept.removeIf(onlyHexLetters);

    auto matches = numberedWord().globalMatch(lowered);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedStart(1) < 0 || match.capturedStart(2) < 0)
            continue;
        const QString head = match.captured(1);
        const QString digits = match.captured(2);
        if (plainWords().contains(head) || FileNamer::isVague(head + digits))
            continue;
        bool ok = false;
        const int number = Digits::western(digits).toInt(&ok);
        const int value = ok ? number : 0;
        // The number is rewritten from its value, so leading zeros vanish: "villa-07" and "villa
        // 7" both give "villa 7" and fall into one group, as long as isVague() lets them through.
        // Arabic digits stay Arabic.
        kept << head + QLatin1Char(' ') + (Digits::isArabic(digits) ? Digits::arabic(value) : QString::number(value));
    }
    return kept;
}

bool isEveryday(const QString& word)
{
    const QSet<QString>& everyday = everydayWords();
    if (everyday.contains(word))
        return true;
    const QStringList letters = characters(word);
    const int count = int(letters.size());
    if (count < 7)
        return false;
    // Looks for an everyday word at the end of a compound, with at least five characters and 60
    // percent of the whole. In a ten-letter word a tail of six is enough (0.6) but one of five is
    // not (0.5), so "subproject" is everyday if "project" is listed. The front part is not looked
    // up.
    for (int cut = 2; cut < count - 4; ++cut) {
        const int rest = count - cut;
        if (rest >= 5 && double(rest) / double(count) >= 0.6 && everyday.contains(letters.mid(cut).join(QString())))
            return true;
    }
    return false;
}

bool isProjectWord(const QString& word, const std::vector<const DariVado*>& files)
{
    const auto differentKinds = [&] {
        for (const DariVado* file : files)
            if (file->kind != files.front()->kind)
                return true;
        return false;
    };
    const int size = length(word);
    const QString upper = word.toUpper();
    // A word of up to five characters counts as an acronym when some file name has it in capitals:
    // "crm" needs a "CRM". Words in scripts without case equal their own upper-case form, so short
    // ones pass by simply appearing in a name.
    const bool acronym = size <= 5 && std::any_of(files.begin(), files.end(), [&](const DariVado* file) {
                             return file->stem().contains(upper, Qt::CaseSensitive);
                         });
    if (!acronym && size < 4)
        return false;
    if (word.contains(QLatin1Char(' '))) {
        const QString head = word.section(QLatin1Char(' '), 0, 0);
        // A numbered name with an everyday head needs a head of four letters or files of different
        // kinds: "room 12" passes at once, "box 12" only with mixed kinds.
        if (everydayWords().contains(head))
            return differentKinds() || length(head) >= 4;
        return true;
    }
    if (acronym || !isEveryday(word))
        return true;
    // An everyday word shared by files of one kind is likely to be chance; shared across kinds, it
    // is accepted as a project.
    return differentKinds();
}

QString displayName(const QString& word, const std::vector<const DariVado*>& files)
{
    const qsizetype space = word.indexOf(QLatin1Char(' '));
    // For a numbered name only the head is respelled, and the number is put back with its space.
    // The head has no space itself, so this recurses once.
    if (space >= 0)
        return displayName(word.left(space), files) + word.mid(space);
    for (const DariVado* file : files) {
        const QString stem = file->stem();
        const qsizetype at = stem.indexOf(word, 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        const QString spelt = stem.mid(at, word.size());
        // The first spelling with a capital wins, so "ACME" in a file name stays "ACME". If the
        // names hold only "acme", or the word came from a title alone, the first letter is raised
        // below.
        if (spelt != spelt.toLower())
            return spelt;
    }
    const QStringList letters = characters(word);
    if (letters.isEmpty())
        return word;
    return letters.front().toUpper() + letters.mid(1).join(QString());
}

std::optional<QString> mostCommon(const QStringList& texts)
{
    if (texts.isEmpty())
        return std::nullopt;
    QHash<QString, int> counts;
    QString best;
    int bestCount = 0;
    // The first text to reach the highest count wins, so equal counts pick the earliest.
    for (const QString& text : texts) {
        // Counts run in list order, so for a, b, b, a the answer is b: it reaches two before a
        // does.
        const int count = ++counts[text];
        if (count > bestCount) {
            bestCount = count;
            best = text;
        }
    }
    return best;
}

std::vector<Project> projects(const std::vector<DariVado>& files)
{
    std::vector<const DariVado*> pointers;
    pointers.reserve(files.size());
    for (const DariVado& file : files)
        pointers.push_back(&file);
    return projects(pointers);
}

// The files are looked at where they are: a big folder's groups hold most of
// its files, and copying each group's records cost more than grouping them.
std::vector<Project> projects(const std::vector<const DariVado*>& files)
{
    // For these kinds the title line found in the text adds its words to those of the file name,
    // so files with meaningless names can still be grouped.
    static const QSet<DariVado::Kind> titleKinds {DariVado::Kind::pdf, DariVado::Kind::document, DariVado::Kind::text,
                                                  DariVado::Kind::presentation, DariVado::Kind::spreadsheet};
    struct Group {
        QString word;
        std::vector<int> members; // indexes into files
    };
    std::vector<Group> groups;
    QHash<QString, int> groupOf;
    for (int i = 0; i < int(files.size()); ++i) {
        const DariVado& file = *files[size_t(i)];
        QStringList candidates = words(file.stem());
        if (titleKinds.contains(file.kind))
            if (const auto title = FileNamer::titleLine(file.findings().text.toString()))
                candidates += words(*title);
        // A word counts once per file even when both name and title contain it; otherwise a single
        // file could fill a group by itself.
        QSet<QString> seen;
        for (const QString& word : candidates) {
            if (seen.contains(word))
                continue;
            seen.insert(word);
            auto found = groupOf.constFind(word);
            if (found == groupOf.constEnd()) {
                found = groupOf.insert(word, int(groups.size()));
                groups.push_back({word, {}});
            }
            groups[size_t(*found)].members.push_back(i);
        }
    }

    // Measured once up front, because the sort compares the same words many times and counting
    // characters can be costly.
    std::vector<int> lengths(groups.size());
    for (size_t g = 0; g < groups.size(); ++g)
        lengths[g] = length(groups[g].word);
    std::vector<size_t> order(groups.size());
    for (size_t g = 0; g < order.size(); ++g)
        order[g] = g;
    // Bigger groups choose first, then longer words: with four files each, "booking" goes before
    // "hotel" and takes the files they share. Each word has one group, so the alphabetical step
    // settles every remaining tie and the order is the same on each run.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (groups[a].members.size() != groups[b].members.size())
            return groups[a].members.size() > groups[b].members.size();
        if (lengths[a] != lengths[b])
            return lengths[a] > lengths[b];
        return groups[a].word < groups[b].word;
    });

    std::vector<Project> found;
    std::vector<bool> used(files.size(), false);
    for (const size_t g : order) {
        if (groups[g].members.size() < 3)
            break; // fewer than three files can never make a project, and the rest are no bigger
        std::vector<const DariVado*> fresh;
        for (const int i : groups[g].members)
            if (!used[size_t(i)])
                fresh.push_back(files[size_t(i)]);
        // Counted again without the files that earlier projects took: a group of five that lost
        // three has two left and is passed over. The loop goes on, because a later group may still
        // have three unused files.
        if (fresh.size() <= 2 || !isProjectWord(groups[g].word, fresh))
            continue;
        Project project {displayName(groups[g].word, fresh), {}};
        for (const int i : groups[g].members)
            if (!used[size_t(i)]) {
                // Marking the files here is what keeps each of them in a single project.
                used[size_t(i)] = true;
                project.ids.push_back(files[size_t(i)]->id);
            }
        found.push_back(std::move(project));
    }
    return found;
}

} // namespace Planner
