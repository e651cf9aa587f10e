#pragma once

#include "core/SignInWords.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class Defaults;

// The interface language (shared by the maker's programs), the direction it
// implies, and every text the program shows: each part of the program picks
// its English/Arabic pair through here.
namespace L {

// --- The language choice ---------------------------------------------------

enum class Choice { automatic, en, ar };
inline constexpr std::array<Choice, 3> allCases {Choice::automatic, Choice::en, Choice::ar};

QString rawValue(Choice choice);
std::optional<Choice> choiceFromRaw(const QString& raw);
QString title(Choice choice);
// The preferred-languages list the choice imposes (none for automatic).
QStringList appleLanguages(Choice choice);

inline const QString key = QStringLiteral("language");
inline const QString changed = QStringLiteral("com.varnok.languageChanged");
inline const QString preferredLanguagesKey = QStringLiteral("AppleLanguages");

Choice chosen();
// The choice as its raw text ("auto", "en", "ar").
QString choice();
// Stores the choice for every program of the suite and tells them; the running
// interface keeps its language until the relaunch.
void setChoice(Choice choice);
// An unknown text is stored as "auto".
void setChoice(const QString& raw);

// Migration from the old per-program key and the language step of launch.
void applyAtLaunch(const std::optional<QString>& oldKey = QStringLiteral("appLanguage"));
void mirrorIfArabic(Defaults& arguments);
// Run once before the application object exists.
void prepareLaunch(bool followChoice = true);

// Fixed at first read for the whole run.
bool isArabic();
Qt::LayoutDirection direction();
// Fixes the language of this run without reading any setting (tests,
// self-checks); none makes the next read decide again from the settings.
void fixLanguageForRun(std::optional<bool> arabic);

QString localeId(); // "ar@numbers=arab" or "en_GB"
QLocale locale();

// --- Texts -----------------------------------------------------------------

QString t(const QString& english, const QString& arabic);
QString n(qint64 number);
// The mark between the parts of a line (" · "). In Arabic a middle dot beside
// Arabic-Indic digits reads as a zero ("٠"), so there it is a dash (" — ").
QString dot();
// The same with two spaces on each side.
QString wideDot();
// "and 3 more". In Arabic "and" joins the word after it, so it never stands
// against a digit: "وغيرها (٣)".
QString andMore(qint64 number);
QString count(qint64 number, const QString& one, const QString& other, const QString& arOne,
    const QString& arTwo, const QString& arFew, const QString& arMany);
// Western digits made Arabic-Indic when the interface is Arabic. Text inside
// an isolate made by name() is left as it is, and so is a "%1" placeholder.
QString digits(const QString& text);
// Any text from outside the sentence (a file or folder name, a host, text read
// from a file, a version) wrapped in first-strong isolates, so that neither the
// digit conversion nor the bidirectional layout of the sentence around it can
// change what it shows. A line break inside it reads as a space.
QString name(const QString& text);
// A name between the quotation marks of the interface language (“…” or «…»).
QString quoted(const QString& text);
// Names joined as a sentence lists them: "A, B and C" or "A، B وC"; Arabic
// joins names that do not all begin in Arabic with a "و" standing apart
// between every two ("A و B و C"), as a comma would cling to a Latin name.
QString list(const QStringList& names);
// The same without the closing "and", for a list that goes on ("A, B, C").
QString series(const QStringList& names);
// The same conversion whatever the interface language.
QString arabicDigits(const QString& text);
QString ago(const QDateTime& date, const QDateTime& reference = QDateTime::currentDateTimeUtc());

// The grammatical case of a counted noun in an Arabic sentence: the subject
// takes the nominative ("بقي ملفان"), the object of a verb the accusative
// ("رتّب ملفين", "رتّب ملفًا واحدًا") and the noun after a preposition the
// genitive ("في ملفين"). English and the forms with digits read the same in
// every case.
enum class Case { nominative, accusative, genitive };

QString files(qint64 n, Case grammaticalCase = Case::nominative);
QString folders(qint64 n, Case grammaticalCase = Case::nominative);
QString photos(qint64 n, Case grammaticalCase = Case::nominative);
QString copies(qint64 n, Case grammaticalCase = Case::nominative);
QString duplicates(qint64 n, Case grammaticalCase = Case::nominative);
QString faces(qint64 n, Case grammaticalCase = Case::nominative);
QString levels(qint64 n, Case grammaticalCase = Case::nominative);
QString things(qint64 n, Case grammaticalCase = Case::nominative);
QString macs(qint64 n, Case grammaticalCase = Case::nominative);

VKSignInWords signInWords();

} // namespace L
