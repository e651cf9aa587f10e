#include "securerecords/SecretKey.h"

#include "securerecords/VaultCrypto.h"
#include "securerecords/VaultFormat.h"

namespace {

constexpr int keyBytes = 16;
constexpr int symbolCount = 26; // 128 bits and two zero bits, 5 bits a symbol

// Bit `index` of the key, most significant bit of each byte first; the two
// bits past the 128th are zero.
int keyBit(const QByteArray& bytes, int index)
{
    if (index >= keyBytes * 8 || index / 8 >= bytes.size())
        return 0;
    return (uchar(bytes[index / 8]) >> (7 - index % 8)) & 1;
}

} // namespace

SecretKey SecretKey::make()
{
    return SecretKey{VaultCrypto::randomBytes(keyBytes)};
}

QString SecretKey::text() const
{
    QString out(VaultFormat::version);
    for (int symbol = 0; symbol < symbolCount; ++symbol) {
        if (symbol % 5 == 0 && symbol < 25)
            out += QLatin1Char('-');
        int value = 0;
        for (int bit = 0; bit < 5; ++bit)
            value = (value << 1) | keyBit(bytes, symbol * 5 + bit);
        out += VaultFormat::secretKeyLetters[value];
    }
    return out;
}

std::optional<SecretKey> SecretKey::fromText(const QString& text)
{
    QString symbols;
    for (const QChar c : text.toUpper()) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            symbols += c;
    }
    // The tag is taken off only when the symbols follow it: a key typed
    // without it may itself start with the tag's letters.
    if (symbols.size() == VaultFormat::version.size() + symbolCount && symbols.startsWith(VaultFormat::version))
        symbols.remove(0, VaultFormat::version.size());
    if (symbols.size() != symbolCount)
        return std::nullopt;

    QByteArray bytes(keyBytes, '\0');
    int bitIndex = 0;
    for (const QChar c : symbols) {
        const int value = int(VaultFormat::secretKeyLetters.indexOf(c));
        if (value < 0)
            return std::nullopt;
        for (int bit = 4; bit >= 0; --bit, ++bitIndex) {
            const int set = (value >> bit) & 1;
            if (bitIndex >= keyBytes * 8) {
                if (set)
                    return std::nullopt; // the two padding bits must be zero
            } else if (set) {
                bytes[bitIndex / 8] = char(uchar(bytes[bitIndex / 8]) | (0x80 >> (bitIndex % 8)));
            }
        }
    }
    return SecretKey{bytes};
}
