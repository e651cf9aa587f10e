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
