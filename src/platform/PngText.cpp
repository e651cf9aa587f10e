/*
 * Looks up one keyword among a PNG's text chunks by walking the file from chunk to chunk. Chunks
 * of other types are skipped unread; a text chunk is loaded and handed to textOf(), which knows
 * the three layouts and inflates where needed. The walk stops at the first match, at IEND, at a
 * short read or after a fixed number of chunks.
 */
#include "platform/PngText.h"

#include <QFile>
#include <QLoggingCategory>
#include <QtEndian>

Q_LOGGING_CATEGORY(pngLog, "com.varnok.tresk.png")

namespace {

const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
// Text chunks are small; anything bigger is damage or a trick, never read whole.
constexpr quint32 largestTextChunk = 1 << 20;
// Bounds the walk for a file made of endless tiny chunks that never reaches IEND.
constexpr int mostChunks = 4096;

// zlib data as qUncompress wants it: prefixed with the expected size (a bound).
std::optional<QByteArray> inflate(const QByteArray& deflated)
{
    QByteArray prefixed(4, '\0');
    qToBigEndian<quint32>(largestTextChunk, prefixed.data());
    prefixed += deflated;
    QByteArray out = qUncompress(prefixed);
    // qUncompress reports failure as an empty array, so data that truly inflates to nothing is
    // also treated as unreadable.
    if (out.isEmpty() && !deflated.isEmpty())
        return std::nullopt;
    return out;
}

// The text of one chunk when its keyword matches.
std::optional<QString> textOf(const QByteArray& type, const QByteArray& data, const QByteArray& keyword)
{
    // The keyword ends at the first NUL: for "Software", NUL, "abc" the index is 8 and the rest is
    // "abc".
    const qsizetype nul = data.indexOf('\0');
    if (nul < 0 || data.left(nul) != keyword)
        return std::nullopt;
    const QByteArray rest = data.mid(nul + 1);
    if (type == "tEXt")
        return QString::fromLatin1(rest);
    if (type == "zTXt") {
        // The byte after the keyword is the compression method; 0, zlib, is the only one accepted.
        if (rest.isEmpty() || rest.at(0) != 0)
            return std::nullopt;
        const auto text = inflate(rest.mid(1));
        return text ? std::optional<QString>(QString::fromLatin1(*text)) : std::nullopt;
    }
    // iTXt: compression flag, method, language tag NUL, translated keyword NUL, text.
    if (rest.size() < 2)
        return std::nullopt;
    const bool compressed = rest.at(0) != 0;
    // The search starts at 2 because the flag and method bytes may themselves be zero. With 0, 0,
    // "en", NUL, NUL, "Hi" the language ends at 4, the translated keyword at 5, and the text
    // starts at 6.
    const qsizetype languageEnd = rest.indexOf('\0', 2);
    const qsizetype translatedEnd = languageEnd < 0 ? -1 : rest.indexOf('\0', languageEnd + 1);
    if (translatedEnd < 0)
        return std::nullopt;
    QByteArray text = rest.mid(translatedEnd + 1);
    if (compressed) {
        const auto inflated = inflate(text);
        if (!inflated)
            return std::nullopt;
        text = *inflated;
    }
    return QString::fromUtf8(text);
}

} // namespace

std::optional<QString> PngText::value(const QString& path, const QString& keyword)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(pngLog) << "cannot open" << path << file.errorString();
        return std::nullopt;
    }
    if (file.read(8) != signature)
        return std::nullopt;
    const QByteArray wanted = keyword.toLatin1();
    for (int i = 0; i < mostChunks; ++i) {
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            return std::nullopt;
        // The length counts only the data, not the type or check sum. It is widened to 64 bits
        // before 4 is added below, since a length near the 32-bit limit would wrap to a tiny skip.
        const quint32 length = qFromBigEndian<quint32>(header.constData());
        const QByteArray type = header.mid(4, 4);
        if (type == "IEND")
            return std::nullopt;
        const bool isText = type == "tEXt" || type == "zTXt" || type == "iTXt";
        if (isText && length <= largestTextChunk) {
            const QByteArray data = file.read(length);
            if (data.size() != qsizetype(length))
                return std::nullopt;
            if (auto text = textOf(type, data, wanted))
                return text;
            // Reached when the keyword differs or the chunk is malformed; without this step the
            // next header would be read four bytes early.
            file.skip(4); // the chunk's check sum
        } else if (!file.skip(qint64(length) + 4)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}
