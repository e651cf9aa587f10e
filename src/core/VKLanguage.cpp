/*
 * Settles whether the run's interface is Arabic, caches the answer in one locked flag, and derives
 * direction, locale, wording, counts, digits and relative times from it. The person's choice is
 * stored in the shared settings and copied into the preferred-languages list, and it is that list
 * the decision reads. A later change of choice therefore leaves the cached flag alone, and
 * applyAtLaunch must come before the first isArabic. Arabic wording passes through arabicDigits,
 * which converts runs of digits unless their surroundings mark them as part of a name, path,
 * address or command option.
 */
#include "core/VKLanguage.h"

#include "core/Defaults.h"
#include "platform/DistributedNotifications.h"
#include "platform/Unicode.h"

#include <QCoreApplication>
#include <atomic>
#include <csignal>
#include <mutex>

namespace {

std::optional<bool> arabicFlag;
std::mutex flagMutex;

// The first entry that starts with "ar" or "en" decides and other languages are skipped, so "fr,
// ar, en" gives Arabic. A list with neither gives English.
bool decideArabic()
{
    QStringList preferred = Defaults::standard().stringList(VKLanguage::preferredLanguagesKey);
    if (preferred.isEmpty())
        preferred = QLocale::system().uiLanguages();
    for (const QString& language : preferred) {
        if (language.startsWith(QLatin1String("ar")))
            return true;
        if (language.startsWith(QLatin1String("en")))
            return false;
    }
    return false;
}

void writePreferredLanguages(VKLanguage::Choice choice)
{
    const QStringList languages = VKLanguage::appleLanguages(choice);
    // Automatic has an empty list. The key is removed rather than stored empty, so that no
    // language is imposed.
    if (languages.isEmpty())
        Defaults::standard().remove(VKLanguage::preferredLanguagesKey);
    else
        Defaults::standard().setStringList(VKLanguage::preferredLanguagesKey, languages);
}

// The strings tested here are graphemes. A digit carrying a combining mark is longer than one
// unit, so it does not count as a plain digit.
bool isAsciiDigit(const QString& c) { return c.size() == 1 && c.at(0) >= QLatin1Char('0') && c.at(0) <= QLatin1Char('9'); }

bool isAsciiLetter(const QString& c)
{
    return c.size() == 1 && c.at(0).unicode() < 0x80 && c.at(0).isLetter();
}

bool isGuard(const QString& c)
{
    static const QString guards = QStringLiteral("/_-~@#:\\");
    return c.size() == 1 && guards.contains(c.at(0));
}

bool isWhite(const QString& c) { return Unicode::isWhiteSpace(Unicode::firstCodePoint(c)); }

// Widens from `from` to the nearest white space on both sides. Callers pass the index of a
// character that is not white; startOut, when given, receives where the word begins.
QString wordAround(const QStringList& chars, int from, int* startOut)
{
    int start = from;
    while (start > 0 && !isWhite(chars[start - 1]))
        --start;
    int end = from;
    while (end < chars.size() && !isWhite(chars[end]))
        ++end;
    if (startOut)
        *startOut = start;
    return chars.mid(start, end - start).join(QString());
}

// Tells whether the digits in [start, end) belong to something that must stay typed as it is. A
// touching ASCII letter or guard is enough: "v2", "5GB", "file_3", "10:30". So is a dot after a
// letter of any script, as in "notes.7".
bool runKeepsWesternDigits(const QStringList& chars, int start, int end)
{
    if (start > 0) {
        const QString& before = chars[start - 1];
        if (isAsciiLetter(before) || isGuard(before))
            return true;
        if (before == QLatin1String(".") && start > 1 && Unicode::isLetter(Unicode::firstCodePoint(chars[start - 2])))
            return true;
    }
    if (end < chars.size() && (isAsciiLetter(chars[end]) || isGuard(chars[end])))
        return true;
    // The neighbours were harmless, so the whole word is examined: digits deep inside a web
    // address or an option stay Western too.
    int wordStart = 0;
    const QString word = wordAround(chars, start, &wordStart);
    if (word.contains(QLatin1String("://")) || word.startsWith(QLatin1String("www.")) || word.startsWith(QLatin1String("--")))
        return true;
    // The word before counts as well: in "--depth 4" the 4 is the option's value and must remain
    // usable as typed.
    int i = wordStart - 1;
    while (i >= 0 && isWhite(chars[i]))
        --i;
    if (i >= 0 && wordAround(chars, i, nullptr).startsWith(QLatin1String("--")))
        return true;
    return false;
}

// Expects a run as arabicDigits builds it: single ASCII digits, dots and commas only. Anything
// else would fall into the digit arithmetic, where '7' becomes 0x0660 + 7 = 0x0667.
QString convertRun(const QStringList& chars, int start, int end)
{
    QString out;
    for (int i = start; i < end; ++i) {
        const QChar c = chars[i].at(0);
        if (c == QLatin1Char('.'))
            out += QChar(0x066B);
        else if (c == QLatin1Char(','))
            out += QChar(0x066C);
        else
            out += QChar(char16_t(0x0660 + (c.unicode() - u'0')));
    }
    return out;
}

} // namespace

