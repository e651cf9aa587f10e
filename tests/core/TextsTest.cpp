/*
 * Pins down the wording the interface shows in English and Arabic: counted nouns, digits, inserted
 * names, lists, relative dates, file kinds and system failures. The language is one setting for
 * the whole process, so a test holds a Language object while it asks for texts, and English
 * returns when that object goes. Names pass through L::name, which puts them in Unicode isolates,
 * and the digit conversion later skips whatever stands inside those. One test covers the reader
 * that collects text pairs from source code and compares them with a reviewed table.
 */
#include "common/TestSupport.h"
#include "common/TextPairs.h"
#include "core/DariVado.h"
#include "core/Digits.h"
#include "core/L.h"
#include "core/SystemErrors.h"

#include <QRegularExpression>
#include <cerrno>
#include <gtest/gtest.h>

namespace {

// Runs the body with the interface fixed to one language, then back to English.
struct Language {
    explicit Language(bool arabic) { L::fixLanguageForRun(arabic); }
    // This sets English and does not restore the language that was in force before. A Language
    // nested inside an Arabic one would therefore leave English behind, which is why tests that
    // need both close the English block before they create the Arabic object.
    ~Language() { L::fixLanguageForRun(false); }
};

} // namespace

TEST(Texts, CountedNounsFollowArabicAgreement)
{
    Language arabic(true);
    // From 3 upwards the last two digits choose the form: 3 to 10 take the plural, 11 to 99 the
    // singular with tanween, and 00 to 02 the bare singular. So 103 reads like 3, 111 like 11, and
    // 102 takes the bare singular and not the dual. A negative number is judged by its size, so -3
    // takes the plural.
    const std::pair<int, QString> cases[] = {
        {0, "لا ملفات"}, {1, "ملف واحد"}, {2, "ملفان"}, {3, "٣ ملفات"}, {10, "١٠ ملفات"}, {11, "١١ ملفًا"},
        {99, "٩٩ ملفًا"}, {100, "١٠٠ ملف"}, {102, "١٠٢ ملف"}, {103, "١٠٣ ملفات"}, {111, "١١١ ملفًا"},
        {1000, "١٠٠٠ ملف"}, {-3, "-3 ملفات"}}; // a hyphen keeps Western digits
    for (const auto& [n, expected] : cases)
        EXPECT_EQ(L::files(n), expected) << n;
    EXPECT_EQ(L::photos(2), "صورتان");
    EXPECT_EQ(L::macs(5), "٥ أجهزة ماك أخرى");
    EXPECT_EQ(L::duplicates(12), "١٢ نسخة مكررة");
    EXPECT_EQ(L::things(0), "لا شيء");
    EXPECT_EQ(L::folders(0, L::Case::accusative), "لا مجلدات");
    // With the first four forms left empty, the zero text is built from the plural by putting "لا"
    // before it, and the text for round hundreds from the accusative by removing its ending.
    EXPECT_EQ(L::count(0, {}, {}, {}, {}, "ملفات متناثرة", "ملفًا متناثرًا"), "لا ملفات متناثرة");
    EXPECT_EQ(L::count(200, {}, {}, {}, {}, "ملفات متناثرة", "ملفًا متناثرًا"), "٢٠٠ ملف متناثر")
        << "the tanween goes with the alif that carries it";
    // Cutting the ending off "شيئًا" would leave the hamza on its seat, "شيئ", so the bare form of
    // this noun cannot be made by removing letters alone.
    EXPECT_EQ(L::things(300), "٣٠٠ شيء");
}

