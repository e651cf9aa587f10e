#include "securerecords/StrictBase64.h"

namespace StrictBase64 {

QString encode(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QByteArray> decode(const QString& text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    const QByteArray ascii = text.toLatin1();
    auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Re-encoding catches what the decoder forgives: missing or misplaced
    // padding and stray bits after the last byte.
    if (!decoded || decoded.decoded.toBase64() != ascii)
        return std::nullopt;
    return std::move(decoded.decoded);
}

} // namespace StrictBase64
