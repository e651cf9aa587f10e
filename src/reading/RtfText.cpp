/*
 * Pulls the readable text out of RTF in one pass over the bytes, without building a tree. A stack
 * of groups mirrors the braces and says whether text is hidden and how long the fallback after a
 * Unicode escape is. Encoded bytes wait in a buffer, so they must be flushed before other text is
 * added and before the group changes. Malformed input raises no error: the pass takes what it can
 * and stops at the end or the limit.
 */
#include "reading/RtfText.h"

#include <QStringDecoder>
#include <vector>

namespace {

// Groups whose contents are never body text.
bool isHiddenDestination(const QByteArray& word)
{
    static const char* const hidden[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "footer",
                                         "headerl", "headerr", "footerl", "footerr", "listtable", "listoverridetable",
                                         "rsidtbl", "generator", "themedata", "colorschememapping", "datastore",
                                         "latentstyles", "xmlnstbl", "filetbl", "revtbl", "fldinst", "bkmkstart", "bkmkend"};
    for (const char* name : hidden) {
        if (word == name)
            return true;
    }
    return false;
}

// State that belongs to one brace level: copied from the outer group at an opening brace and
// dropped at the closing one, so what is nested in a hidden group is hidden too.
struct Group {
    bool hidden = false;
    int skipAfterUnicode = 1; // \ucN
};

} // namespace

QString RtfText::plainText(const QByteArray& rtf, int limit)
{
    QString out;
    std::vector<Group> groups {Group {}};
    QByteArray pendingBytes; // \'hh bytes, decoded together as Windows-1252
    QStringDecoder cp1252("windows-1252");
    auto flushBytes = [&] {
        if (pendingBytes.isEmpty())
            return;
        if (!groups.back().hidden)
            out += cp1252.isValid() ? cp1252.decode(pendingBytes) : QString::fromLatin1(pendingBytes);
        pendingBytes.clear();
    };
    auto put = [&](const QString& text) {
        flushBytes();
        if (!groups.back().hidden)
            out += text;
    };
    int skip = 0; // characters still to skip after a \u escape
    const qsizetype n = rtf.size();
    for (qsizetype i = 0; i < n && out.size() < limit; ++i) {
        const char c = rtf[i];
        if (c == '{') {
            flushBytes();
            Group inner = groups.back();
            groups.push_back(inner);
            // Deeply nested hostile input is cut off rather than followed.
            if (groups.size() > 10000)
                break;
            skip = 0;
            continue;
        }
        if (c == '}') {
            flushBytes();
            // The outermost group stays, so groups.back() is valid even after stray closing
            // braces.
            if (groups.size() > 1)
                groups.pop_back();
            skip = 0;
            continue;
        }
        if (c == '\\' && i + 1 < n) {
            const char next = rtf[i + 1];
            if (next == '\'' && i + 3 < n) {
                const int value = QByteArray(rtf.constData() + i + 2, 2).toInt(nullptr, 16);
                i += 3;
                if (skip > 0) {
                    --skip;
                    continue;
                }
                pendingBytes.append(char(value));
                continue;
            }
            if (next == '*') {
                groups.back().hidden = true;
                ++i;
                continue;
            }
            if (!std::isalpha(static_cast<unsigned char>(next))) {
                ++i;
                if (next == '\\' || next == '{' || next == '}')
                    put(QString(QLatin1Char(next)));
                else if (next == '~')
                    put(QString(QChar(0x00A0)));
                else if (next == '\n' || next == '\r')
                    put(QStringLiteral("\n"));
                continue;
            }
            // A control word is letters, an optional number and at most one space that ends it. In
            // "\b0 text" the word is "b", the number is 0, and i is left on the space so that the
            // loop goes on at "t".
            qsizetype j = i + 1;
            while (j < n && std::isalpha(static_cast<unsigned char>(rtf[j])))
                ++j;
            const QByteArray word = rtf.mid(i + 1, j - i - 1);
            qsizetype k = j;
            if (k < n && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) {
                ++k;
                while (k < n && k - j < 12 && std::isdigit(static_cast<unsigned char>(rtf[k])))
                    ++k;
            }
            const bool hasNumber = k > j;
            const int number = hasNumber ? rtf.mid(j, k - j).toInt() : 0;
            if (k < n && rtf[k] == ' ')
                ++k;
            i = k - 1;
            if (isHiddenDestination(word)) {
                groups.back().hidden = true;
            } else if (word == "par" || word == "line" || word == "row") {
                put(QStringLiteral("\n"));
            } else if (word == "tab" || word == "cell") {
                put(QStringLiteral("\t"));
            } else if (word == "uc") {
                groups.back().skipAfterUnicode = qBound(0, number, 10);
            } else if (word == "u" && hasNumber) {
                // The number is a signed 16-bit value, so -10179 means 55357. Characters beyond 16
                // bits come as two escapes, whose halves are appended one after the other and form
                // a pair in the QString.
                const int code = number < 0 ? number + 65536 : number;
                put(QString(QChar(char16_t(code))));
                skip = groups.back().skipAfterUnicode;
            } else if (word == "emdash") {
                put(QString(QChar(0x2014)));
            } else if (word == "endash") {
                put(QString(QChar(0x2013)));
            } else if (word == "bullet") {
                put(QString(QChar(0x2022)));
            } else if (word == "lquote" || word == "rquote") {
                put(QString(QChar(word == "lquote" ? 0x2018 : 0x2019)));
            } else if (word == "ldblquote" || word == "rdblquote") {
                put(QString(QChar(word == "ldblquote" ? 0x201C : 0x201D)));
            }
            continue;
        }
        // Raw line breaks only lay out the source; they are neither text nor fallback characters,
        // hence the test before the skip.
        if (c == '\r' || c == '\n')
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            pendingBytes.append(c);
            continue;
        }
        flushBytes();
        if (!groups.back().hidden)
            out += QLatin1Char(c);
    }
    // Waiting bytes are not counted by the loop, so this flush can overshoot: with limit 3, "ab"
    // and three waiting bytes make five characters, cut back to three.
    flushBytes();
    return out.left(limit);
}
