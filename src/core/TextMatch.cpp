#include "core/TextMatch.h"

#include "platform/IcuRegex.h"
#include "platform/Unicode.h"

#include <QHash>
#include <algorithm>

namespace TextMatch {

QString key(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Plain ASCII needs no folding: its letters and digits are the key.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        QString kept;
        kept.reserve(text.size());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u >= u'A' && u <= u'Z')
                kept += QChar(u + (u'a' - u'A'));
            else if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
                kept += c;
        }
        return kept;
    }
    QString kept;
    for (const QString& character : Unicode::graphemes(Unicode::fold(text).toLower()))
        if (Unicode::isLetterOrNumber(Unicode::firstCodePoint(character)))
            kept += character;
    return kept;
}

bool mentions(const QString& text, const QString& word)
{
    // An empty word would "stand" in any empty text; it names nothing.
    if (word.isEmpty())
        return false;
    // The regex engine ignores case but not accents, so both sides are folded
    // first; the boundaries then see the folded letters.
    // Compiling a case-blind pattern with letter classes costs about a millisecond,
    // and planning asks for the same few words on every file: each thread keeps
    // the patterns it made.
    thread_local QHash<QString, IcuRegex> made;
    const QString folded = Unicode::fold(word);
    auto whole = made.constFind(folded);
    if (whole == made.constEnd()) {
        if (made.size() > 512)
            made.clear();
        whole = made.insert(folded, IcuRegex(QStringLiteral("(?<![\\p{L}\\p{N}])") + IcuRegex::escaped(folded)
                                                 + QStringLiteral("(?![\\p{L}\\p{N}])"),
                                             true));
    }
    return whole->search(Unicode::fold(text));
}

} // namespace TextMatch