// The dual and the single thing change with the noun's place in the sentence:
// "بقي ملفان" but "رتّب ملفين في مجلدين".
TEST(Texts, CountedNounsTakeTheirCase)
{
    Language arabic(true);
    using L::Case;
    struct Row {
        // The noun functions share this signature, so a row can hold the function itself. A
        // function pointer carries no default arguments, so each call through it must name the
        // case.
        QString (*noun)(qint64, Case);
        qint64 n;
        QString nominative, accusative, genitive;
    };
    // The dual changes once, from nominative to the form that accusative and genitive share. "One"
    // differs in the accusative only, and "مستوى" shows no ending there, so just its adjective
    // changes. From 3 upwards the case makes no difference in these rows.
    const Row rows[] = {
        {L::files, 2, "ملفان", "ملفين", "ملفين"},
        {L::files, 1, "ملف واحد", "ملفًا واحدًا", "ملف واحد"},
        {L::folders, 2, "مجلدان", "مجلدين", "مجلدين"},
        {L::photos, 2, "صورتان", "صورتين", "صورتين"},
        {L::duplicates, 2, "نسختان مكررتان", "نسختين مكررتين", "نسختين مكررتين"},
        {L::levels, 1, "مستوى واحد", "مستوى واحدًا", "مستوى واحد"},
        {L::macs, 2, "جهازا ماك آخران", "جهازي ماك آخرين", "جهازي ماك آخرين"},
        {L::files, 3, "٣ ملفات", "٣ ملفات", "٣ ملفات"},
        {L::faces, 11, "١١ وجهًا", "١١ وجهًا", "١١ وجهًا"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.noun(row.n, Case::nominative), row.nominative) << row.n;
        EXPECT_EQ(row.noun(row.n, Case::accusative), row.accusative) << row.n;
        EXPECT_EQ(row.noun(row.n, Case::genitive), row.genitive) << row.n;
    }
    EXPECT_EQ(L::files(2), "ملفان") << "a noun on its own is a subject";
    // English nouns have no such forms, so the case passed below has no effect on the text.
    L::fixLanguageForRun(false);
    EXPECT_EQ(L::files(2, Case::accusative), "2 files");
}

TEST(Texts, CountedNounsInEnglish)
{
    Language english(false);
    EXPECT_EQ(L::files(0), "0 files");
    EXPECT_EQ(L::files(1), "1 file");
    EXPECT_EQ(L::folders(2), "2 folders");
    EXPECT_EQ(L::macs(1), "1 other Mac");
    // The number goes through L::n and is not written out, because its thousands separator depends
    // on the system's locale.
    EXPECT_EQ(L::files(1000), L::n(1000) + " files");
}

// One format for every count: English groups thousands (by the person's
// locale, by the interface's English where the system has none), Arabic never.
TEST(Texts, CountsGroupInEnglishAndNeverInArabic)
{
    {
        Language english(false);
        const QLocale system = QLocale::system();
        // The C locale leaves out group separators by default, so a fixed text is expected there.
        // For other locales a copy has its number options cleared, so that an option to omit
        // separators cannot hide them, and then formats the same number.
        const QString expected = system.language() == QLocale::C ? QStringLiteral("50,000")
                                                                  : [&] { QLocale grouped = system; grouped.setNumberOptions({}); return grouped.toString(50000); }();
        EXPECT_EQ(L::n(50000), expected);
        EXPECT_NE(L::n(50000), "50000");
        EXPECT_EQ(L::files(50000), expected + " files");
        EXPECT_EQ(L::n(999), "999");
    }
    Language arabic(true);
    EXPECT_EQ(L::n(50000), "٥٠٠٠٠");
    EXPECT_EQ(L::files(50000), "٥٠٠٠٠ ملف");
}

TEST(Texts, DigitConversionKeepsNamesDatesAndSwitches)
{
    Language arabic(true);
    // A number is converted when it stands free or touches Arabic letters, as in "ملف2". It stays
    // Western when it follows Latin letters, as in "file5" and "v.2", and within dates, times,
    // links and the value of a "--" switch. "5.txt" is converted because nothing stands before its
    // digit, so a bare file name must not go through here without L::name.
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
    // U+2068 opens a first-strong isolate and U+2069 closes it; the text between them takes its
    // direction from its own first strong letter.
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
        EXPECT_EQ(TestSupport::seen(wrapped), c.name);
        EXPECT_TRUE(wrapped.startsWith(fsi) && wrapped.endsWith(pdi));
        QString given = c.arabicSentence;
        QString expected = c.shown;
        // The same wrapped name goes into the input and into the expected text, so only digits
        // outside it may differ. In the first case the 3 becomes "٣" while the 2024 inside the
        // name stays as it is.
        given.replace("%N", wrapped);
        expected.replace("%N", wrapped);
        EXPECT_EQ(L::t("unused", given), expected) << c.name.toStdString();
    }
    // Nested isolates stay whole; an isolate left open protects to the end.
    EXPECT_EQ(L::digits("3 " + L::name("a " + L::name("4") + " 5") + " 6"), "٣ " + L::name("a " + L::name("4") + " 5") + " ٦");
    EXPECT_EQ(L::digits("3 " + fsi + "4"), "٣ " + fsi + "4");
    // An empty name gets no isolate marks at all, so it stays empty for callers that test for
    // that.
    EXPECT_EQ(L::name(""), "");
}

