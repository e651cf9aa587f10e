/*
 * Reads C++ sources as plain text to collect the two arguments of L::t calls, then compares them
 * with a table of reviewed pairs. Comments are blanked first, so that a call inside one is not
 * counted. The arguments are then walked character by character: literals are decoded and joined,
 * and computed code shrinks to "{}". The comparisons look pairs up by their English text.
 * expectReviewed() runs the whole path: faults become test failures, while new and unused rows are
 * only printed.
 */
#include "TextPairs.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <iostream>

namespace TextPairs {

namespace {

// Reads one C++ string literal starting at its opening quote; returns its
// value and moves `at` past the closing quote.
QString literal(const QString& code, qsizetype& at)
{
    QString out;
    ++at;
    while (at < code.size() && code[at] != u'"') {
        if (code[at] != u'\\') {
            out += code[at++];
            continue;
        }
        const QChar kind = at + 1 < code.size() ? code[at + 1] : QChar();
        if (kind == u'u' || kind == u'U') {
            const int digits = kind == u'u' ? 4 : 8;
            const char32_t point = code.mid(at + 2, digits).toUInt(nullptr, 16);
            out += QString::fromUcs4(&point, 1);
            at += 2 + digits;
            continue;
        }
        // Any other escaped character stands for itself, which covers \" and \\.
        out += kind == u'n' ? QChar(u'\n') : kind == u't' ? QChar(u'\t') : kind;
        at += 2;
    }
    ++at;
    return out;
}

// One argument of a call as the person would read it: literal pieces in
// order, each computed stretch between or around them as one "{}".
struct Argument {
    QString text;
    // Set when computed code was seen since the last literal. The "{}" is written only when a
    // literal or the end of the argument follows, so one stretch gives one "{}" however long it
    // is.
    bool computedPending = false;

