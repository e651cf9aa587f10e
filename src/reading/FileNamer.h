#pragma once

#include "core/DariVado.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <vector>

// Clear names for files whose names say nothing ("IMG_2041" becomes
// "Paris – 2 October 2025"), built from what reading learned about them, and
// tidier forms of merely messy names. Stateless: every function may run on any
// thread. Fixed words and month names are English; the one Arabic form is the
// Arabic invoice or receipt name.
namespace FileNamer {

// The user's switch for clear names (on unless a Boolean false is stored).
QString enabledKey(); // "giveClearNames"
bool isEnabled();
void setEnabled(bool on);

// The longest proposed name, in characters.
inline constexpr int longest = 64;

// A proposal (a name without extension) for every file that gets one.
QHash<QUuid, QString> suggestions(const std::vector<DariVado>& files);
std::optional<QString> suggestion(const DariVado& file);
// The name plus "." and the file's extension when it has one.
QString fileName(const QString& name, const DariVado& file);

// Whether a stem says nothing: camera counters, capture stamps, scanner and
// download defaults, bare numbers and ids.
bool isVague(const QString& stem);
// The stem with percent escapes, a doubled extension and unsafe characters
// tidied away; none when that changes nothing.
std::optional<QString> tidied(const DariVado& file);
// The text made safe and short enough for a file name. Never empty, "." or
// "..": "Untitled" when nothing usable is left, so a name typed or read from
// outside can always stand as a file name.
QString clean(const QString& text);
// The same clean-up, but none when nothing usable is left (the naming rules
// then propose nothing rather than "Untitled").
std::optional<QString> cleaned(const QString& text);
// "2 October 2025" in the current time zone, whatever the interface language.
std::optional<QString> dateName(const std::optional<QDateTime>& date);
// Place or first label, with the date: "Paris – 2 October 2025", "Beach photo".
std::optional<QString> photoName(const DariVado& file);
// The first title-like line among the first eight lines of a text.
std::optional<QString> titleLine(const QString& text);
// The first words of a transcript as a title.
std::optional<QString> spokenTitle(const QString& transcript);
// Whether a candidate name reads as words rather than codes or numbers.
bool reads(const QString& name);
// Whether a line is a clock, a weekday with a date, or a version line.
bool isClockOrMenuBar(const QString& line);

// Subjects of screenshots and names of invoices, from the recognised text.

// The chat apps recognised on AI-chat screenshots, in the order tried.
const QStringList& chatApps();
// "ChatGPT – How do I rename files in bulk", "example.com – Headline",
// "Code – func load"; not cleaned and without a date.
std::optional<QString> screenshotName(const DariVado& file);
// The first web domain in a text, lower-cased, without scheme or "www.".
std::optional<QString> domain(const QString& text);
// "Invoice INV-2041 – £1,250.00", "Receipt – Order 112-4482", or the Arabic
// form; none when neither a number nor an amount is found.
std::optional<QString> invoiceName(const DariVado& file);
// The trimmed first group of the first match of a case-insensitive pattern in
// the file's text; none when the pattern does not compile or finds nothing.
using FirstCapture = std::function<std::optional<QString>(const QString& pattern)>;
std::optional<QString> arabicInvoiceName(const DariVado& file, const FirstCapture& first);

} // namespace FileNamer