namespace VKLanguage {

QString rawValue(Choice choice)
{
    switch (choice) {
    case Choice::en: return QStringLiteral("en");
    case Choice::ar: return QStringLiteral("ar");
    case Choice::automatic: break;
    }
    return QStringLiteral("auto");
}

// Searches allCases through rawValue, so a new choice must be added to both before its stored form
// can be read back. Unknown text gives none.
std::optional<Choice> choiceFromRaw(const QString& raw)
{
    for (Choice c : allCases)
        if (rawValue(c) == raw)
            return c;
    return std::nullopt;
}

QString title(Choice choice)
{
    switch (choice) {
    case Choice::en: return QStringLiteral("English");
    case Choice::ar: return QStringLiteral("العربية");
    case Choice::automatic: break;
    }
    return t(QStringLiteral("Same as my Mac"), QStringLiteral("مثل لغة الماك"));
}

QStringList appleLanguages(Choice choice)
{
    switch (choice) {
    case Choice::en: return {QStringLiteral("en")};
    case Choice::ar: return {QStringLiteral("ar")};
    case Choice::automatic: break;
    }
    return {};
}

Choice choice()
{
    Defaults* shared = Defaults::shared();
    if (!shared)
        return Choice::automatic;
    const auto stored = shared->string(key);
    return stored ? choiceFromRaw(*stored).value_or(Choice::automatic) : Choice::automatic;
}

// Settings are written before the notice is posted, so a listener that reads them in response
// finds the new choice. Without shared settings the choice itself is not stored, but the language
// list and the notice still go out.
void setChoice(Choice choice)
{
    if (Defaults* shared = Defaults::shared())
        shared->setString(key, rawValue(choice));
    writePreferredLanguages(choice);
    DistributedNotifications::post(changed, rawValue(choice));
}

void applyAtLaunch(const std::optional<QString>& oldKey)
{
    Defaults* shared = Defaults::shared();
    // The old key is copied only while the shared one is unset, and only if it names a known
    // choice, so a migration cannot replace a newer decision.
    if (oldKey && shared && !shared->string(key)) {
        const auto old = Defaults::standard().string(*oldKey);
        if (old && choiceFromRaw(*old))
            shared->setString(key, *old);
    }
    // Must precede mirrorIfArabic, whose isArabic call may be the first of the run and would fix
    // the flag from the old list.
    writePreferredLanguages(choice());
    mirrorIfArabic(Defaults::arguments());
}

void mirrorIfArabic(Defaults& arguments)
{
    if (isArabic())
        arguments.set(QStringLiteral("AppleTextDirection"), true);
}

bool isArabic()
{
    // The lock is held through the decision so that threads agree on one answer. decideArabic must
    // not call isArabic, directly or through t(), because this mutex is not recursive.
    std::lock_guard lock(flagMutex);
    if (!arabicFlag)
        arabicFlag = decideArabic();
    return *arabicFlag;
}

void fixLanguageForRun(std::optional<bool> arabic)
{
    std::lock_guard lock(flagMutex);
    arabicFlag = arabic;
}

Qt::LayoutDirection direction() { return isArabic() ? Qt::RightToLeft : Qt::LeftToRight; }

QString localeId() { return isArabic() ? QStringLiteral("ar@numbers=arab") : QStringLiteral("en_GB"); }

QLocale locale()
{
    return isArabic() ? QLocale(QLocale::Arabic, QLocale::SaudiArabia) : QLocale(QLocale::English, QLocale::UnitedKingdom);
}

QString t(const QString& english, const QString& arabic) { return isArabic() ? digits(arabic) : english; }

QString n(qint64 number)
{
    if (isArabic())
        return arabicDigits(QString::number(number));
    return QLocale::system().toString(number);
}

QString count(qint64 number, const QString& one, const QString& other, const QString& arOne,
    const QString& arTwo, const QString& arFew, const QString& arMany)
{
    if (!isArabic())
        return QLocale::system().toString(number) + QLatin1Char(' ') + (number == 1 ? one : other);
    // The forms for one and two stand alone without a numeral. From 3 to 10 the number precedes
    // arFew; the rest, such as 0 or 11, take arMany.
    if (number == 1)
        return arOne;
    if (number == 2)
        return arTwo;
    const QString digitsText = arabicDigits(QString::number(number));
    return digitsText + QLatin1Char(' ') + (number >= 3 && number <= 10 ? arFew : arMany);
}

QString digits(const QString& text) { return isArabic() ? arabicDigits(text) : text; }

QString arabicDigits(const QString& text)
{
    // Text without ASCII digits returns here, sparing it the split into graphemes.
    bool anyDigit = false;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            anyDigit = true;
            break;
        }
    if (!anyDigit)
        return text;
    const QStringList chars = Unicode::graphemes(text);
    QString out;
    out.reserve(text.size());
    int i = 0;
    while (i < chars.size()) {
        if (!isAsciiDigit(chars[i])) {
            out += chars[i++];
            continue;
        }
        int end = i + 1;
        while (end < chars.size()) {
            // A dot or comma joins the run only when a digit follows. "3.14," gives the run "3.14"
            // and leaves the last comma as punctuation.
            if (isAsciiDigit(chars[end]))
                ++end;
            else if ((chars[end] == QLatin1String(".") || chars[end] == QLatin1String(",")) && end + 1 < chars.size()
                && isAsciiDigit(chars[end + 1]))
                end += 2;
            else
                break;
        }
        if (runKeepsWesternDigits(chars, i, end)) {
            out += chars.mid(i, end - i).join(QString());
        } else {
            out += convertRun(chars, i, end);
            // The percent sign changes only along with its number, so a run kept Western keeps its
            // "%" too.
            if (end < chars.size() && chars[end] == QLatin1String("%")) {
                out += QChar(0x066A);
                ++end;
            }
        }
        i = end;
    }
    return out;
}

