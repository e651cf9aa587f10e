/*
 * Text is turned into one block of bytes and back: UTF-8 when its UTF-16 is valid, else a mark
 * byte followed by the raw units. Empty text has no block, so the readers test for that before
 * they look at the bytes.
 */
#include "core/CompactText.h"

#include <cstring>

namespace {
constexpr char wideMark = char(0xFF);
}

CompactText& CompactText::operator=(const QString& text)
{
    if (text.isEmpty()) {
        held_.reset();
        return *this;
    }
    auto* held = new Held;
    // Encoding a lone surrogate as UTF-8 would replace it, so such text is kept raw.
    if (QStringView(text).isValidUtf16()) {
        held->bytes = text.toUtf8();
        held->bytes.squeeze();
    } else {
        const qsizetype length = text.size() * qsizetype(sizeof(QChar));
        // Three units take 1 + 3 × 2 = 7 bytes.
        held->bytes = QByteArray(1 + length, Qt::Uninitialized);
        held->bytes[0] = wideMark;
        memcpy(held->bytes.data() + 1, text.constData(), size_t(length));
    }
    held_.reset(held);
    return *this;
}

QString CompactText::toString() const
{
    if (!held_)
        return {};
    if (!isWide())
        return QString::fromUtf8(held_->bytes);
    const qsizetype units = (held_->bytes.size() - 1) / qsizetype(sizeof(QChar));
    QString text(units, Qt::Uninitialized);
    // The units start one byte in, perhaps misaligned, so they are copied as bytes and not read as
    // QChar.
    memcpy(text.data(), held_->bytes.constData() + 1, size_t(units) * sizeof(QChar));
    return text;
}

QByteArray CompactText::toUtf8() const
{
    if (!held_)
        return {};
    return isWide() ? toString().toUtf8() : held_->bytes;
}

bool CompactText::longerThan(qsizetype units) const
{
    if (!held_)
        return false;
    if (isWide())
        return (held_->bytes.size() - 1) / qsizetype(sizeof(QChar)) > units;
    // A UTF-8 text never has more UTF-16 units than bytes.
    return held_->bytes.size() > units && toString().size() > units;
}
