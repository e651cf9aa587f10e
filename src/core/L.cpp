#include "core/L.h"

#include "core/AppConfig.h"
#include "core/Defaults.h"
#include "platform/DistributedNotifications.h"
#include "platform/Unicode.h"

#include <QCoreApplication>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>

namespace {

std::optional<bool> arabicFlag;
std::mutex flagMutex;

bool decideArabic()
{
    QStringList preferred = Defaults::standard().stringList(L::preferredLanguagesKey);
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

void writePreferredLanguages(L::Choice choice)
{
    const QStringList languages = L::appleLanguages(choice);
    if (languages.isEmpty())
        Defaults::standard().remove(L::preferredLanguagesKey);
    else
        Defaults::standard().setStringList(L::preferredLanguagesKey, languages);
}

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

bool runKeepsWesternDigits(const QStringList& chars, int start, int end)
{
    if (start > 0) {
        const QString& before = chars[start - 1];
        // A "%1" placeholder must stay a placeholder for QString::arg.
        if (isAsciiLetter(before) || isGuard(before) || before == QLatin1String("%"))
            return true;
        if (before == QLatin1String(".") && start > 1 && Unicode::isLetter(Unicode::firstCodePoint(chars[start - 2])))
            return true;
    }
    if (end < chars.size() && (isAsciiLetter(chars[end]) || isGuard(chars[end])))
        return true;
    int wordStart = 0;
    const QString word = wordAround(chars, start, &wordStart);
    if (word.contains(QLatin1String("://")) || word.startsWith(QLatin1String("www.")) || word.startsWith(QLatin1String("--")))
        return true;
    int i = wordStart - 1;
    while (i >= 0 && isWhite(chars[i]))
        --i;
    if (i >= 0 && wordAround(chars, i, nullptr).startsWith(QLatin1String("--")))
        return true;
    return false;
}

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


// U+2066..U+2068 open an isolate, U+2069 closes the innermost one.
constexpr char16_t firstStrongIsolate = 0x2068;
constexpr char16_t popDirectionalIsolate = 0x2069;

bool opensIsolate(QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2068; }

qsizetype isolateStart(const QString& text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (opensIsolate(text.at(i)))
            return i;
    return text.size();
}

// Just past the isolate's closing mark, nested isolates included; an isolate
// left open runs to the end of the text, as it does in the layout.
qsizetype isolateEnd(const QString& text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        if (opensIsolate(text.at(i)))
            ++depth;
        else if (text.at(i).unicode() == popDirectionalIsolate && --depth == 0)
            return i + 1;
    }
    return text.size();
}

QString convertSentence(const QString& text)
{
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
            if (end < chars.size() && chars[end] == QLatin1String("%")) {
                out += QChar(0x066A);
                ++end;
            }
        }
        i = end;
    }
    return out;
}

} // namespace

namespace L {

QString rawValue(Choice choice)
{
    switch (choice) {
    case Choice::en: return QStringLiteral("en");
    case Choice::ar: return QStringLiteral("ar");
    case Choice::automatic: break;
    }
    return QStringLiteral("auto");
}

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

Choice chosen()
{
    Defaults* shared = Defaults::shared();
    if (!shared)
        return Choice::automatic;
    const auto stored = shared->string(key);
    return stored ? choiceFromRaw(*stored).value_or(Choice::automatic) : Choice::automatic;
}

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
    if (oldKey && shared && !shared->string(key)) {
        const auto old = Defaults::standard().string(*oldKey);
        if (old && choiceFromRaw(*old))
            shared->setString(key, *old);
    }
    writePreferredLanguages(chosen());
    mirrorIfArabic(Defaults::arguments());
}

void mirrorIfArabic(Defaults& arguments)
{
    if (isArabic())
        arguments.set(QStringLiteral("AppleTextDirection"), true);
}

