#include "core/Digits.h"
#include "core/L.h"

#include <gtest/gtest.h>

namespace {

// Runs the body with the interface fixed to one language, then back to English.
struct Language {
    explicit Language(bool arabic) { L::fixLanguageForRun(arabic); }
    ~Language() { L::fixLanguageForRun(false); }
};

} // namespace

TEST(Texts, CountedNounsFollowArabicAgreement)
{
    Language arabic(true);
    const std::pair<int, QString> cases[] = {
        {0, "٠ ملفًا"}, {1, "ملف واحد"}, {2, "ملفان"}, {3, "٣ ملفات"}, {10, "١٠ ملفات"}, {11, "١١ ملفًا"},
        {1000, "١٠٠٠ ملفًا"}, {-3, "-3 ملفًا"}}; // a hyphen keeps Western digits
    for (const auto& [n, expected] : cases)
        EXPECT_EQ(L::files(n), expected) << n;
    EXPECT_EQ(L::photos(2), "صورتان");
    EXPECT_EQ(L::macs(5), "٥ أجهزة ماك أخرى");
    EXPECT_EQ(L::duplicates(12), "١٢ نسخة مكررة");
}

TEST(Texts, CountedNounsInEnglish)
{
    Language english(false);
    EXPECT_EQ(L::files(0), "0 files");
    EXPECT_EQ(L::files(1), "1 file");
    EXPECT_EQ(L::folders(2), "2 folders");
    EXPECT_EQ(L::macs(1), "1 other Mac");
    EXPECT_EQ(L::files(1000), QLocale::system().toString(1000) + " files");
}

TEST(Texts, DigitConversionKeepsNamesDatesAndSwitches)
{
    Language arabic(true);
    const std::pair<QString, QString> cases[] = {
        {"IMG_2041", "IMG_2041"},
        {"Screenshot 2025-10-02", "Screenshot 2025-10-02"},
        {"10:30", "10:30"},
        {"file5", "file5"},
        {"v.2", "v.2"},
        {"--limit 25", "--limit 25"},
        {"the limit is 25", "the limit is ٢٥"},
        {"50%", "٥٠٪"},
        {"1,234.5", "١٬٢٣٤٫٥"},
        {"5.", "٥."},
        {"5.txt", "٥.txt"},
        {"ملف2", "ملف٢"},
        {"see https://x.com/a1 now 3", "see https://x.com/a1 now ٣"},
        {"www.site2.com 7", "www.site2.com ٧"},
        {"no digits here", "no digits here"},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(L::digits(given), expected) << given.toStdString();
}

TEST(Texts, InsertedNamesKeepTheirOwnDigits)
{
    Language arabic(true);
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069));
    struct Case {
        QString name;
        QString arabicSentence; // as the builder writes it, the name already inserted
        QString shown;
    };
    const Case cases[] = {
        {"Report 2024.pdf", "نُقل %N إلى 3 مجلدات", "نُقل %N إلى ٣ مجلدات"},
        {"photo (2).jpg", "صورة %N", "صورة %N"},
        {"5.txt", "قُرئ %N", "قُرئ %N"},
        {"1.4.2", "الإصدار %N", "الإصدار %N"},
        {"تقرير 7.pdf", "بقي 2 من %N", "بقي ٢ من %N"},
        {"[draft] 12", "%N و10", "%N و١٠"},
    };
    for (const Case& c : cases) {
        const QString wrapped = L::name(c.name);
        EXPECT_EQ(wrapped, fsi + c.name + pdi);
        QString given = c.arabicSentence;
        QString expected = c.shown;
        given.replace("%N", wrapped);
        expected.replace("%N", wrapped);
        EXPECT_EQ(L::t("unused", given), expected) << c.name.toStdString();
    }
    // Nested isolates stay whole; an isolate left open protects to the end.
    EXPECT_EQ(L::digits("3 " + L::name("a " + L::name("4") + " 5") + " 6"), "٣ " + L::name("a " + L::name("4") + " 5") + " ٦");
    EXPECT_EQ(L::digits("3 " + fsi + "4"), "٣ " + fsi + "4");
    EXPECT_EQ(L::name(""), "");
}

TEST(Texts, QuotesAndListsFollowTheInterfaceLanguage)
{
    const auto n = [](const char* text) { return L::name(QString::fromUtf8(text)); };
    {
        Language english(false);
        EXPECT_EQ(L::quoted("Acme 2"), "“" + n("Acme 2") + "”");
        EXPECT_EQ(L::list({"Sara"}), n("Sara"));
        EXPECT_EQ(L::list({"Sara", "Ali", "Mona"}), n("Sara") + ", " + n("Ali") + " and " + n("Mona"));
    }
    Language arabic(true);
    EXPECT_EQ(L::quoted("Acme 2"), "«" + n("Acme 2") + "»");
    EXPECT_EQ(L::list({"Sara", "Ali"}), n("Sara") + " و " + n("Ali"));
    EXPECT_EQ(L::list({"Sara", "سارة", "علي"}), n("Sara") + "، " + n("سارة") + " و" + n("علي"));
    EXPECT_EQ(L::list({}), "");
}

TEST(Texts, PlaceholdersSurviveTheDigitLayer)
{
    Language arabic(true);
    EXPECT_EQ(L::t("Version %1", "الإصدار %1"), "الإصدار %1");
    EXPECT_EQ(L::t("", "اعرض %1 أخرى من %2").arg(L::n(3), L::n(12)), "اعرض ٣ أخرى من ١٢");
    EXPECT_EQ(L::digits("50% of 20"), "٥٠٪ of ٢٠");
}

TEST(Texts, ChoosingATextPair)
{
    {
        Language english(false);
        EXPECT_EQ(L::t("", "عربي"), "");
        EXPECT_EQ(L::t("3 left", "بقي 3"), "3 left");
    }
    Language arabic(true);
    EXPECT_EQ(L::t("3 left", "بقي 3"), "بقي ٣");
    EXPECT_EQ(L::n(1234), "١٢٣٤");
    EXPECT_EQ(L::direction(), Qt::RightToLeft);
}

TEST(Texts, WesternDigits)
{
    EXPECT_EQ(Digits::western("٣٫٥"), "3.5");
    EXPECT_EQ(Digits::western("۱۲"), "12");
    EXPECT_EQ(Digits::western("٥٠٪"), "50٪");
    EXPECT_EQ(Digits::western("plain 12"), "plain 12");
    EXPECT_TRUE(Digits::isArabic("x۵"));
    EXPECT_FALSE(Digits::isArabic("عربي"));
    EXPECT_EQ(Digits::arabic(-12), "-١٢");
}

TEST(Texts, RelativeDatesInTheInterfaceLanguage)
{
    const QDateTime now(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
    {
        Language english(false);
        EXPECT_EQ(L::ago(now.addSecs(-2 * 3600), now), "2 hours ago");
        EXPECT_EQ(L::ago(now.addDays(-3), now), "3 days ago");
    }
    Language arabic(true);
    EXPECT_EQ(L::ago(now.addSecs(-5 * 3600), now), "قبل ٥ ساعات");
}

TEST(Texts, SignInWordsNameTheConfiguredHost)
{
    Language english(false);
    EXPECT_EQ(L::signInWords().signInTip, "Opens varnok.com in your browser to sign in");
}
