/*
 * Runs ICU regular expressions over QStrings and returns matches as plain Qt values. The
 * constructor compiles the pattern once; each search then makes its own matcher from it, and
 * matchOf() copies the positions and texts out before that matcher goes. Both libraries count in
 * UTF-16 units, so ICU's offsets index the QString directly. An ICU error ends in an empty result,
 * not an exception.
 */
#include "platform/IcuRegex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace {

// Copies the text. The explicit length keeps embedded null characters.
icu::UnicodeString icuString(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

} // namespace

// Defined here so that the header needs no ICU types.
struct IcuRegex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

QString IcuRegex::Match::captured(int group) const
{
    return group >= 0 && group < texts.size() ? texts.at(group) : QString();
}

// Tells a group that matched empty text (start 0 or more) from one that took no part (start -1);
// captured() gives an empty string for both.
bool IcuRegex::Match::hasGroup(int group) const
{
    return group >= 0 && size_t(group) < spans.size() && spans[size_t(group)].first >= 0;
}

IcuRegex::IcuRegex(const QString& pattern, bool caseInsensitive)
{
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> made(icu::RegexPattern::compile(
        icuString(pattern), caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    // compiled_ stays null on this path, which every search checks first.
    if (U_FAILURE(status) || !made) {
        error_ = QString::fromLatin1(u_errorName(status));
        return;
    }
    auto compiled = std::make_shared<Compiled>();
    compiled->pattern = std::move(made);
    compiled_ = std::move(compiled);
}

namespace {

IcuRegex::Match matchOf(icu::RegexMatcher& matcher, const QString& text)
{
    IcuRegex::Match match;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t groups = matcher.groupCount();
    for (int32_t g = 0; g <= groups; ++g) {
        // ICU calls do nothing when handed a failed status, so one bad group would otherwise spoil
        // all later ones.
        status = U_ZERO_ERROR;
        const int32_t start = matcher.start(g, status);
        const int32_t end = U_SUCCESS(status) ? matcher.end(g, status) : -1;
        if (U_FAILURE(status) || start < 0 || end < start) {
            match.spans.emplace_back(-1, 0);
            match.texts << QString();
        } else {
            match.spans.emplace_back(start, end - start);
            match.texts << text.mid(start, end - start);
        }
    }
    return match;
}

} // namespace

std::optional<IcuRegex::Match> IcuRegex::find(const QString& text, qsizetype from) const
{
    if (!compiled_ || from < 0 || from > text.size())
        return std::nullopt;
    // The matcher refers to this string without copying it, so it must outlive the matcher.
    const icu::UnicodeString input = icuString(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher)
        return std::nullopt;
    if (!matcher->find(int64_t(from), status) || U_FAILURE(status))
        return std::nullopt;
    return matchOf(*matcher, text);
}

bool IcuRegex::matchesWhole(const QString& text) const
{
    if (!compiled_)
        return false;
    const icu::UnicodeString input = icuString(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher)
        return false;
    // Tries other alternatives to reach the end: "a|ab" matches the whole of "ab".
    const bool whole = matcher->matches(status);
    return U_SUCCESS(status) && whole;
}

std::vector<IcuRegex::Match> IcuRegex::findAll(const QString& text) const
{
    std::vector<Match> out;
    if (!compiled_)
        return out;
    const icu::UnicodeString input = icuString(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher)
        return out;
    // find() without a start continues after the previous match and steps past
    // an empty one, so the loop always ends.
    while (matcher->find())
        out.push_back(matchOf(*matcher, text));
    return out;
}

QString IcuRegex::replaceAll(const QString& text, const QString& replacement) const
{
    QString out;
    qsizetype done = 0;
    // Copies the gap before each match, then the replacement. With \d+ and "#", "a1b22" becomes
    // "a#b#"; the text after the last match follows below.
    for (const Match& match : findAll(text)) {
        out += text.mid(done, match.start() - done);
        out += replacement;
        done = match.start() + match.length();
    }
    out += text.mid(done);
    return out;
}

QString IcuRegex::escaped(const QString& literal)
{
    // Every character that is not an ASCII letter or digit is written by its
    // code point, so no character of the literal can act as syntax.
    QString out;
    // Going by code points keeps a surrogate pair together. "a.b" becomes "a\x{2e}b".
    for (const char32_t c : literal.toUcs4()) {
        if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'))
            out += QChar(char16_t(c));
        else
            out += QStringLiteral("\\x{%1}").arg(uint(c), 0, 16);
    }
    return out;
}
