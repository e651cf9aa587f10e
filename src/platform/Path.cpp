/*
 * Converts paths between QString and the kernel's bytes and takes them apart, cleans, resolves and
 * compares them. encode and decode are a pair: a byte that decode cannot read as UTF-8 becomes a
 * lone surrogate, which encode turns back into that byte. Cleaning, splitting and comparing work
 * on the text alone; resolved also asks the file system, and passes its text through encode and
 * decode on the way.
 */
#include "platform/Path.h"

#include <QStringList>
#include <optional>
#include <cstdlib>

namespace Path {

namespace {

// Packs the code point six bits at a time behind a lead byte that tells the length. U+20AC takes
// the three-byte branch: 0xE0 | 2, 0x80 | 0x02, 0x80 | 0x2C, giving E2 82 AC.
void appendUtf8(QByteArray& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at p (and its code point), 0 if invalid.
int utf8Sequence(const unsigned char* p, qsizetype left, char32_t& cp)
{
    const unsigned c = p[0];
    int length = 0;
    // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2. For C3 A9
    // the lead leaves 3, and the next byte makes it (3 << 6) | 0x29 = 0xE9.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (length > left)
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    // Overlong forms are refused because encode would write them back shorter, naming another
    // file. Encoded surrogates are refused so that they cannot be mistaken for the ones decode
    // uses to carry raw bytes.
    if (length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
        return 0;
    if (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))
        return 0;
    return length;
}

std::optional<QString> realPath(const QString& path)
{
    // With a null buffer realpath allocates the result itself, hence the free below. It fails when
    // some component does not exist.
    char* resolved = ::realpath(encode(path).constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    const QString result = decode(QByteArray(resolved));
    std::free(resolved);
    return result;
}

} // namespace

QByteArray encode(const QString& path)
{
    QByteArray out;
    out.reserve(path.size() * 3 / 2);
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = path.at(i).unicode();
        if (u < 0x80) {
            // Pairs must be tested before the raw-byte range: the low half of a real pair can
            // itself lie in U+DC80 to U+DCFF.
            out += char(u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(path.at(i + 1).unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(u, path.at(i + 1).unicode()));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            out += char(u - 0xDC00); // a raw byte carried through decode
        } else if (QChar::isSurrogate(u)) {
            // A lone surrogate outside the raw-byte range stands for no byte and has no valid
            // UTF-8 form, so it becomes the replacement character.
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

QString decode(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            out += QChar(p[i++]);
            continue;
        }
        char32_t cp = 0;
        const int length = utf8Sequence(p + i, n - i, cp);
        if (length == 0) {
            // Consumes one byte only, so that reading resumes at the very next one. A stray E9
            // becomes U+DCE9, and encode subtracts 0xDC00 to get E9 back.
            out += QChar(char16_t(0xDC00 + p[i++]));
            continue;
        }
        if (cp >= 0x10000) {
            out += QChar(QChar::highSurrogate(cp));
            out += QChar(QChar::lowSurrogate(cp));
        } else {
            out += QChar(char16_t(cp));
        }
        i += length;
    }
    return out;
}

// Most paths are already clean, and a batch cleans two per file.
bool isClean(QStringView path)
{
    if (path == u"/")
        return true;
    if (path.endsWith(u'/'))
        return false;
    qsizetype start = path.startsWith(u'/') ? 1 : 0;
    while (start <= path.size()) {
        qsizetype end = path.indexOf(u'/', start);
        if (end < 0)
            end = path.size();
        const QStringView part = path.sliced(start, end - start);
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
        start = end + 1;
    }
    return true;
}

QString clean(const QString& path)
{
    if (path.isEmpty() || isClean(path))
        return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    QStringList kept;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QStringLiteral("."))
            continue;
        if (part == QStringLiteral("..")) {
            // "a/../../b" becomes "../b": the first ".." removes "a", the second finds nothing to
            // remove and is kept. In "/a/../../b" the second is dropped, since the root has no
            // parent, which gives "/b".
            if (!kept.isEmpty() && kept.constLast() != QStringLiteral(".."))
                kept.removeLast();
            else if (!absolute)
                kept.append(part); // a relative path may climb above its start
            continue;
        }
        kept.append(part);
    }
    const QString joinedParts = kept.join(QLatin1Char('/'));
    if (absolute)
        return QLatin1Char('/') + joinedParts;
    return joinedParts.isEmpty() ? QStringLiteral(".") : joinedParts;
}

QString resolved(const QString& path)
{
    if (const auto real = realPath(path))
        return *real;
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed.isEmpty() || trimmed == QStringLiteral("/"))
        return QStringLiteral("/");
    // Recurses upwards until realpath succeeds on an ancestor, then adds the missing names on the
    // way back. If /a/link leads to /b and "new" does not exist, "/a/link/new" gives "/b/new".
    const QString base = resolved(parentOf(trimmed));
    const QString name = lastComponent(trimmed);
    if (name.isEmpty() || name == QStringLiteral("."))
        return base;
    // The base has its links resolved already, so taking its parent as text follows the link's
    // target, not the folder that holds the link.
    if (name == QStringLiteral(".."))
        return parentOf(base);
    return joined(base, name);
}

QString lastComponent(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A slash at index 0 belongs to a top-level name, whose parent is the root and not an empty
    // string.
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool isBelow(const QString& path, const QString& folder)
{
    if (path == folder)
        return true;
    // The added slash makes the match end at a component boundary; the root already ends in one,
    // and "//" would match no ordinary path below it.
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") && !name.contains(QLatin1Char('/'));
}

} // namespace Path