    void addLiteral(const QString& value)
    {
        // For "Delete " + name + "?" the code between the literals sets the flag, and adding "?"
        // then gives "Delete {}?".
        if (computedPending && !text.endsWith(QStringLiteral("{}")))
            text += QStringLiteral("{}");
        computedPending = false;
        text += value;
    }
    void addCode(const QString& piece)
    {
        // String wrappers, plus signs, parentheses and spaces only hold literals together. A piece
        // made of nothing else must not count as computed, or "a" "b" and QStringLiteral("a")
        // would gain a "{}".
        static const QRegularExpression wrapperOrJoin(QStringLiteral(
            R"(^(QStringLiteral|QLatin1String|QLatin1StringView|QString|QStringView|u8|u|L|fromUtf8|QString::fromUtf8|[\s+()])*$)"));
        if (!wrapperOrJoin.match(piece).hasMatch())
            computedPending = true;
    }
    QString finished()
    {
        // Covers code after the last literal: "Size: " + size ends as "Size: {}".
        if (computedPending && !text.endsWith(QStringLiteral("{}")))
            text += QStringLiteral("{}");
        return text;
    }
};

// The arguments of the call whose opening parenthesis is at `at`; false when
// the call does not close (a macro, a cut file).
bool arguments(const QString& code, qsizetype at, std::vector<QString>& out)
{
    // Counts round, square and curly brackets together. The call's own parenthesis makes it 1, so
    // the arguments are separated only by commas at depth 1; the comma in f(a, b) sits at depth 2
    // and stays inside its argument.
    int depth = 0;
    Argument current;
    QString pendingCode;
    auto flushCode = [&] {
        if (!pendingCode.isEmpty())
            current.addCode(pendingCode);
        pendingCode.clear();
    };
    while (at < code.size()) {
        const QChar c = code[at];
        if (c == u'"') {
            // A prefix glued to the quote (u"…", u8"…") belongs to the literal.
            flushCode();
            // Literals are taken at every depth, so the text inside QStringLiteral(...) is joined
            // like a bare one. literal() has already moved `at` past the closing quote.
            current.addLiteral(literal(code, at));
            continue;
        }
        if (c == u'\'') {
            // The search starts behind the character itself, one place further after a backslash,
            // so that '\'' does not end at its escaped quote. The literal is passed over whole: a
            // ',' or '(' in it neither splits arguments nor changes the depth.
            const qsizetype close = code.indexOf(u'\'', at + (code.mid(at + 1, 1) == QStringLiteral("\\") ? 3 : 2));
            pendingCode += code.mid(at, close - at + 1);
            at = close + 1;
            continue;
        }
        if (c == u'/' && code.mid(at, 2) == QStringLiteral("//")) {
            at = code.indexOf(u'\n', at);
            if (at < 0)
                return false;
            continue;
        }
        if (c == u'/' && code.mid(at, 2) == QStringLiteral("/*")) {
            at = code.indexOf(QStringLiteral("*/"), at);
            if (at < 0)
                return false;
            at += 2;
            continue;
        }
        if (c == u'(' || c == u'[' || c == u'{') {
            if (++depth == 1) {
                ++at;
                continue;
            }
        } else if (c == u')' || c == u']' || c == u'}') {
            if (--depth == 0) {
                // Code still waiting must be flushed before finished(), or a computed tail would
                // lose its "{}".
                flushCode();
                out.push_back(current.finished());
                return true;
            }
        } else if (c == u',' && depth == 1) {
            flushCode();
            out.push_back(current.finished());
            current = {};
            ++at;
            continue;
        }
        pendingCode += c;
        ++at;
    }
    return false;
}

// The code with its comments blanked out (line breaks kept, so that line
// numbers still match), leaving string and character literals as they are.
QString withoutComments(QString code)
{
    qsizetype at = 0;
    while (at < code.size()) {
        const QChar c = code[at];
        if (c == u'"' || c == u'\'') {
            // Quoted text is stepped over, so "//" within a string is not taken for a comment. The
            // character after a backslash is skipped too, so an escaped quote does not end the
            // literal.
            for (++at; at < code.size() && code[at] != c; ++at)
                if (code[at] == u'\\')
                    ++at;
            ++at;
        } else if (code.mid(at, 2) == QStringLiteral("//")) {
            for (; at < code.size() && code[at] != u'\n'; ++at)
                code[at] = u' ';
        } else if (code.mid(at, 2) == QStringLiteral("/*")) {
            const qsizetype end = code.indexOf(QStringLiteral("*/"), at + 2);
            // An unclosed comment is blanked up to the end of the text.
            const qsizetype stop = end < 0 ? code.size() : end + 2;
            for (; at < stop; ++at)
                if (code[at] != u'\n')
                    code[at] = u' ';
        } else {
            ++at;
        }
    }
    return code;
}

bool hasArabicLetter(const QString& text)
{
    // Both script and letter are asked, so digits and punctuation alone do not make a text Arabic.
    for (const QChar c : text)
        if (c.script() == QChar::Script_Arabic && c.isLetter())
            return true;
    return false;
}

bool hasLatinLetter(const QString& text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Latin && c.isLetter())
            return true;
    return false;
}

QString row(const QString& english, const QString& arabic)
{
    auto quote = [](QString text) {
        // Backslashes are doubled first; done later, this would also double those added for quotes
        // and line breaks.
        text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")).replace(u'\n', QStringLiteral("\\n"));
        return u'"' + text + u'"';
    };
    return u'{' + quote(english) + QStringLiteral(", ") + quote(arabic) + u'}';
}

} // namespace

std::vector<Pair> inText(const QString& source, const QString& file)
{
    const QString code = withoutComments(source);
    std::vector<Pair> pairs;
    static const QRegularExpression call(QStringLiteral(R"(\bL::t\s*\()"));
    auto it = call.globalMatch(code);
    while (it.hasNext()) {
        const auto match = it.next();
        std::vector<QString> args;
        // The pattern ends with the parenthesis, so the last matched character is where
        // arguments() has to start. Calls that do not close or do not have exactly two arguments
        // are left out. The search goes on right after this match, so an L::t call nested in an
        // argument is found as well.
        if (!arguments(code, match.capturedEnd() - 1, args) || args.size() != 2)
            continue;
        const qsizetype line = code.left(match.capturedStart()).count(u'\n') + 1;
        pairs.push_back({args[0], args[1], file + u':' + QString::number(line)});
    }
    return pairs;
}

