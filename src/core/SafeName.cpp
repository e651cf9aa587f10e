#include "core/SafeName.h"

namespace {

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

} // namespace

namespace SafeName {

QString withoutControls(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        if (!isControl(c))
            out += c;
    return out;
}

bool isSafeComponent(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')))
        return false;
    for (const QChar c : name)
        if (isControl(c))
            return false;
    return true;
}

} // namespace SafeName
