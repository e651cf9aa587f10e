#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Text operations that need ICU: user-perceived characters, folding, relative dates.
namespace Unicode {

// The text cut into user-perceived characters (grapheme clusters).
QStringList graphemes(const QString& text);
int graphemeCount(const QString& text);
// The first `count` user-perceived characters of the text.
QString leftGraphemes(const QString& text, int count);

// Case- and diacritic-insensitive form with no locale ("Café" -> "cafe").
QString fold(const QString& text);
// Compatibility composition (NFKC): "ﬁ" -> "fi", "Å" (A and ring) -> "Å".
QString nfkc(const QString& text);

bool isLetter(char32_t c);
bool isLetterOrNumber(char32_t c);
bool isWhiteSpace(char32_t c);
// The first code point of a text (0 for an empty text).
char32_t firstCodePoint(const QString& text);

enum class RelativeUnit { second, minute, hour, day, week, month, year };
// "2 hours ago", "in 3 days" in the given ICU locale ("en_GB", "ar@numbers=arab").
QString relative(double amount, RelativeUnit unit, const QString& localeId);
// A moment as a medium date with a short time in the local time zone, the
// date said as "Today" or "Yesterday" when it is one of those.
QString relativeDateTime(const QDateTime& moment, const QString& localeId);
// The date of a moment alone, in the local time zone, in one of the locale's
// styles: short "04/03/2025", medium "4 Mar 2025", long "4 March 2025" (en_GB).
enum class DateStyle { shortStyle, medium, longStyle };
QString date(const QDateTime& moment, DateStyle style, const QString& localeId);

} // namespace Unicode
