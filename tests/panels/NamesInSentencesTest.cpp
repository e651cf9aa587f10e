#include "core/L.h"
#include "run/Narrator.h"
#include "planning/FolderWatcher.h"

#include <gtest/gtest.h>
#include <unicode/ubidi.h>
#include <unicode/utypes.h>

// Runs the bidirectional algorithm over finished Arabic sentences and checks
// that each inserted Latin file name still reads whole and in order.
namespace {

struct Language {
    explicit Language(bool arabic) { L::fixLanguageForRun(arabic); }
    ~Language() { L::fixLanguageForRun(false); }
};

// Where each logical character of a right-to-left line lands, left to right,
// from the bidirectional algorithm a label applies to the finished string.
std::vector<int32_t> visualPlaces(const QString& text)
{
    UErrorCode error = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(int32_t(text.size()), 0, &error);
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), UBIDI_RTL, nullptr, &error);
    std::vector<int32_t> places(size_t(text.size()), -1);
    ubidi_getLogicalMap(bidi, places.data(), &error);
    ubidi_close(bidi);
    EXPECT_TRUE(U_SUCCESS(error)) << u_errorName(error);
    return places;
}

// Whole and in order: the name's characters sit side by side on screen, each
// right of the one before it, with nothing of the sentence among them.
::testing::AssertionResult readsWhole(const QString& sentence, const QString& name)
{
    const qsizetype start = sentence.indexOf(name);
    if (start < 0)
        return ::testing::AssertionFailure() << "name not in the sentence";
    const std::vector<int32_t> places = visualPlaces(sentence);
    for (qsizetype i = start + 1; i < start + name.size(); ++i)
        if (places[size_t(i)] != places[size_t(i - 1)] + 1)
            return ::testing::AssertionFailure() << "character " << i - start << " of " << name.toStdString() << " is out of place";
    return ::testing::AssertionSuccess();
}

DariVado file(const QString& name, DariVado::Kind kind)
{
    return DariVado("/home/u/Downloads/" + name, kind, 10, std::nullopt, std::nullopt);
}

} // namespace

TEST(NamesInSentences, LatinNamesStayWholeInArabicLines)
{
    Language arabic(true);
    const QStringList names {"2041.jpg", "Report 2024 (final).pdf", "v1.4.2-setup.deb", "[scan] 12.png"};
    for (const QString& name : names) {
        const DariVado::Kind kind = name.endsWith(".deb") ? DariVado::Kind::installer
            : name.endsWith(".pdf")                        ? DariVado::Kind::pdf
                                                           : DariVado::Kind::image;
        const QString line = Narrator::line(file(name, kind)).text;
        EXPECT_TRUE(line.contains(name)) << "digits inside the name were converted: " << line.toStdString();
        EXPECT_TRUE(readsWhole(line, name)) << line.toStdString();
    }
    const QString watched = FolderWatcher::roundTripWords({"/home/u/Inbox/photo (2).jpg"});
    EXPECT_TRUE(readsWhole(watched, "photo (2).jpg")) << watched.toStdString();
    const QString two = L::t({}, QStringLiteral("نُقل ") + L::name("a1.txt") + QStringLiteral(" و") + L::name("b 2.txt") + QStringLiteral(" إلى 3 مجلدات"));
    EXPECT_TRUE(readsWhole(two, "a1.txt"));
    EXPECT_TRUE(readsWhole(two, "b 2.txt"));
    EXPECT_TRUE(two.endsWith("إلى ٣ مجلدات")) << "the sentence's own count is still Arabic-Indic";
}

TEST(NamesInSentences, TheSameNameWithoutAnIsolateIsScrambled)
{
    // Shows the check above can fail: the bare name breaks apart around its dot.
    const QString bare = QStringLiteral("صورة 2041.jpg");
    EXPECT_FALSE(readsWhole(bare, "2041.jpg"));
}
