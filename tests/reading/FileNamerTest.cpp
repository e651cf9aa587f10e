/*
 * Tests FileNamer from its text helpers up to whole suggestions: spotting vague stems, cleaning
 * and tidying names, finding titles and dates, then proposing a name per file and for a list.
 * Files are DariVado objects built in memory and filled with findings, and an empty optional means
 * the current name stays. Two tests change state shared by the whole process, the TZ variable and
 * the standard Defaults, and each puts it back before it ends.
 */
#include "core/Defaults.h"
#include "reading/FileNamer.h"

#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>
#include <time.h>

namespace {

using Kind = DariVado::Kind;

// Noon UTC keeps the day the same in every time zone a test machine may use.
QDateTime noon(int year, int month, int day) { return QDateTime(QDate(year, month, day), QTime(12, 0), QTimeZone::utc()); }

// The kind is passed in and not worked out from the extension, so a row decides both freely.
// Findings and dates are left for the caller to fill.
DariVado file(const QString& name, Kind kind)
{
    return DariVado(QStringLiteral("/home/sam/Downloads/") + name, kind, 1000, std::nullopt, std::nullopt);
}

QString u(const char* text) { return QString::fromUtf8(text); }

// A stem is vague only when the pattern fits from its start: "IMG_2041" is, "Holiday IMG" is not,
// and "Scan of lease" shows that a vague first word is not enough. Spaces around the stem are
// ignored, as "  IMG_1  " shows.
TEST(FileNamer, VagueStemsAreTheAnchoredPatterns)
{
    const char* vague[] = {
        "IMG_2041", "dsc01234", "PXL_20251002_103122", "p1000123", "Screenshot 2025-10-02 at 10.31.22",
        "Bildschirmfoto 2025-10-02", "CleanShot 2025-10-02", "capture d’écran 2025", "Scan", "scan (2)", "Document 3",
        "Untitled", "download (1)", "20251002_103122", "2025-10-02", "3f2a9c1e-77aa-4b1e-9c3d-2a1b0c9d8e7f",
        "a8f3k2m9q1w7e5r4t6y0u2i3", "WhatsApp Image 2025-10-02 at 10.31.22", "telegram-cloud-photo", "  IMG_1  "};
    for (const char* stem : vague)
        EXPECT_TRUE(FileNamer::isVague(u(stem))) << stem;
    const char* clear[] = {"Holiday IMG", "Scan of lease", "Annual report", "Paris trip", "short token", "whatsapp"};
    for (const char* stem : clear)
        EXPECT_FALSE(FileNamer::isVague(u(stem))) << stem;
}

TEST(FileNamer, CleanMakesASafeShortName)
{
    // The last literal is split in three because b and c are hex digits, which the compiler would
    // otherwise read as part of the \x escapes.
    const std::pair<const char*, const char*> cases[] = {
        {"a: b", "a - b"},
        {"Q3/Q4 plan", "Q3-Q4 plan"},
        {"what? *really* \"so\" <x> |y| \\z", "what really so x y z"},
        {"  line one\n\tline two\r  ", "line one line two"},
        {" -.– Report –.- ", "Report"},
        {"£12 & (x) 'y' #3 € $ فاتورة", "£12 & (x) 'y' #3 € $ فاتورة"},
        {"?!?", "!"}, // question marks become spaces, exclamation marks stay
        {"???", "Untitled"}, // never an empty, "." or ".." name
        {"..", "Untitled"},
        {".", "Untitled"},
        {" -–. ", "Untitled"},
        {"a\x01" "b\x7f" "c", "abc"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(FileNamer::clean(u(in)), u(out)) << in;
    // A NUL would end a const char* row early, so this case has to be built from a QChar.
    EXPECT_EQ(FileNamer::clean(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), QStringLiteral("ab"));
    // cleaned and clean differ when nothing usable is left: cleaned returns no value where clean
    // falls back to "Untitled".
    EXPECT_EQ(FileNamer::cleaned(QStringLiteral("?!?")), QStringLiteral("!"));
    for (const char* nothing : {"", "???", "..", " . "})
        EXPECT_FALSE(FileNamer::cleaned(u(nothing))) << nothing;
}

TEST(FileNamer, CleanCutsLongTextsOnAWholeWord)
{
    // The first 64 characters end in "prepared f", in the middle of "for". Going back to the last
    // space leaves 62 characters, ending in "prepared".
    const QString sentence = QStringLiteral(
        "The quarterly review of sales, marketing and support, prepared for the board meeting in October of this year");
    const QString cleaned = FileNamer::clean(sentence);
    EXPECT_EQ(cleaned, QStringLiteral("The quarterly review of sales, marketing and support, prepared"));
    EXPECT_LE(cleaned.size(), FileNamer::longest);

    // Cut right after a comma: the comma goes too.
    EXPECT_EQ(FileNamer::clean(QString(60, QLatin1Char('a')) + QStringLiteral(", bb cc")), QString(60, QLatin1Char('a')));
    // No space at all: all 64 characters stay.
    EXPECT_EQ(FileNamer::clean(QString(80, QLatin1Char('x'))), QString(64, QLatin1Char('x')));
}

// An empty result means there is nothing to tidy or that the escapes can't be used. In "bad%C3%28"
// the byte C3 opens a two-byte sequence and 28 can't continue it. "..%2F..%2Fetc" decodes to
// "../../etc"; slashes become hyphens and the leading dots and hyphens are trimmed, which leaves
// "etc".
TEST(FileNamer, TidiesMessyNames)
{
    const std::pair<const char*, std::optional<const char*>> cases[] = {
        {"report.pdf.pdf", "report"},
        {"report.PDF.pdf.pdf", "report"},
        {"My%20Notes.txt", "My Notes"},
        {"a: b.txt", "a - b"},
        {"Annual report.pdf", std::nullopt},
        {"bad%zz.txt", std::nullopt},     // not decodable: left as it is
        {"bad%C3%28.txt", std::nullopt},  // escapes that are not UTF-8
        {"a%00b%0A.txt", "ab"},           // decoded control characters never survive
        {"%2E%2E.txt", std::nullopt},     // decodes to ".."
        {"..%2F..%2Fetc.txt", "etc"},        // never a way out of the folder
        {"caf%C3%A9.txt", "café"},
    };
    for (const auto& [name, expected] : cases) {
        const auto tidied = FileNamer::tidied(file(u(name), Kind::text));
        // A wrong presence stops the test here, before the optional is dereferenced.
        ASSERT_EQ(tidied.has_value(), expected.has_value()) << name << " gave " << tidied.value_or(QString()).toStdString();
        if (expected) {
            EXPECT_EQ(*tidied, u(*expected)) << name;
        }
    }
}

TEST(FileNamer, DateNamesAreBritishEnglishInTheLocalZone)
{
    EXPECT_EQ(FileNamer::dateName(noon(2025, 10, 2)), QStringLiteral("2 October 2025"));
    EXPECT_FALSE(FileNamer::dateName(std::nullopt));

    // A null result means TZ was not set, which differs from set but empty; the restore below
    // relies on that difference.
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "Asia/Dubai"); // UTC+4 all year
    // The C library keeps the zone it read earlier, so it must be told to read TZ again after the
    // change.
    tzset();
    // 22:30 UTC on 1 October is 02:30 on 2 October in Dubai, so a name made from the UTC date
    // would show the wrong day.
    const QDateTime lateEvening(QDate(2025, 10, 1), QTime(22, 30), QTimeZone::utc());
    // EXPECT and not ASSERT, because leaving the test here would skip the restore and hand the
    // Dubai zone to later tests.
    EXPECT_EQ(FileNamer::dateName(lateEvening), QStringLiteral("2 October 2025"));
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    // Without this second call the C library could go on using Dubai time after the variable is
    // back.
    tzset();
}

// The first line that can serve as a title wins, not the best one. Lines are passed over when they
// have too many words, hold a clock time, consist of digits or are a single word. A full stop
// alone does not rule a line out: "Dear Sam." is taken where the ten-word sentence before it is
// not. The search also gives up before the ninth line.
TEST(FileNamer, TitleLines)
{
    const std::pair<const char*, std::optional<const char*>> cases[] = {
        {"Quarterly Sales Review\nSome body text follows here.", "Quarterly Sales Review"},
        {"# Project plan #\nbody", "Project plan"},
        {"• Shopping list •", "Shopping list"},
        {"one two three four five six seven eight nine ten eleven\nShort title", "Short title"},
        {"Meeting notes 10:30\nAgenda for today", "Agenda for today"},
        {"This is the first sentence of the letter to you.\nDear Sam.", "Dear Sam."},
        {"2025 10 02\nSingle", std::nullopt},
        {"1\n2\n3\n4\n5\n6\n7\n8\nNinth line title", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto title = FileNamer::titleLine(u(text));
        ASSERT_EQ(title.has_value(), expected.has_value()) << text;
        if (expected) {
            EXPECT_EQ(*title, u(*expected)) << text;
        }
    }
    // The space at index 5 makes this two words, so the single-word rule can't be what rejects it;
    // its 71 characters are.
    EXPECT_FALSE(FileNamer::titleLine(QString(71, QLatin1Char('a')).replace(5, 1, QLatin1Char(' '))));
}

TEST(FileNamer, SpokenTitlesReadsAndClockLines)
{
    EXPECT_FALSE(FileNamer::spokenTitle(QStringLiteral("um ok")));
    // Eight words are kept, so "call today" falls away, and the first letter is raised.
    EXPECT_EQ(FileNamer::spokenTitle(QStringLiteral("hello everyone and welcome to the weekly planning call today")),
              QStringLiteral("Hello everyone and welcome to the weekly planning"));
    // Dots in front and the closing exclamation mark go, line breaks and double spaces become one
    // space, and the comma inside stays.
    EXPECT_EQ(FileNamer::spokenTitle(QStringLiteral("...so,\nthe garden  plans!")), QStringLiteral("So, the garden plans"));
    EXPECT_FALSE(FileNamer::spokenTitle(QStringLiteral("1 2 3 4 5")));

    // Arabic words count as readable just as Latin ones do. "AI chat" fails and "Code – snippet"
    // passes, which agrees with the screenshot rows in ProposalsByKind, where the first gives no
    // proposal and the second does.
    const std::pair<const char*, bool> reads[] = {
        {"Code – snippet", true}, {"AI chat", false}, {"Code – x1", false}, {"Room 101 and 102", false},
        {"Meeting at 10:30 today", false}, {"خطة الحديقة الجديدة", true}, {"", false}};
    for (const auto& [text, expected] : reads)
        EXPECT_EQ(FileNamer::reads(u(text)), expected) << text;

    // A dot between digits counts like a colon, so "Version 2.1" is caught along with "9.05 pm". A
    // short day name needs a digit beside it: "Sun and 1" matches, "Monday plans" does not. A
    // plain number as in "Room 101" is not enough.
    const std::pair<const char*, bool> clocks[] = {
        {"10:31", true}, {"9.05 pm", true}, {"Thu 2 Oct", true}, {"Version 2.1", true}, {"Monday plans", false},
        {"Room 101", false}, {"Sun and 1", true}};
    for (const auto& [text, expected] : clocks)
        EXPECT_EQ(FileNamer::isClockOrMenuBar(u(text)), expected) << text;
}

struct ProposalCase {
    const char* what;
    const char* name;
    Kind kind;
    // Runs on a freshly built file, so a row states only the findings and dates it depends on.
    std::function<void(DariVado&)> fill;
    std::optional<const char*> expected;
};

// Follows suggestion through its choices for each kind. A clear name is normally kept, but an
// invoice text replaces even "Lease.pdf", unless the name already says invoice; then only tidying
// is left, which turns "Invoice 2041.pdf.pdf" into "Invoice 2041". A title that equals the stem
// apart from case gives no proposal.
TEST(FileNamer, ProposalsByKind)
{
    const DariVado::Place paris{QStringLiteral("Paris"), QStringLiteral("France"), QStringLiteral("FR")};
    // Without a city the country takes its place in the name.
    const DariVado::Place noCity{std::nullopt, QStringLiteral("France"), QStringLiteral("FR")};
    // The lambdas that need a place capture it by reference, which holds because the table and
    // both places live until the test ends.
    const ProposalCase cases[] = {
        {"photo with place and date", "IMG_2041.jpg", Kind::photo,
         [&](DariVado& f) { f.editFindings().place = paris; f.editFindings().photoDate = noon(2025, 10, 2); }, "Paris – 2 October 2025"},
        {"place without city", "IMG_2041.jpg", Kind::photo, [&](DariVado& f) { f.editFindings().place = noCity; }, "France"},
        {"label and date", "IMG_2041.jpg", Kind::image,
         [](DariVado& f) { f.editFindings().labels = {QStringLiteral("beach")}; f.created = noon(2025, 10, 2); }, "Beach – 2 October 2025"},
        {"label alone", "IMG_2041.jpg", Kind::photo, [](DariVado& f) { f.editFindings().labels = {QStringLiteral("beach")}; }, "Beach photo"},
        {"photo with nothing known", "IMG_2041.jpg", Kind::photo, [](DariVado&) {}, std::nullopt},
        {"clear name kept", "Holiday in Rome.jpg", Kind::photo, [&](DariVado& f) { f.editFindings().place = paris; }, std::nullopt},
        {"document title", "scan.pdf", Kind::pdf,
         [](DariVado& f) { f.editFindings().text = QStringLiteral("Quarterly Sales Review\nRevenue grew."); }, "Quarterly Sales Review"},
        {"title equal to stem", "Document 3.txt", Kind::text, [](DariVado& f) { f.editFindings().text = QStringLiteral("DOCUMENT 3"); },
         std::nullopt},
        {"video with place", "VID_0001.mp4", Kind::video,
         [&](DariVado& f) { f.editFindings().place = paris; f.created = noon(2025, 10, 2); }, "Paris – 2 October 2025"},
        {"video with a title", "VID_0001.mp4", Kind::video,
         [](DariVado& f) { f.editFindings().text = QStringLiteral("Garden tour with Sam"); f.created = noon(2025, 10, 2); },
         "Garden tour with Sam"},
        {"video with a label", "VID_0001.mp4", Kind::video, [](DariVado& f) { f.editFindings().labels = {QStringLiteral("dog")}; },
         "Dog photo video"},
        {"video with only a date", "VID_0001.mp4", Kind::video, [](DariVado& f) { f.modified = noon(2025, 10, 2); },
         "Video – 2 October 2025"},
        {"audio with speech", "Recording 12.m4a", Kind::audio,
         [](DariVado& f) { f.editFindings().text = QStringLiteral("notes for the garden redesign project"); }, std::nullopt},
        {"vague audio with speech", "audio_0001.m4a", Kind::audio,
         [](DariVado& f) { f.editFindings().text = QStringLiteral("notes for the garden redesign project"); }, std::nullopt},
        {"vague numbered audio", "20251002.m4a", Kind::audio,
         [](DariVado& f) { f.editFindings().text = QStringLiteral("notes for the garden redesign project"); },
         "Notes for the garden redesign project"},
        {"audio with only a date", "20251002.m4a", Kind::audio, [](DariVado& f) { f.created = noon(2025, 10, 2); },
         "Recording – 2 October 2025"},
        {"archive", "download (1).zip", Kind::archive, [](DariVado& f) { f.created = noon(2025, 10, 2); }, std::nullopt},
        {"chat screenshot", "Screenshot 2025-10-02 at 10.31.22.png", Kind::screenshot,
         [](DariVado& f) {
             f.editFindings().screenshotGroup = DariVado::ScreenshotGroup::aiChat;
             f.created = noon(2025, 10, 2);
             // The clock line, the app's own name and the closing notice surround the question;
             // only the question may become the subject.
             f.editFindings().text = QStringLiteral("10:31\nChatGPT\nHow do I rename files in bulk?\nChatGPT can make mistakes. Check important info.");
         },
         "ChatGPT – How do I rename files in bulk – 2 October 2025"},
        {"chat screenshot without subject", "Screenshot 1.png", Kind::screenshot,
         [](DariVado& f) { f.editFindings().screenshotGroup = DariVado::ScreenshotGroup::aiChat; f.created = noon(2025, 10, 2); },
         std::nullopt},
        {"code screenshot", "Screenshot 1.png", Kind::screenshot,
         [](DariVado& f) { f.editFindings().screenshotGroup = DariVado::ScreenshotGroup::code; }, "Code – snippet"},
        {"invoice", "scan.pdf", Kind::pdf,
         [](DariVado& f) { f.editFindings().text = QStringLiteral("Invoice No: INV-2041\nAmount due: £1,250.00"); },
         "Invoice INV-2041 – £1,250.00"},
        {"invoice with a clear name", "Lease.pdf", Kind::pdf,
         [](DariVado& f) { f.editFindings().text = QStringLiteral("Invoice No: INV-2041\nAmount due: £1,250.00"); },
         "Invoice INV-2041 – £1,250.00"},
        {"already called invoice", "Invoice 2041.pdf", Kind::pdf,
         [](DariVado& f) { f.editFindings().text = QStringLiteral("Invoice No: INV-2041\nAmount due: £40.00"); }, std::nullopt},
        {"already an invoice, messy", "Invoice 2041.pdf.pdf", Kind::pdf,
         [](DariVado& f) { f.editFindings().text = QStringLiteral("Invoice No: INV-2041\nAmount due: £40.00"); }, "Invoice 2041"},
        {"Arabic invoice", "scan.pdf", Kind::pdf,
         [](DariVado& f) { f.editFindings().text = QStringLiteral("رقم الفاتورة: 10452\nالإجمالي: 1,250.00 ر.س"); },
         "فاتورة 10452 – 1,250.00 ر.س"},
    };
    for (const ProposalCase& c : cases) {
        // A new object for each row keeps findings from leaking into the next one.
        DariVado f = file(u(c.name), c.kind);
        c.fill(f);
        const auto proposal = FileNamer::suggestion(f);
        ASSERT_EQ(proposal.has_value(), c.expected.has_value())
            << c.what << " gave " << proposal.value_or(QString()).toStdString();
        if (c.expected) {
            EXPECT_EQ(*proposal, u(*c.expected)) << c.what;
        }
    }
}

// Results are keyed by file id, since two files may well get the same name. A file without a
// proposal has no entry.
TEST(FileNamer, SuggestionsCoverEveryFileWithAProposal)
{
    DariVado a = file(QStringLiteral("IMG_1.jpg"), Kind::photo);
    a.editFindings().labels = {QStringLiteral("beach")};
    DariVado b = file(QStringLiteral("IMG_2.jpg"), Kind::photo);
    b.editFindings().labels = {QStringLiteral("beach")};
    const DariVado c = file(QStringLiteral("Holiday.jpg"), Kind::photo);
    const auto names = FileNamer::suggestions({a, b, c});
    EXPECT_EQ(names.value(a.id), QStringLiteral("Beach photo"));
    EXPECT_EQ(names.value(b.id), QStringLiteral("Beach photo")); // making names unique is the mover's work
    // Asks contains and not value, because value would return an empty string for a missing key
    // and hide whether an entry exists.
    EXPECT_FALSE(names.contains(c.id));

    // The proposal carries no extension, so fileName adds the file's own. README has none, and no
    // stray dot may appear after "Notes".
    EXPECT_EQ(FileNamer::fileName(QStringLiteral("Beach photo"), a), QStringLiteral("Beach photo.jpg"));
    EXPECT_EQ(FileNamer::fileName(QStringLiteral("Notes"), file(QStringLiteral("README"), Kind::text)), QStringLiteral("Notes"));
}

TEST(FileNamer, PackagesAndArchivesKeepTheirNames)
{
    // Names as apt's cache and browsers leave them: escapes and doubled
    // extensions that would be tidied on any other file.
    for (const char* name : {"automake_1%3a1.16.5-1.3_all.deb", "IMG_2041.deb", "Editor%20Setup.AppImage",
             "tool-1.0.rpm.rpm", "backup%20copy.tar.gz", "download.zip.zip", "org.gnome.Maps.flatpakref"}) {
        // The kind comes from kindOf here, unlike in the other tests, so a package sorted into the
        // wrong kind would show up as an unwanted proposal.
        const DariVado package = file(u(name), DariVado::kindOf(u(name)));
        EXPECT_EQ(FileNamer::suggestion(package), std::nullopt) << name;
    }
    // The loop proves only that no name is proposed; this pins the kind itself.
    EXPECT_EQ(DariVado::kindOf(QStringLiteral("automake_1%3a1.16.5-1.3_all.deb")), Kind::installer);
}

TEST(FileNamer, SwitchIsOnUnlessFalseIsStored)
{
    // An in-memory store takes the place of the standard one, so the test neither depends on nor
    // changes stored settings.
    Defaults memory;
    Defaults::replaceStandard(&memory);
    EXPECT_TRUE(FileNamer::isEnabled());
    // Only the JSON boolean false switches naming off. The string "no" and the number 0 are other
    // types and leave it on.
    memory.set(FileNamer::enabledKey(), "no");
    EXPECT_TRUE(FileNamer::isEnabled());
    memory.set(FileNamer::enabledKey(), 0);
    EXPECT_TRUE(FileNamer::isEnabled());
    FileNamer::setEnabled(false);
    EXPECT_FALSE(FileNamer::isEnabled());
    // The key is spelled out instead of calling enabledKey, so changing it by accident, which
    // would lose a stored choice, fails here.
    EXPECT_EQ(memory.value(QStringLiteral("giveClearNames")), nlohmann::json(false));
    // The standard store still points at the local object, so it must be replaced before that
    // object is destroyed. Failed EXPECT checks above do not leave the function, so this line is
    // still reached.
    Defaults::replaceStandard(nullptr);
}

} // namespace
