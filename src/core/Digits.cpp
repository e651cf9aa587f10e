/*
 * Converts digits between the Arabic-Indic, Persian and Western sets by their distance from each
 * set's zero, which works because the ten digits of a set are consecutive code points. It also
 * supplies digit runs and a currency pattern as text for callers to use.
 */
#include "core/Digits.h"

namespace {

constexpr char16_t arabicZero = 0x0660;
constexpr char16_t persianZero = 0x06F0;

bool isArabicDigit(char16_t c) { return c >= arabicZero && c <= arabicZero + 9; }
bool isPersianDigit(char16_t c) { return c >= persianZero && c <= persianZero + 9; }

QString run(char16_t zero)
{
    QString digits;
    for (int d = 0; d < 10; ++d)
        digits += QChar(char16_t(zero + d));
    return digits;
}

} // namespace

namespace Digits {

QString arabic() { return run(arabicZero); }
QString persian() { return run(persianZero); }

// Dots and a single space inside an abbreviation are optional. The group does not capture, so it
// leaves the group numbers of a surrounding pattern unchanged.
QString arabicMoney()
{
    return QStringLiteral("(?:ر\\.?\\s?س|د\\.?\\s?إ|د\\.?\\s?ب|د\\.?\\s?ك|ر\\.?\\s?ق|ر\\.?\\s?ع|ج\\.?\\s?م|ريال|دينار|درهم|جنيه)");
}

QString western(const QString& text)
{
    bool any = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // This range also takes in the separators U+066B and U+066C. Text with nothing in range is
        // returned as it is, without building a new string.
        if ((u >= 0x0660 && u <= 0x066C) || isPersianDigit(u)) {
            any = true;
            break;
        }
    }
    if (!any)
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // U+0663 lies 3 past its zero and becomes "3"; "١٬٢٥٠٫٥" becomes "1,250.5".
        if (isArabicDigit(u))
            out += QChar(char16_t(u'0' + (u - arabicZero)));
        else if (isPersianDigit(u))
            out += QChar(char16_t(u'0' + (u - persianZero)));
        else if (u == 0x066B)
            out += QLatin1Char('.');
        else if (u == 0x066C)
            out += QLatin1Char(',');
        else
            out += c;
    }
    return out;
}

// Digits alone count here; a separator without any does not.
bool isArabic(const QString& text)
{
    for (const QChar c : text)
        if (isArabicDigit(c.unicode()) || isPersianDigit(c.unicode()))
            return true;
    return false;
}

QString arabic(qint64 number)
{
    QString out;
    // A minus sign is not a digit and stays: -12 gives "-١٢".
    for (const QChar c : QString::number(number))
        out += c.isDigit() ? QChar(char16_t(arabicZero + (c.unicode() - u'0'))) : c;
    return out;
}

} // namespace Digits