bool isArabic()
{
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

namespace {

// English counts are grouped as the person's own locale groups them. A system
// without a language of its own (the C locale, which groups nothing) groups
// as the interface's English does, so "50,000" reads the same in every window.
const QLocale& englishNumbers()
{
    static const QLocale numbers = [] {
        QLocale system = QLocale::system();
        if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage)
            system = QLocale(QLocale::English, QLocale::UnitedKingdom);
        system.setNumberOptions(system.numberOptions() & ~QLocale::OmitGroupSeparator);
        return system;
    }();
    return numbers;
}

} // namespace

QString n(qint64 number)
{
    if (isArabic())
        return arabicDigits(QString::number(number));
    return englishNumbers().toString(number);
}

QString dot() { return isArabic() ? QStringLiteral(" — ") : QStringLiteral(" · "); }

QString wideDot() { return isArabic() ? QStringLiteral("  —  ") : QStringLiteral("  ·  "); }

QString andMore(qint64 number)
{
    // One more is said in words, as a count of one is everywhere else.
    return t(QStringLiteral("and ") + n(number) + QStringLiteral(" more"),
        number == 1 ? QStringLiteral("وعنصر آخر") : QStringLiteral("وغيرها (") + QString::number(number) + QStringLiteral(")"));
}

namespace {

// The accusative singular ("ملفًا متناثرًا") as the plain singular ("ملف
// متناثر"): the tanween goes, with the alif that carries it ("شيئًا" -> "شيء").
QString withoutTanween(QString words)
{
    const QChar tanween(0x064B);
    words.replace(QString(QChar(0x0626)) + tanween + QChar(0x0627), QString(QChar(0x0621)));
    words.replace(QString(tanween) + QChar(0x0627), QString());
    words.remove(tanween);
    return words;
}

} // namespace

QString count(qint64 number, const QString& one, const QString& other, const QString& arOne,
    const QString& arTwo, const QString& arFew, const QString& arMany)
{
    if (!isArabic())
        return englishNumbers().toString(number) + QLatin1Char(' ') + (number == 1 ? one : other);
    if (number == 1)
        return arOne;
    if (number == 2)
        return arTwo;
    // None is said in words, never as "٠ ملف": "لا ملفات". A sentence whose
    // verb takes the count says none with its own negated wording ("لم أقترح
    // أي مجلد").
    if (number == 0 && !arFew.isEmpty())
        return QStringLiteral("لا ") + arFew;
    // Arabic chooses the noun by the last two digits: 3–10 take the plural
    // ("١٠٣ ملفات"), 11–99 the accusative singular ("١١ ملفًا"), and whole
    // hundreds the plain singular ("١٠٠ ملف").
    const qint64 lastTwo = (number < 0 ? -number : number) % 100;
    const QString digitsText = arabicDigits(QString::number(number));
    if (lastTwo >= 3 && lastTwo <= 10)
        return digitsText + QLatin1Char(' ') + arFew;
    if (lastTwo >= 11)
        return digitsText + QLatin1Char(' ') + arMany;
    return digitsText + QLatin1Char(' ') + withoutTanween(arMany);
}

QString digits(const QString& text) { return isArabic() ? arabicDigits(text) : text; }

QString arabicDigits(const QString& text)
{
    bool anyDigit = false;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            anyDigit = true;
            break;
        }
    if (!anyDigit)
        return text;
    // Isolated stretches are names and outside text: they are copied as they
    // are, so that "Report 2024.pdf" still matches the file on disk.
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype open = isolateStart(text, from);
        out += convertSentence(text.mid(from, open - from));
        if (open == text.size())
            break;
        const qsizetype close = isolateEnd(text, open);
        out += text.mid(open, close - open);
        from = close;
    }
    return out;
}

