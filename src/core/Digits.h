#pragma once

#include <QString>

// Conversions between Western and Arabic-Indic digits, for file names,
// document text and the user's rules.
namespace Digits {

// U+0660..U+0669 and the Persian U+06F0..U+06F9, in value order.
QString arabic();
QString persian();
// A pattern group matching Arabic currency abbreviations and words.
QString arabicMoney();

// Arabic-Indic and Persian digits and the Arabic separators made Western.
QString western(const QString& text);
bool isArabic(const QString& text);
// The decimal text of the number in Arabic-Indic digits, whatever the language.
QString arabic(qint64 number);

} // namespace Digits