QString ago(const QDateTime& date, const QDateTime& reference)
{
    // Positive when the date lies before the reference, hence the negative sign passed on for the
    // past.
    const qint64 seconds = date.secsTo(reference);
    const qint64 span = seconds < 0 ? -seconds : seconds;
    const double sign = seconds < 0 ? 1.0 : -1.0;
    struct Step {
        qint64 seconds;
        Unicode::RelativeUnit unit;
    };
    static const Step steps[] = {{365 * 86400, Unicode::RelativeUnit::year}, {30 * 86400, Unicode::RelativeUnit::month},
        {7 * 86400, Unicode::RelativeUnit::week}, {86400, Unicode::RelativeUnit::day}, {3600, Unicode::RelativeUnit::hour},
        {60, Unicode::RelativeUnit::minute}};
    // Steps run from largest to smallest and the first that fits wins, so their order matters.
    // Division drops the remainder: 90 minutes ago becomes -1 hour, and 45 days ago becomes -1
    // month, a month counting as 30 days.
    for (const Step& step : steps)
        if (span >= step.seconds)
            return Unicode::relative(sign * double(span / step.seconds), step.unit, localeId());
    return Unicode::relative(sign * double(span), Unicode::RelativeUnit::second, localeId());
}

} // namespace VKLanguage
