#include "planning/KnownProjects.h"

#include "platform/IcuRegex.h"
#include "platform/Unicode.h"

namespace KnownProjects {

bool mentions(const QString& text, const QString& word)
{
    // An empty word would "stand" in any empty text; it names nothing.
    if (word.isEmpty())
        return false;
    // The regex engine ignores case but not accents, so both sides are folded
    // first; the boundaries then see the folded letters.
    const IcuRegex whole(QStringLiteral("(?<![\\p{L}\\p{N}])") + IcuRegex::escaped(Unicode::fold(word))
                             + QStringLiteral("(?![\\p{L}\\p{N}])"),
                         true);
    return whole.search(Unicode::fold(text));
}

} // namespace KnownProjects