TEST(Texts, ANameThatBeginsOrEndsWithoutALetterCarriesTheMarkOfItsFirstLetter)
{
    // Qt lays out the leading "~/" and a trailing "/" of an isolate by the sentence around it.
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), lrm(QChar(0x200E)), rlm(QChar(0x200F));
    // Each end is judged on its own. "Docs/2025/" begins with a letter and gets a mark only after
    // its last slash, while "~/Notes (old)" gets one at both ends. The first letter decides which
    // mark it is, so "3.pdf" takes the left-to-right one, and "2024", with no letter to go by,
    // takes none.
    const std::pair<QString, QString> cases[] = {
        {"~/Downloads", fsi + lrm + "~/Downloads" + pdi},
        {"3.pdf", fsi + lrm + "3.pdf" + pdi},
        {"Downloads", fsi + "Downloads" + pdi},
        {"٧ تقرير", fsi + rlm + "٧ تقرير" + pdi},
        {"تقرير", fsi + "تقرير" + pdi},
        {"2024", fsi + "2024" + pdi},
        {"Docs/2025/", fsi + "Docs/2025/" + lrm + pdi},
        {"~/Notes (old)", fsi + lrm + "~/Notes (old)" + lrm + pdi},
        {"تقرير ٧", fsi + "تقرير ٧" + rlm + pdi},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(L::name(given), expected) << given.toStdString();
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
    // One Latin name changes the joining of the whole list: each gap gets a spaced " و ", even
    // between two Arabic names. A list with only Arabic names uses the Arabic comma and writes the
    // last "و" against the name that follows.
    EXPECT_EQ(L::list({"Sara", "سارة", "علي"}), n("Sara") + " و " + n("سارة") + " و " + n("علي"));
    EXPECT_EQ(L::list({"سارة", "علي", "منى"}), n("سارة") + "، " + n("علي") + " و" + n("منى"));
    // A series differs from a list in that it has no closing "and", so Arabic names are joined by
    // commas alone. With Latin names both give the spaced " و ".
    EXPECT_EQ(L::series({"Sara", "Ali", "Mona"}), n("Sara") + " و " + n("Ali") + " و " + n("Mona"));
    EXPECT_EQ(L::series({"سارة", "علي"}), n("سارة") + "، " + n("علي"));
    EXPECT_EQ(L::list({}), "");
}

TEST(Texts, PlaceholdersSurviveTheDigitLayer)
{
    Language arabic(true);
    EXPECT_EQ(L::t("Version %1", "الإصدار %1"), "الإصدار %1");
    EXPECT_EQ(L::t("", "اعرض %1 أخرى من %2").arg(L::n(3), L::n(12)), "اعرض ٣ أخرى من ١٢");
    // The side on which the digits stand tells the two uses of the percent sign apart: "50%" is a
    // percentage and is converted together with its sign, while "%1" is a placeholder and keeps
    // its digit for arg().
    EXPECT_EQ(L::digits("50% of 20"), "٥٠٪ of ٢٠");
}

TEST(Texts, ChoosingATextPair)
{
    {
        Language english(false);
        // An empty English text is returned as it is, with no fallback to the Arabic one.
        EXPECT_EQ(L::t("", "عربي"), "");
        EXPECT_EQ(L::t("3 left", "بقي 3"), "3 left");
    }
    Language arabic(true);
    EXPECT_EQ(L::t("3 left", "بقي 3"), "بقي ٣");
    EXPECT_EQ(L::n(1234), "١٢٣٤");
    EXPECT_EQ(L::direction(), Qt::RightToLeft);
}