// Qt 6.4 still lays out the neutral characters at the start of an isolate
// ("~/", "3.", "[") in the direction of the sentence around it, so
// "~/Downloads" in an Arabic line showed as "Downloads/~". Such a name starts
// with the mark of its own first letter's direction, which holds them in place.
namespace {

QString leadingMark(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        switch (text.at(i).direction()) {
        case QChar::DirL:
            return i == 0 ? QString() : QString(QChar(0x200E));
        case QChar::DirR:
        case QChar::DirAL:
            return i == 0 ? QString() : QString(QChar(0x200F));
        default:
            break;
        }
    }
    return {};
}

bool isStrong(QChar c)
{
    const QChar::Direction direction = c.direction();
    return direction == QChar::DirL || direction == QChar::DirR || direction == QChar::DirAL;
}

// The same holds at the end: "Docs/2025/" in an Arabic line showed its last
// "/" at the far side, as "/Docs/2025". A name that ends in a neutral closes
// with the mark of its first letter's direction.
QString trailingMark(const QString& text)
{
    if (isStrong(text.back()))
        return {};
    for (const QChar c : text)
        if (isStrong(c))
            return QString(QChar(c.direction() == QChar::DirL ? 0x200E : 0x200F));
    return {};
}

} // namespace

QString name(const QString& text)
{
    if (text.isEmpty())
        return text;
    // A name is one thing in its sentence: a line break inside it (a file
    // may be named so) reads as a space instead of splitting the name.
    QString oneLine = text;
    for (QChar& c : oneLine)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return QChar(firstStrongIsolate) + leadingMark(oneLine) + oneLine + trailingMark(oneLine) + QChar(popDirectionalIsolate);
}

QString quoted(const QString& text)
{
    return isArabic() ? QStringLiteral("«") + name(text) + QStringLiteral("»")
                      : QStringLiteral("“") + name(text) + QStringLiteral("”");
}

namespace {

bool startsArabic(const QString& text) { return !text.isEmpty() && text.at(0).script() == QChar::Script_Arabic; }

// In an Arabic line a comma after a Latin name stands at the name's left end,
// against its first letter, where it reads as part of the next name; "و"
// between every two such names keeps each one apart.
bool joinsWithAnd(const QStringList& names)
{
    return isArabic() && !std::all_of(names.begin(), names.end(), startsArabic);
}

} // namespace

QString series(const QStringList& names)
{
    QStringList shown;
    for (const QString& each : names)
        shown << name(each);
    if (joinsWithAnd(names))
        return shown.join(QStringLiteral(" و "));
    return shown.join(isArabic() ? QStringLiteral("، ") : QStringLiteral(", "));
}

QString list(const QStringList& names)
{
    if (names.size() < 2)
        return series(names);
    const QString head = series(names.mid(0, names.size() - 1));
    const QString last = name(names.last());
    if (!isArabic())
        return head + QStringLiteral(" and ") + last;
    if (joinsWithAnd(names))
        return head + QStringLiteral(" و ") + last;
    return head + QStringLiteral(" و") + last;
}

QString ago(const QDateTime& date, const QDateTime& reference)
{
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
    for (const Step& step : steps)
        if (span >= step.seconds)
            return Unicode::relative(sign * double(span / step.seconds), step.unit, localeId());
    return Unicode::relative(sign * double(span), Unicode::RelativeUnit::second, localeId());
}


namespace {

// One counted noun: English singular and plural, then the Arabic forms for
// one and two in each case, then those for three to ten and for eleven on.
struct CountedNoun {
    const char* one;
    const char* other;
    std::array<const char*, 3> arOne; // nominative, accusative, genitive
    std::array<const char*, 3> arTwo;
    const char* arFew;
    const char* arMany;

    const char* arNone = nullptr; // when "لا" and the plural would not read well