std::vector<Pair> inSources(const QString& folder)
{
    std::vector<Pair> pairs;
    const QString root = qEnvironmentVariable("VARNOK_SOURCE_DIR") + QStringLiteral("/src/") + folder;
    QStringList files;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    // The directory iterator promises no order; sorting keeps the reports the same from run to
    // run.
    files.sort();
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Cuts off the root and its slash, so `where` holds a path relative to `folder`.
        for (Pair& pair : inText(QString::fromUtf8(file.readAll()), path.mid(root.size() + 1)))
            pairs.push_back(std::move(pair));
    }
    return pairs;
}

QStringList faults(const std::vector<Pair>& code, const Table& table)
{
    // One English text may have several reviewed Arabic ones, and the code may use any of them.
    // English missing from the table is no fault here; untabled() lists it.
    QHash<QString, QSet<QString>> reviewed;
    for (const auto& [english, arabic] : table)
        reviewed[english].insert(arabic);
    // The main action's name stays literal in every language.
    static const QSet<QString> namesKeptAsTheyAre {QStringLiteral("Zuro")};
    // Matches one of three Arabic letters at the start of a word, with or without a stretching
    // stroke, directly before a "{}" or a Latin letter.
    static const QRegularExpression gluedPrefix(QStringLiteral(R"((^|\s)[لبك]ـ?(\{\}|[A-Za-z]))"));
    QStringList found;
    for (const Pair& pair : code) {
        const auto known = reviewed.constFind(pair.english);
        if (known != reviewed.constEnd() && !known->contains(pair.arabic))
            found << pair.where + QStringLiteral(": the Arabic differs from the reviewed ") + row(pair.english, *known->begin())
                    + QStringLiteral(", the code has ") + row(pair.english, pair.arabic);
        // Only a comma followed by a space counts, so "1,000" passes.
        if (pair.arabic.contains(QStringLiteral(", ")))
            found << pair.where + QStringLiteral(": a Latin comma in ") + pair.arabic;
        if (pair.arabic.contains(u'"') || pair.arabic.contains(QChar(0x201C)) || pair.arabic.contains(QChar(0x201D)))
            found << pair.where + QStringLiteral(": English quotation marks in ") + pair.arabic;
        // A text with no letters at all, such as "{}", passes.
        if (!hasArabicLetter(pair.arabic) && hasLatinLetter(pair.arabic) && !namesKeptAsTheyAre.contains(pair.arabic))
            found << pair.where + QStringLiteral(": no Arabic in ") + row(pair.english, pair.arabic);
        if (gluedPrefix.match(pair.arabic).hasMatch())
            found << pair.where + QStringLiteral(": a prefix glued to a name in ") + pair.arabic;
    }
    return found;
}

QStringList untabled(const std::vector<Pair>& code, const Table& table)
{
    QSet<QString> english;
    for (const auto& [en, ar] : table)
        english.insert(en);
    QStringList rows;
    // The same pair used in several places is listed once; one English text with two different
    // Arabic texts gives two rows.
    for (const Pair& pair : code)
        if (!english.contains(pair.english) && !rows.contains(row(pair.english, pair.arabic)))
            rows << row(pair.english, pair.arabic);
    return rows;
}

QStringList unused(const std::vector<Pair>& code, const Table& table)
{
    QSet<QString> english;
    for (const Pair& pair : code)
        english.insert(pair.english);
    QStringList rows;
    for (const auto& [en, ar] : table)
        if (!english.contains(en))
            rows << row(en, ar);
    return rows;
}

void expectReviewed(const QString& folder, const Table& reviewed)
{
    const auto code = inSources(folder);
    // Stops here when nothing was found, since a wrong folder would otherwise pass with no faults.
    ASSERT_FALSE(code.empty());
    for (const QString& fault : faults(code, reviewed))
        ADD_FAILURE() << fault.toStdString();
    for (const QString& row : untabled(code, reviewed))
        std::cout << "not reviewed yet: " << row.toStdString() << '\n';
    for (const QString& row : unused(code, reviewed))
        std::cout << "no longer shown: " << row.toStdString() << '\n';
}

} // namespace TextPairs
