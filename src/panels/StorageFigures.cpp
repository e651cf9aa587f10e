#include "panels/StorageFigures.h"

#include "core/L.h"
#include "storage/StorageText.h"

namespace StorageFigures {

QString size(qint64 bytes)
{
    QString text = StorageText::gb(bytes);
    if (L::isArabic()) {
        // The short units Arabic storage screens use: the long words would
        // push a card's title out of its header.
        text.replace(QStringLiteral(" GB"), QStringLiteral(" غ.ب"));
        text.replace(QStringLiteral(" TB"), QStringLiteral(" ت.ب"));
        text = L::arabicDigits(text);
    }
    return text;
}

QString share(qint64 part, qint64 whole) { return L::digits(StorageText::percent(part, whole)); }

QString exact(qint64 bytes)
{
    if (!L::isArabic())
        return StorageText::exact(bytes);
    return L::n(bytes) + QStringLiteral(" بايت");
}

QString separator() { return L::dot(); }

} // namespace StorageFigures