    QString operator()(qint64 number, Case grammaticalCase) const
    {
        if (number == 0 && arNone && isArabic())
            return QString::fromUtf8(arNone);
        const auto at = std::size_t(grammaticalCase);
        return count(number, QString::fromUtf8(one), QString::fromUtf8(other), QString::fromUtf8(arOne[at]),
            QString::fromUtf8(arTwo[at]), QString::fromUtf8(arFew), QString::fromUtf8(arMany));
    }
};

// The dual ends in "ان" only as a subject; after a verb or a preposition it
// ends in "ين". One thing as an object takes the accusative "ـًا" where the
// spelling shows it.
constexpr CountedNoun fileNoun {"file", "files", {"ملف واحد", "ملفًا واحدًا", "ملف واحد"}, {"ملفان", "ملفين", "ملفين"},
    "ملفات", "ملفًا"};
constexpr CountedNoun folderNoun {"folder", "folders", {"مجلد واحد", "مجلدًا واحدًا", "مجلد واحد"},
    {"مجلدان", "مجلدين", "مجلدين"}, "مجلدات", "مجلدًا"};
constexpr CountedNoun photoNoun {"photo", "photos", {"صورة واحدة", "صورة واحدة", "صورة واحدة"},
    {"صورتان", "صورتين", "صورتين"}, "صور", "صورة"};
constexpr CountedNoun copyNoun {"copy", "copies", {"نسخة واحدة", "نسخة واحدة", "نسخة واحدة"},
    {"نسختان", "نسختين", "نسختين"}, "نسخ", "نسخة"};
constexpr CountedNoun duplicateNoun {"duplicate", "duplicates",
    {"نسخة مكررة واحدة", "نسخة مكررة واحدة", "نسخة مكررة واحدة"},
    {"نسختان مكررتان", "نسختين مكررتين", "نسختين مكررتين"}, "نسخ مكررة", "نسخة مكررة"};
constexpr CountedNoun faceNoun {"face", "faces", {"وجه واحد", "وجهًا واحدًا", "وجه واحد"}, {"وجهان", "وجهين", "وجهين"},
    "وجوه", "وجهًا"};
constexpr CountedNoun levelNoun {"level", "levels", {"مستوى واحد", "مستوى واحدًا", "مستوى واحد"},
    {"مستويان", "مستويين", "مستويين"}, "مستويات", "مستوى"};
constexpr CountedNoun thingNoun {"thing", "things", {"شيء واحد", "شيئًا واحدًا", "شيء واحد"}, {"شيئان", "شيئين", "شيئين"},
    "أشياء", "شيئًا", "لا شيء"};
constexpr CountedNoun macNoun {"other Mac", "other Macs", {"ماك آخر", "ماكًا آخر", "ماك آخر"},
    {"جهازا ماك آخران", "جهازي ماك آخرين", "جهازي ماك آخرين"}, "أجهزة ماك أخرى", "جهاز ماك آخر"};

} // namespace

QString files(qint64 n, Case c) { return fileNoun(n, c); }
QString folders(qint64 n, Case c) { return folderNoun(n, c); }
QString photos(qint64 n, Case c) { return photoNoun(n, c); }
QString copies(qint64 n, Case c) { return copyNoun(n, c); }
QString duplicates(qint64 n, Case c) { return duplicateNoun(n, c); }
QString faces(qint64 n, Case c) { return faceNoun(n, c); }
QString levels(qint64 n, Case c) { return levelNoun(n, c); }
QString things(qint64 n, Case c) { return thingNoun(n, c); }
QString macs(qint64 n, Case c) { return macNoun(n, c); }

VKSignInWords signInWords()
{
    const QString host = QUrl(AppConfig::website()).host();
    return isArabic() ? VKSignInWords::arabic(host) : VKSignInWords::english(host);
}

QString choice() { return rawValue(chosen()); }

void setChoice(const QString& raw)
{
    setChoice(choiceFromRaw(raw).value_or(Choice::automatic));
}

void prepareLaunch(bool followChoice)
{
    if (followChoice)
        applyAtLaunch();
    const bool arabic = isArabic();
    Defaults::arguments().set(QStringLiteral("AppleTextDirection"), arabic);
    Defaults::arguments().set(QStringLiteral("NSForceRightToLeftWritingDirection"), arabic);
}

} // namespace L
