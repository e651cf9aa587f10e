#include "platform/Wildcard.h"

#include <clocale>
#include <fnmatch.h>
#include <locale.h>

namespace Wildcard {

bool matches(const QString& pattern, const QString& name)
{
    // A process started under the C locale would make "?" match one byte of a
    // multi-byte letter; the match always runs under C.UTF-8 on this thread.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
    const locale_t previous = utf8 ? uselocale(utf8) : locale_t(nullptr);
    const int result = fnmatch(pattern.toUtf8().constData(), name.toUtf8().constData(), 0);
    if (utf8)
        uselocale(previous);
    return result == 0;
}

} // namespace Wildcard