// A middle dot beside Arabic-Indic digits reads as a zero ("قرّر · ٤" as 40), and
// "and" written against a digit ("و١") reads as part of the number.
TEST(Texts, SeparatorsCannotBeReadAsDigits)
{
    {
        Language english(false);
        EXPECT_EQ(L::dot(), " · ");
        EXPECT_EQ(L::wideDot(), "  ·  ");
        EXPECT_EQ(L::andMore(1), "and 1 more");
    }
    Language arabic(true);
    for (const QString& text : {L::dot(), L::wideDot(), L::andMore(1), L::andMore(12), L::t("Decide", "قرّر") + L::dot() + L::n(4)}) {
        // U+00B7 is the middle dot and U+2022 the bullet. U+0648 in the loop below is the letter
        // that means "and".
        EXPECT_FALSE(text.contains(QChar(0x00B7))) << text.toStdString();
        EXPECT_FALSE(text.contains(QChar(0x2022))) << text.toStdString();
        // The loop looks at neighbouring pairs, so it stops one character early to keep text[i +
        // 1] in range.
        for (int i = 0; i + 1 < text.size(); ++i)
            EXPECT_FALSE(text[i] == QChar(0x0648) && text[i + 1].isDigit()) << text.toStdString();
    }
    // The count stands in brackets to keep it away from the "and". For 1 the text uses words and
    // shows no digit.
    EXPECT_EQ(L::andMore(3), "وغيرها (٣)");
    EXPECT_EQ(L::andMore(1), "وعنصر آخر");
}

TEST(Texts, WesternDigits)
{
    // The Arabic decimal separator becomes a point together with the digits, but the Arabic
    // percent sign below is left alone. The Persian forms of the digits are converted too.
    EXPECT_EQ(Digits::western("٣٫٥"), "3.5");
    EXPECT_EQ(Digits::western("۱۲"), "12");
    EXPECT_EQ(Digits::western("٥٠٪"), "50٪");
    EXPECT_EQ(Digits::western("plain 12"), "plain 12");
    EXPECT_TRUE(Digits::isArabic("x۵"));
    // The question is about digits and not script, so Arabic letters alone give false.
    EXPECT_FALSE(Digits::isArabic("عربي"));
    // Here the minus sign does not stop the conversion, unlike in a counted noun, where "-3" keeps
    // its Western digit.
    EXPECT_EQ(Digits::arabic(-12), "-١٢");
}

TEST(Texts, RelativeDatesInTheInterfaceLanguage)
{
    // The present moment is passed in, so the expected words do not depend on the clock of the
    // machine.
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

// The reader behind the per-area tables of texts: literals joined, computed
// pieces shown once, comments and quote characters not taken for texts.
TEST(Texts, PairsAreReadFromTheSources)
{
    const QString code = QStringLiteral(R"cpp(
        // L::t("commented", "out")
        label->setText(L::t(QStringLiteral("Zuro ") + L::files(n) + QStringLiteral(" into ") + folders,
            QStringLiteral("رتّب ") + L::files(n, L::Case::accusative) + QStringLiteral(" في ") + folders));
        if (c == u'"') tip = L::t(QStringLiteral("Say \"hi\"\u2026"), QStringLiteral("قل \"مرحبًا\"…")); /* L::t("a", "b") */
        box->setTitle(L::t(QStringLiteral("Faces in ") + count + QStringLiteral(". Name someone once"),
            QStringLiteral("وجوه في ") + count));
    )cpp");
    const auto pairs = TextPairs::inText(code, QStringLiteral("Sample.cpp"));
    // Three pairs and no more: the calls inside the two comments do not count, and the quote in
    // u'"' must not open a string, or the texts after it would be cut in the wrong places.
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[0].english, "Zuro {} into {}");
    EXPECT_EQ(pairs[0].arabic, "رتّب {} في {}");
    EXPECT_EQ(pairs[0].where, "Sample.cpp:3");
    EXPECT_EQ(pairs[1].english, QStringLiteral("Say \"hi\"…"));
    EXPECT_EQ(pairs[2].arabic, "وجوه في {}");

    // The first row differs from the source in one Arabic word, and "Gone" matches no pair, so it
    // is reported as unused and not as a fault. Two pairs have no row here, and that alone adds
    // nothing to the two faults expected.
    const TextPairs::Table table {{"Zuro {} into {}", "رتّب {} إلى {}"}, {"Gone", "ذهب"}};
    const QStringList faults = TextPairs::faults(pairs, table);
    ASSERT_EQ(faults.size(), 2) << faults.join('\n').toStdString();
    EXPECT_TRUE(faults[0].contains("differs")) << "a reviewed Arabic changed";
    EXPECT_TRUE(faults[1].contains("quotation")) << "English quotes are wrong in Arabic";
    EXPECT_EQ(TextPairs::unused(pairs, table), QStringList {"{\"Gone\", \"ذهب\"}"});
}

