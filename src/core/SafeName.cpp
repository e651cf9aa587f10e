/*
 * Turns typed text into names that can be stored, or into a reason for refusing them. typedName
 * strips invisible characters, replaces separators, trims, refuses a leading dot and then cuts to
 * length; typedFolder runs it on each level of a path. The order matters, since each check relies
 * on what the earlier steps removed.
 */
#include "core/SafeName.h"

#include "core/L.h"
#include "platform/Path.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

bool isBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// The spaces are part of the separator: "a / b" is two levels, while "a/b" is one, which typedName
// turns into "a-b".
const QString levelSeparator = QStringLiteral(" / ");

// Why a typed name that begins with a dot is refused, in the words of what
// was typed: "../x" and ".." point at the folder above, "./x" and "." at this
// one, anything else would be a hidden name.
QString leadingDotProblem(const QString& typed)
{
    static const QRegularExpression separator(QStringLiteral("[/\\\\]"));
    // Only the part before the first slash or backslash decides: "../x" gives "..", while ".git/x"
    // gives ".git" and falls through to the last message.
    const QString first = typed.section(separator, 0, 0).trimmed();
    if (first == QLatin1String(".."))
        return L::t(QStringLiteral("“..” stands for the folder above, not a name: type just the name."),
                    QStringLiteral("«..» تعني المجلد الأعلى وليست اسمًا: اكتب الاسم وحده."));
    if (first == QLatin1String("."))
        return L::t(QStringLiteral("“.” stands for this folder, not a name: type just the name."),
                    QStringLiteral("«.» تعني هذا المجلد وليست اسمًا: اكتب الاسم وحده."));
    return L::t(QStringLiteral("A name can't begin with a dot: the file manager would hide it."),
                QStringLiteral("لا يمكن أن يبدأ الاسم بنقطة: سيخفيه مدير الملفات."));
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

QString withoutBidiControls(const QString& name)
{
    if (std::none_of(name.cbegin(), name.cend(), isBidiControl))
        return name;
    QString out;
    out.reserve(name.size());
    for (const QChar c : name)
        if (!isBidiControl(c))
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

QString capped(const QString& name, qsizetype maxBytes)
{
    // No UTF-16 unit takes more than three bytes of UTF-8.
    if (name.size() * 3 <= maxBytes || Path::encode(name).size() <= maxBytes)
        return name;
    // Whole user-perceived characters only: an accent or half of an emoji
    // never ends a name.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    // Counts UTF-16 units up to the end of the last character that fitted, while bytes counts
    // encoded bytes. For "aé" with maxBytes 2, "a" brings bytes to 1 and "é" to 3, so "a" is
    // returned. If even the first character is too long, the result is empty.
    qsizetype fits = 0;
    qsizetype bytes = 0;
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        bytes += Path::encode(name.mid(fits, at - fits)).size();
        if (bytes > maxBytes)
            break;
        fits = at;
    }
    return name.left(fits);
}

Typed typedName(const QString& typed, const QString& extension)
{
    // Invisible characters go first, or one standing before a dot would hide it from the check
    // below. This copy keeps its slashes for leadingDotProblem, because "../x" becomes "..-x"
    // after the replacement.
    const QString plain = withoutBidiControls(withoutControls(typed));
    QString name = plain;
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
    name = name.trimmed();
    if (name.isEmpty())
        return {{}, L::t(QStringLiteral("Type a name."), QStringLiteral("اكتب اسمًا."))};
    if (name.startsWith(QLatin1Char('.')))
        return {{}, leadingDotProblem(plain)};
    // The dot and the extension share the limit: "jpg" takes 4 bytes and leaves 251 for the name.
    const qsizetype room = nameMaxBytes - (extension.isEmpty() ? 0 : Path::encode(QLatin1Char('.') + extension).size());
    name = capped(name, std::max<qsizetype>(room, 1)).trimmed();
    // The name had text before the cut, so it is empty here only when its first character did not
    // fit.
    if (name.isEmpty())
        return {{}, L::t(QStringLiteral("Type a shorter extension."), QStringLiteral("اكتب امتدادًا أقصر."))};
    return {name, {}};
}

Typed typedFolder(const QString& typed)
{
    QStringList levels;
    // Control characters go before the split, so one sitting inside " / " cannot keep two levels
    // from separating.
    for (const QString& level : withoutControls(typed).split(levelSeparator)) {
        if (withoutBidiControls(level).trimmed().isEmpty())
            continue;
        // One refused level refuses the whole folder, with that level's reason.
        const Typed gated = typedName(level);
        if (!gated.ok())
            return gated;
        levels << gated.name;
    }
    // Nothing but empty levels was typed, so this borrows typedName's refusal of an empty name.
    if (levels.isEmpty())
        return typedName(QString());
    return {levels.join(levelSeparator), {}};
}

} // namespace SafeName
