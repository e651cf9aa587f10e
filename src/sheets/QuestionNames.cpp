/*
 * Decides whether two names are alike by turning each into a Key and comparing the keys. A Key
 * carries the comparison text, its characters as numbers and its same-meaning group, so alike()
 * can go from the cheap tests (equal text, equal group, prefix) to the edit distance last. Numbers
 * for characters of several code points come from a table per thread, so letters can be compared
 * only when the same thread made them.
 */
#include "sheets/QuestionNames.h"

#include "platform/Unicode.h"
#include "sheets/SmartQuestions.h"

#include <QHash>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Built on the first call and kept. A key listed in two groups ends up in the later one, since
// insert replaces the earlier value.
const QHash<QString, int>& meaningGroups()
{
    static const QHash<QString, int> groups = [] {
        QHash<QString, int> table;
        const auto& meaning = SmartQuestions::sameMeaning();
        for (int group = 0; group < int(meaning.size()); ++group)
            for (const QString& key : meaning[size_t(group)])
                table.insert(key, group);
        return table;
    }();
    return groups;
}

bool startsWith(const std::vector<char32_t>& text, const std::vector<char32_t>& prefix)
{
    if (prefix.size() > text.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin());
}

} // namespace

namespace QuestionNames {

// The members are initialised in the order the struct declares them: text must stay first, because
// letters and group are both worked out from it.
Key::Key(const QString& name)
    : text(SmartQuestions::key(name))
    , letters(QuestionNames::letters(text))
    , group(meaningGroups().value(text, -1))
{
}

std::vector<char32_t> letters(const QString& text)
{
    std::vector<char32_t> numbers;
    numbers.reserve(size_t(text.size()));
    // Below 0x80 each unit is a character of its own, except that a carriage return joins a
    // following line feed. Empty text passes too and gives no numbers.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80 && c != u'\r'; })) {
        for (const QChar c : text)
            numbers.push_back(c.unicode());
        return numbers;
    }
    // A character of several code points gets a number past the code points'.
    thread_local QHash<QString, char32_t> clusters;
    for (const QString& character : Unicode::graphemes(text)) {
        const char32_t first = Unicode::firstCodePoint(character);
        // A code point above 0xFFFF takes two UTF-16 units. An "e" with a combining accent also
        // has size 2, but its first code point is small, so it goes to the table.
        if (character.size() == (first > 0xFFFF ? 2 : 1)) {
            numbers.push_back(first);
            continue;
        }
        auto known = clusters.constFind(character);
        if (known == clusters.constEnd())
            known = clusters.insert(character, char32_t(0x110000 + clusters.size()));
        numbers.push_back(*known);
    }
    return numbers;
}

int distance(const std::vector<char32_t>& a, const std::vector<char32_t>& b)
{
    if (a.empty())
        return int(b.size());
    // After round i, row[j] is the distance between the first i letters of a and the first j of b.
    // The starting row is the cost of building b from nothing.
    std::vector<int> row(size_t(b.size()) + 1);
    std::iota(row.begin(), row.end(), 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten: the next column needs it as its diagonal.
            const int above = row[j];
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + cost});
            diagonal = above;
        }
    }
    return row.back();
}

bool alike(const Key& a, const Key& b)
{
    if (a.text.isEmpty() || b.text.isEmpty())
        return false;
    if (a.text == b.text)
        return true;
    // Without the check for 0, two names outside all groups would match on their shared -1.
    if (a.group >= 0 && a.group == b.group)
        return true;
    const bool aIsShort = a.letters.size() <= b.letters.size();
    const Key& shortKey = aIsShort ? a : b;
    const Key& longKey = aIsShort ? b : a;
    const auto shortLength = qsizetype(shortKey.letters.size());
    const auto longLength = qsizetype(longKey.letters.size());
    if (shortLength >= 3 && startsWith(longKey.letters, shortKey.letters)) {
        const double ratio = double(shortLength) / double(longLength);
        // Three letters must be half of the longer key: 3 of 6 passes, 3 of 7 does not. From four
        // on 0.45 is enough: 5 of 11 passes, 4 of 9 does not.
        if (ratio >= (shortLength >= 4 ? 0.45 : 0.5))
            return true;
    }
    if (shortLength >= 5) {
        // The distance is at least the difference in length; past 2 no key can pass.
        if (longLength - shortLength > 2)
            return false;
        const int apart = distance(a.letters, b.letters);
        // One edit is allowed up to 8 characters in the longer key, two from 9 on.
        return (apart <= 1 && longLength <= 8) || (apart <= 2 && longLength >= 9);
    }
    return false;
}

} // namespace QuestionNames