// Kinds of file read in the interface language: our own words for our kinds,
// the system's own description for a browser's Kind column.
TEST(Texts, KindsOfFileInBothLanguages)
{
    EXPECT_EQ(DariVado::shownLabel(DariVado::Kind::image), "Image");
    // The description follows from the name and the folder flag given, so these paths need not
    // exist.
    EXPECT_EQ(DariVado::typeDescription("/f/notes.pdf", false), "PDF document");
    EXPECT_EQ(DariVado::typeDescription("/f/Photos", true), "Folder");
    DariVado photo(QString("/f/IMG 2041.jpg"), DariVado::Kind::photo, 10, std::nullopt, std::nullopt);
    photo.editFindings().place = DariVado::Place {QStringLiteral("Roma 2"), QStringLiteral("Italy"), std::nullopt};
    EXPECT_EQ(photo.shownCaption(), photo.caption());

    Language arabic(true);
    const QRegularExpression latinWord("[A-Za-z]{2,}");
    for (const DariVado::Kind kind : DariVado::allKinds()) {
        // Two Latin letters in a row count as a word, which the abbreviation PDF would match, so
        // that kind is left out.
        if (kind != DariVado::Kind::pdf) {
            EXPECT_FALSE(DariVado::shownLabel(kind).contains(latinWord)) << DariVado::label(kind).toStdString();
        }
    }
    EXPECT_EQ(DariVado::label(DariVado::Kind::image), "Image") << "the label others build reasons from stays English";
    // shared-mime-info describes PDF in Arabic; a name it does not know still reads in Arabic.
    EXPECT_EQ(DariVado::typeDescription("/f/notes.pdf", false), "مستند PDF");
    EXPECT_EQ(DariVado::typeDescription("/f/Photos", true), "مجلد");
    EXPECT_EQ(DariVado::typeDescription("/f/blob.zzqq", false), "مستند");
    // The city keeps its own digits and reads whole inside the Arabic caption.
    EXPECT_EQ(photo.shownCaption(), "صورة فوتوغرافية — " + L::name("Roma 2"));
    // The place goes before the cloud flag is set, so the second half of the caption is free to
    // say where the file is.
    photo.editFindings().place.reset();
    photo.isCloudOnly = true;
    EXPECT_EQ(photo.shownCaption(), "صورة فوتوغرافية — في السحابة");
}

// A failure the system reports reaches the person in their language: in
// Arabic the common ones read in Arabic whether the caller has the error
// number or only the system's words; English keeps the system's wording,
// and a failure with no Arabic words stays as the system wrote it.
TEST(Texts, SystemFailuresReadInTheInterfaceLanguage)
{
    // No Language object exists yet, so this part relies on English being in force, as the
    // destructor of Language leaves it.
    const QString full = SystemErrors::text(ENOSPC);
    EXPECT_EQ(full, QStringLiteral("No space left on device"));
    EXPECT_EQ(SystemErrors::shown(full), full);
    Language arabic(true);
    for (const int error : {ENOSPC, EACCES, ENOENT, EROFS, EMFILE}) {
        // Each round needs the English words as input and the Arabic ones as the result, so the
        // language is switched twice. The error number and the English words must then lead to the
        // same Arabic text, made of nothing but Arabic characters and spaces.
        L::fixLanguageForRun(false);
        const QString english = SystemErrors::text(error);
        L::fixLanguageForRun(true);
        const QString words = SystemErrors::text(error);
        EXPECT_TRUE(words.contains(QRegularExpression(QStringLiteral("^[\\x{0600}-\\x{06FF} ]+$")))) << english.toStdString();
        EXPECT_EQ(SystemErrors::shown(english), words) << english.toStdString();
    }
    EXPECT_EQ(SystemErrors::shown(QStringLiteral("Connection reset by peer")), QStringLiteral("Connection reset by peer"));
}
