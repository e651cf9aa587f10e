#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

class Defaults;

// The suite-wide interface language (shared by the maker's programs), the
// direction it implies, and the working functions behind the L facade.
namespace VKLanguage {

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

Choice choice();
// Stores the choice for every program of the suite and tells them; the running
// interface keeps its language until the relaunch.
void setChoice(Choice choice);

// Migration from the old per-program key and the language step of launch.
void applyAtLaunch(const std::optional<QString>& oldKey = QStringLiteral("appLanguage"));
void mirrorIfArabic(Defaults& arguments);

// Fixed at first read for the whole run.
bool isArabic();
Qt::LayoutDirection direction();
// Fixes the language of this run without reading any setting (tests,
// self-checks); none makes the next read decide again from the settings.
void fixLanguageForRun(std::optional<bool> arabic);

QString localeId(); // "ar@numbers=arab" or "en_GB"
QLocale locale();

QString t(const QString& english, const QString& arabic);
QString n(qint64 number);
QString count(qint64 number, const QString& one, const QString& other, const QString& arOne,
    const QString& arTwo, const QString& arFew, const QString& arMany);
// Western digits made Arabic-Indic when the interface is Arabic.
QString digits(const QString& text);
// The same conversion whatever the interface language.
QString arabicDigits(const QString& text);
QString ago(const QDateTime& date, const QDateTime& reference);

} // namespace VKLanguage
