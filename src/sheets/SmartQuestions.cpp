#include "sheets/SmartQuestions.h"

#include "platform/Unicode.h"

namespace SmartQuestions {

QString key(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString kept;
    for (const QString& character : Unicode::graphemes(Unicode::fold(text).toLower()))
        if (Unicode::isLetterOrNumber(Unicode::firstCodePoint(character)))
            kept += character;
    return kept;
}

} // namespace SmartQuestions
