/*
 * Wraps ICU for text and date work, taking and giving QString. Both string types hold UTF-16, so
 * toIcu() and fromIcu() copy code units without converting. The grapheme functions share one
 * walker, forEachGrapheme(), which drives a break iterator kept per thread; fold() uses a
 * transliterator kept the same way. Counting, cutting and folding answer plain ASCII without ICU.
 * When an ICU object cannot be made, the text functions settle for a plainer result and the date
 * functions return an empty string.
 */
#include "platform/Unicode.h"

#include <algorithm>

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/datefmt.h>
#include <unicode/normalizer2.h>
#include <unicode/reldatefmt.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Break iterators are not thread-safe and costly to make: one per thread.
icu::BreakIterator* characterBreaks()
{
    // The initialiser runs once per thread, so a failed creation is remembered as null and not
    // tried again; callers must check for null.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return iterator.get();
}

icu::Transliterator* diacriticRemover()
{
    // Kept per thread like the break iterator, since building it means parsing the rule string.
    thread_local std::unique_ptr<icu::Transliterator> remover = [] {
        UErrorCode status = U_ZERO_ERROR;
        // Decomposing first splits "é" into "e" and U+0301, so the mark can be removed by itself;
        // the last step recomposes what is left.
        std::unique_ptr<icu::Transliterator> made(icu::Transliterator::createInstance(
            "NFD; [:Nonspacing Mark:] Remove; NFC", UTRANS_FORWARD, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return remover.get();
}

// Calls visit(start, length) in code units for each character in order, until the visitor returns
// false. The iterator is shared by the whole thread, so a visitor must not start another walk:
// that would give the iterator a new text in the middle of this one.
template <typename Visit>
void forEachGrapheme(const QString& text, Visit visit)
{
    if (text.isEmpty())
        return;
    icu::BreakIterator* breaks = characterBreaks();
    // Without an iterator each code unit counts as one character.
    if (!breaks) {
        for (int i = 0; i < text.size(); ++i)
            if (!visit(i, 1))
                return;
        return;
    }
    // The iterator refers to this string and does not copy it, so it must stay alive and unchanged
    // until the walk ends.
    const icu::UnicodeString icuText = toIcu(text);
    breaks->setText(icuText);
    int32_t start = breaks->first();
    // next() gives the end of the current character, which is also the start of the following one.
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next())
        if (!visit(start, end - start))
            return;
}

} // namespace

namespace Unicode {

QStringList graphemes(const QString& text)
{
    QStringList out;
    forEachGrapheme(text, [&](int start, int length) {
        out << text.mid(start, length);
        return true;
    });
    return out;
}

int graphemeCount(const QString& text)
{
    // In ASCII every character stands alone but a CR LF pair.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return int(text.size() - text.count(QStringLiteral("\r\n")));
    int count = 0;
    forEachGrapheme(text, [&](int, int) {
        ++count;
        return true;
    });
    return count;
}

// Returns the whole text when it has no more than `count` characters, and an empty string for a
// count of zero or less.
QString leftGraphemes(const QString& text, int count)
{
    if (count <= 0)
        return {};
    if (text.size() <= count)
        return text; // no text of n code units has more than n characters
    // ASCII without carriage returns is one character per unit: long read
    // texts are cut by the thousand, and walking them with ICU is slow.
    if (std::all_of(text.cbegin(), text.cbegin() + count + 1, [](QChar c) { return c.unicode() < 0x80 && c != QLatin1Char('\r'); }))
        return text.left(count);
    // For "a", "b" with a combining mark, "c" and a count of 2, the visits start at 0, 1 and 3.
    // The third finds seen == 2 and sets the cut to 3, so the mark stays with its "b". If the walk
    // ends earlier, `end` is still the full size.
    int seen = 0;
    int end = int(text.size());
    forEachGrapheme(text, [&](int start, int) {
        if (seen == count) {
            end = start;
            return false;
        }
        ++seen;
        return true;
    });
    return text.left(end);
}

QString fold(const QString& text)
{
    // Plain ASCII has no diacritics and folds to its lower case: names and
    // recognised text are folded by the thousand, and ICU's transliterator is slow.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLower();
    // Case goes first because folding can itself produce marks: "İ" folds to "i" and U+0307, which
    // the remover then strips. Without a remover the result is still case-folded but keeps its
    // diacritics.
    icu::UnicodeString value = toIcu(text);
    value.foldCase();
    if (icu::Transliterator* remover = diacriticRemover())
        remover->transliterate(value);
    return fromIcu(value);
}

QString nfkc(const QString& text)
{
    // ICU owns the shared normalizer, so it is not deleted here. Qt's own NFKC stands in if ICU
    // cannot load its data or fails on the text.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status))
        return text.normalized(QString::NormalizationForm_KC);
    const icu::UnicodeString normal = normalizer->normalize(toIcu(text), status);
    return U_FAILURE(status) ? text.normalized(QString::NormalizationForm_KC) : fromIcu(normal);
}

bool isLetter(char32_t c) { return u_isalpha(UChar32(c)); }

// Wider than decimal digits: "²" (other number) and "Ⅷ" (letter number) count too.
bool isLetterOrNumber(char32_t c)
{
    const int8_t type = u_charType(UChar32(c));
    return u_isalpha(UChar32(c)) || type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER
        || type == U_OTHER_NUMBER;
}

bool isWhiteSpace(char32_t c) { return u_isUWhiteSpace(UChar32(c)); }

// A valid surrogate pair is joined, so U+D83D U+DE00 gives U+1F600; an unpaired surrogate is
// returned as it stands.
char32_t firstCodePoint(const QString& text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(text.at(0), text.at(1));
    return text.at(0).unicode();
}

QString relative(double amount, RelativeUnit unit, const QString& localeId)
{
    // Indexed by the value of RelativeUnit, so the order must match that enum from second to year.
    static const URelativeDateTimeUnit units[] = {
        UDAT_REL_UNIT_SECOND, UDAT_REL_UNIT_MINUTE, UDAT_REL_UNIT_HOUR, UDAT_REL_UNIT_DAY,
        UDAT_REL_UNIT_WEEK, UDAT_REL_UNIT_MONTH, UDAT_REL_UNIT_YEAR};
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale(localeId.toUtf8().constData()), status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString out;
    // The sign gives the direction: -2 hours is "2 hours ago", 3 days is "in 3 days". The numeric
    // form keeps the number, so -1 day reads "1 day ago" and not "yesterday".
    formatter.formatNumeric(amount, units[int(unit)], out, status);
    return U_SUCCESS(status) ? fromIcu(out) : QString();
}

QString relativeDateTime(const QDateTime& moment, const QString& localeId)
{
    // The factory hands over ownership and returns null on failure.
    const std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMediumRelative, icu::DateFormat::kShort, icu::Locale(localeId.toUtf8().constData())));
    if (!format)
        return {};
    // A date standing alone on a card begins with a capital: "Today", not "today".
    UErrorCode status = U_ZERO_ERROR;
    format->setContext(UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, status);
    icu::UnicodeString out;
    // UDate is milliseconds since the epoch, the same scale as toMSecsSinceEpoch().
    format->format(UDate(moment.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

QString date(const QDateTime& moment, DateStyle style, const QString& localeId)
{
    const icu::DateFormat::EStyle icuStyle = style == DateStyle::shortStyle ? icu::DateFormat::kShort
        : style == DateStyle::medium                                         ? icu::DateFormat::kMedium
                                                                             : icu::DateFormat::kLong;
    const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icuStyle, icu::Locale(localeId.toUtf8().constData())));
    if (!format)
        return {};
    icu::UnicodeString out;
    format->format(UDate(moment.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

} // namespace Unicode
