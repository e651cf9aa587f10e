/*
 * Works out a clearer name for a file from its present name and from what reading it found, or
 * gives none when the name should stay. suggestion tries three sources in order: an invoice name,
 * a tidied form of the present name, and, for a stem that says nothing, a name built from the
 * contents according to the file's kind. The results pass through cleaned, which removes unusable
 * characters and limits the length, and then through a check that they are safe path components.
 * Names are stems without the extension, which fileName adds back. Nothing is renamed here, and
 * the stored on/off switch is not consulted by suggestion or suggestions, so callers have to ask
 * isEnabled themselves.
 */
#include "reading/FileNamer.h"

#include "core/Defaults.h"
#include "core/SafeName.h"
#include "reading/FileContent.h"
#include "platform/IcuRegex.h"
#include "platform/Unicode.h"
#include "reading/FileNamerText.h"

#include <QLocale>
#include <algorithm>
#include <QStringDecoder>

namespace FileNamerText {

// `extra` is a set of single characters, not a piece of text to match. They are taken off both
// ends together with white space in any order, so "- Report ." with ".-" gives "Report"; text made
// of nothing else gives an empty string.
QString strip(const QString& text, const QString& extra)
{
    const auto stripped = [&](QChar c) { return c.isSpace() || extra.contains(c); };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && stripped(text.at(start)))
        ++start;
    while (end > start && stripped(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QStringList spaceWords(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// Empty lines are dropped, but a line holding just spaces stays and counts.
QStringList lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

bool hasLetter(const QString& text)
{
    // Whole code points are tested, because a letter outside the basic plane is two QChars and
    // neither half is a letter by itself.
    const QList<uint> points = text.toUcs4();
    return std::any_of(points.begin(), points.end(), [](uint c) { return Unicode::isLetter(c); });
}

// Counts characters as the user sees them, so a limit means the same for accented letters and
// emoji as for plain ones.
int length(const QString& text) { return Unicode::graphemeCount(text); }

} // namespace FileNamerText

using namespace FileNamerText;

namespace {

const QString enDash = QStringLiteral(" \u2013 ");

// Percent escapes decoded as UTF-8; none when an escape is malformed or the
// bytes are not UTF-8, as a browser would leave such a name alone.
std::optional<QString> percentDecoded(const QString& text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%')) {
            // Keep surrogate pairs together when turning them into UTF-8.
            const qsizetype n = (c.isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
            bytes += text.mid(i, n).toUtf8();
            i += n - 1;
            continue;
        }
        // Past the end of the text this gives -1 like any other non-digit, so a trailing "%" or
        // "%4" is found malformed without reading out of bounds.
        const auto hex = [&](qsizetype at) {
            const char16_t u = at < text.size() ? text.at(at).unicode() : u'\0';
            return (u >= u'0' && u <= u'9') ? u - u'0'
                : (u >= u'a' && u <= u'f')   ? u - u'a' + 10
                : (u >= u'A' && u <= u'F')   ? u - u'A' + 10
                                             : -1;
        };
        const int high = hex(i + 1);
        const int low = hex(i + 2);
        // One bad escape refuses the whole name: "50%-off" is left as it stands instead of being
        // half decoded.
        if (high < 0 || low < 0)
            return std::nullopt;
        // Bytes are gathered first and decoded together, since one letter may take several
        // escapes: "caf%C3%A9" gives the bytes C3 A9, which are a single "é".
        bytes += char(high * 16 + low);
        i += 2;
    }
    // Stateless makes a sequence that breaks off at the end, such as a lone "%C3", count as an
    // error instead of being held back for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

std::optional<QString> rawName(const DariVado& file)
{
    using Kind = DariVado::Kind;
    // There is no default label, so a compiler that checks switches can point out a kind added
    // later.
    switch (file.kind) {
    case Kind::photo:
    case Kind::image:
        return FileNamer::photoName(file);
    case Kind::screenshot: {
        const auto subject = FileNamer::screenshotName(file);
        if (!subject)
            return std::nullopt;
        // The subject is judged before the date is joined on, because the digits of a date would
        // lower the share of letters that reads asks for.
        const auto cleaned = FileNamer::cleaned(*subject);
        if (!cleaned || !FileNamer::reads(*cleaned))
            return std::nullopt;
        // The capture date its name held, else when this copy was made.
        if (const auto date = FileNamer::dateName(file.findings().photoDate ? file.findings().photoDate : file.created))
            return *cleaned + enDash + *date;
        return cleaned;
    }
    case Kind::pdf:
    case Kind::document:
    case Kind::text:
    case Kind::spreadsheet:
    case Kind::presentation:
        return FileNamer::titleLine(file.findings().text.toString());
    case Kind::video: {
        // A place makes the best name, so it goes ahead of text seen in the frames. That text must
        // also pass reads, unlike a document's title line, since recognised text may be scraps.
        if (file.findings().place)
            return FileNamer::photoName(file);
        if (const auto title = FileNamer::titleLine(file.findings().text.toString()); title && FileNamer::reads(*title))
            return title;
        // The place was dealt with above, so photoName can rest only on a label here: "beach" with
        // a date gives "Beach – 3 May 2024 video".
        if (const auto photo = FileNamer::photoName(file))
            return *photo + QStringLiteral(" video");
        if (const auto date = FileNamer::dateName(file.bestDate()))
            return QStringLiteral("Video") + enDash + *date;
        return std::nullopt;
    }
    case Kind::audio:
        if (const auto title = FileNamer::spokenTitle(file.findings().text.toString()))
            return title;
        if (const auto date = FileNamer::dateName(file.bestDate()))
            return QStringLiteral("Recording") + enDash + *date;
        return std::nullopt;
    case Kind::archive:
    case Kind::installer:
    case Kind::code:
    case Kind::font:
    case Kind::other:
        return std::nullopt;
    }
    return std::nullopt;
}

// No proposal may become an unusable path component.
std::optional<QString> proposal(const QString& name)
{
    return SafeName::isSafeComponent(name) ? std::optional<QString>(name) : std::nullopt;
}

} // namespace

namespace FileNamer {

QString enabledKey() { return QStringLiteral("giveClearNames"); }

bool isEnabled()
{
    const nlohmann::json value = Defaults::standard().value(enabledKey());
    // A stored value that is not a boolean counts as on.
    return value.is_boolean() ? value.get<bool>() : true;
}

void setEnabled(bool on) { Defaults::standard().set(enabledKey(), on); }

QHash<QUuid, QString> suggestions(const std::vector<DariVado>& files)
{
    // Files without a proposal have no entry. Names are worked out file by file, so two files can
    // be given the same one and the user of the map has to settle such clashes.
    QHash<QUuid, QString> out;
    for (const DariVado& file : files)
        if (const auto name = suggestion(file))
            out.insert(file.id, *name);
    return out;
}

std::optional<QString> suggestion(const DariVado& file)
{
    // Package managers and unpackers read these names ("foo_1%3a2.0_amd64.deb"
    // carries an epoch), so any new name, even a tidier one, can break them.
    if (file.kind == DariVado::Kind::archive || file.kind == DariVado::Kind::installer)
        return std::nullopt;
    const QString stem = file.stem();
    if (FileContent::isInvoice(file)) {
        if (const auto invoice = invoiceName(file)) {
            // Compares the first seven characters regardless of case. If the proposal opens with
            // "Invoice", a stem such as "invoice 0042" already says so and is left to the steps
            // below.
            const QString opening = Unicode::leftGraphemes(*invoice, 7).toLower();
            if (!stem.toLower().startsWith(opening)) {
                if (const auto name = cleaned(*invoice))
                    return proposal(*name);
            }
        }
    }
    // Tidying comes before the test for vague names, so a stem that needs it keeps its own words,
    // even if those say little.
    if (const auto tidy = tidied(file))
        return tidy;
    // A stem with meaning of its own is kept; what the contents say replaces just the vague ones.
    if (!isVague(stem))
        return std::nullopt;
    const auto raw = rawName(file);
    if (!raw)
        return std::nullopt;
    const auto name = cleaned(*raw);
    // A proposal that differs from the stem in case alone is no gain and is dropped.
    if (!name || name->compare(stem, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return proposal(*name);
}

QString fileName(const QString& name, const DariVado& file)
{
    const QString extension = file.extension();
    return extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
}

// The patterns are in lower case, which is why the stem is lowered before the search. Several end
// in ".*", so words after the mark do not save a name: "IMG_1234 beach" is vague, and so is "p2
// results". The list of plain words allows just a number after them: "document (2)" is vague,
// "document final" is not. An unbroken run of 20 or more ASCII letters and digits is taken for a
// machine-made name. An empty stem matches nothing.
bool isVague(const QString& stem)
{
    // One pattern of alternatives, each anchored at the start: every stem of a
    // folder is asked, and one search costs far less than seven.
    static const IcuRegex vague(QStringLiteral("^(?:"
        "(?:img|dsc|dscn|dscf|pxl|mvimg|gopr|dji|p|sam|photo|image|pic|vid|video|mov)[ _-]?\\d+.*$"
        "|(?:screenshot|screen shot|cleanshot|bildschirmfoto|capture d.écran|schermafbeelding|captura de pantalla|varnok glimra).*$"
        "|(?:scan|scanned|document|untitled|image|photo|file|download|unknown|new document|doc|page|attachment)( ?\\(?\\d*\\)?)?( \\d+)?$"
        "|[\\d_\\-. ]+$"
        "|[0-9a-f]{8}-?[0-9a-f]{4}-?[0-9a-f]{4}.*$"
        "|[0-9a-z]{20,}$"
        "|(?:whatsapp (?:image|video)|signal-|telegram).*$"
        ")"));
    return vague.search(stem.toLower().trimmed());
}

std::optional<QString> tidied(const DariVado& file)
{
    const QString stem = file.stem();
    QString text = stem;
    // Decoding has to come before cleaning, because an escape can hide a character no file name
    // may have: "%2F" becomes a slash, which cleaned then turns into a hyphen. If decoding fails,
    // the other steps still run on the text as it was.
    if (text.contains(QLatin1Char('%'))) {
        if (const auto decoded = percentDecoded(text))
            text = *decoded;
    }
    const QString extension = file.extension().toLower();
    if (!extension.isEmpty()) {
        const QString doubled = QLatin1Char('.') + extension;
        // The stem still holds an extension when the file name has it twice: "report.pdf.pdf" has
        // the stem "report.pdf" and ends up as "report". The loop takes off further copies, and a
        // stem that was nothing but copies becomes empty and gives no proposal.
        while (text.toLower().endsWith(doubled))
            text.chop(doubled.size());
    }
    const auto name = cleaned(text);
    if (!name || *name == stem)
        return std::nullopt;
    return proposal(*name);
}

QString clean(const QString& text) { return cleaned(text).value_or(QStringLiteral("Untitled")); }

std::optional<QString> cleaned(const QString& text)
{
    static const IcuRegex whitespace(QStringLiteral("\\s+"));
    QString s = text;
    s.replace(QLatin1Char('/'), QLatin1Char('-'));
    // Keeps the sense of a colon: "Notes: May" becomes "Notes - May".
    s.replace(QLatin1Char(':'), QStringLiteral(" -"));
    // Line breaks and tabs become spaces here, before the control characters are taken out, so the
    // words on either side do not run together.
    for (const QChar c : QStringLiteral("\\*?\"<>|\n\r\t"))
        s.replace(c, QLatin1Char(' '));
    // NUL and the other control characters never reach a file name.
    s = SafeName::withoutControls(s);
    // With the controls gone, plain ASCII text holds no white space but the
    // space itself: without two in a row there is nothing to fold.
    const bool asciiSingleSpaced = std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() < 0x80; }) &&
                                   !s.contains(QLatin1String("  "));
    if (!asciiSingleSpaced)
        s = whitespace.replaceAll(s, QStringLiteral(" "));
    // Taking the full stops off the front also means that no proposal becomes a hidden file.
    s = strip(s, QStringLiteral(".-\u2013"));
    if (length(s) > longest) {
        s = Unicode::leftGraphemes(s, longest);
        // Goes back to the last space so that no word is left cut in half. The last word goes even
        // when it happened to fit exactly, and a text without spaces is cut at the limit itself.
        const qsizetype space = s.lastIndexOf(QLatin1Char(' '));
        if (space >= 0)
            s.truncate(space);
        // The cut can leave a comma or dash hanging that stood in mid-sentence before, so the ends
        // are stripped again, this time of commas too.
        s = strip(s, QStringLiteral(",.-\u2013"));
    }
    // Stripping the full stops at both ends already rules out "." and "..".
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

std::optional<QString> dateName(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return std::nullopt;
    // The locale is fixed so that names read alike on every machine, whatever its language. The
    // day is the local one: 23:30 UTC on 3 May gives "4 May" in a zone three hours ahead.
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    return british.toString(date->toLocalTime(), QStringLiteral("d MMMM yyyy"));
}

// Prefers the city, then the country, then the first label, and adds the date when there is one. A
// label without a date gets " photo" after it, while a place stands alone. A date by itself gives
// no name.
std::optional<QString> photoName(const DariVado& file)
{
    std::optional<QString> placeWord;
    if (file.findings().place)
        placeWord = file.findings().place->city.value_or(file.findings().place->country);
    std::optional<QString> labelWord;
    if (!file.findings().labels.isEmpty()) {
        const QString first = file.findings().labels.first();
        labelWord = first.left(1).toUpper() + first.mid(1);
    }
    const auto date = dateName(file.bestDate());
    if (placeWord)
        return date ? *placeWord + enDash + *date : *placeWord;
    if (labelWord)
        return date ? *labelWord + enDash + *date : *labelWord + QStringLiteral(" photo");
    return std::nullopt;
}

std::optional<QString> titleLine(const QString& text)
{
    const QStringList candidates = lines(text).mid(0, 8);
    for (const QString& raw : candidates) {
        // Takes off heading and bullet marks, so "# Meeting notes" gives "Meeting notes". Full
        // stops are not in the set, because the sentence test below needs to see them.
        const QString line = strip(raw, QStringLiteral("#*-\u2022"));
        const int words = int(spaceWords(line).size());
        // The limits are in words and in characters as seen. Just the first eight non-empty lines
        // are tried, and the first that passes wins.
        if (words < 2 || words > 10 || length(line) > 70 || !hasLetter(line) || isClockOrMenuBar(line))
            continue;
        // A sentence of seven or more words is body text, not a title.
        if (line.endsWith(QLatin1Char('.')) && words >= 7)
            continue;
        return line;
    }
    return std::nullopt;
}

std::optional<QString> spokenTitle(const QString& transcript)
{
    static const IcuRegex whitespace(QStringLiteral("\\s+"));
    // White space is folded first because the split knows only the plain space; a line break would
    // otherwise glue two words into one.
    QStringList words = whitespace.replaceAll(transcript, QStringLiteral(" ")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() <= 2)
        return std::nullopt;
    // Takes the first eight words, which may stop in mid-sentence, so punctuation left at either
    // end is trimmed before the title is judged by reads.
    QString title = words.mid(0, 8).join(QLatin1Char(' '));
    qsizetype start = 0;
    qsizetype end = title.size();
    while (start < end && title.at(start).isPunct())
        ++start;
    while (end > start && title.at(end - 1).isPunct())
        --end;
    title = title.mid(start, end - start);
    if (!reads(title))
        return std::nullopt;
    return title.left(1).toUpper() + title.mid(1);
}

// Tells words from recognition noise. It asks for two runs of at least three letters, and for
// letters to make up 70 percent of the characters that are not white space. "Budget plan 2024" has
// 10 letters out of 14 (0.71) and passes; "Budget plan 12345" has 10 out of 15 (0.67) and fails.
// "Plan B" fails because it has one long run.
bool reads(const QString& name)
{
    if (isClockOrMenuBar(name))
        return false;
    int letters = 0;
    int visible = 0;
    int longWords = 0;
    int run = 0;
    const auto endRun = [&] {
        if (run >= 3)
            ++longWords;
        run = 0;
    };
    for (const QString& character : Unicode::graphemes(name)) {
        const char32_t c = Unicode::firstCodePoint(character);
        if (Unicode::isLetter(c)) {
            ++letters;
            ++run;
        } else {
            // Anything but a letter ends a run, so "don't" counts as "don" and "t".
            endRun();
        }
        if (!Unicode::isWhiteSpace(c))
            ++visible;
    }
    // Closes a run that reaches the end of the name, which the loop has not counted yet.
    endRun();
    return longWords >= 2 && double(letters) / double(std::max(visible, 1)) >= 0.7;
}

// Finds a clock time, a weekday followed by a one- or two-digit number, or a version number
// anywhere in the line, not just in a line made of them. It therefore also turns down "lunch
// 12.50" and "sun cream 50". titleLine and reads both rely on it, so a wider pattern here refuses
// more names in both.
bool isClockOrMenuBar(const QString& line)
{
    static const IcuRegex patterns[] = {
        IcuRegex(QStringLiteral("\\b\\d{1,2}[:.]\\d{2}\\s?(am|pm)?\\b"), true),
        IcuRegex(QStringLiteral("\\b(mon|tue|wed|thu|fri|sat|sun)\\b.*\\b\\d{1,2}\\b"), true),
        IcuRegex(QStringLiteral("\\bversion\\s?\\d"), true),
    };
    return std::any_of(std::begin(patterns), std::end(patterns), [&](const IcuRegex& p) { return p.search(line); });
}

} // namespace FileNamer
