/*
 * Checks the gate for names that a person types, for a single name and for a folder of several
 * levels. The result carries either a cleaned name or a reason for refusal, and the expected names
 * here are the ones that would land on disk. Unlike the plan's own bucket names, which are
 * repaired, a typed name that starts with a dot is refused. Reasons follow the language fixed for
 * the run, which is shared by the whole process.
 */
#include "core/L.h"
#include "core/SafeName.h"

#include <gtest/gtest.h>

namespace {

// Needed for pieces of several code units, which the repeating QString constructor cannot take.
QString repeated(const QString& piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

// Every typed name passes one gate, and what it gives back is what lands.
TEST(SafeName, TypedNamesAsTheyWillLand)
{
    // Invisible marks that change the direction in which text is shown. They could make a name
    // look different from what it is, so they are removed, and a name made of nothing else is
    // refused as empty.
    const QString rlo(QChar(0x202E)), lri(QChar(0x2066)), pdi(QChar(0x2069)), lre(QChar(0x202A));
    struct Case {
        QString typed;
        QString lands; // empty: refused
    };
    const Case cases[] = {
        {"Invoices", "Invoices"},
        {"  Acme  ", "Acme"},
        {"Clients/Acme", "Clients-Acme"},
        {"10:30 call", "10-30 call"},
        {"..", ""},
        {".", ""},
        {"../../../outside-root", ""},
        {".hidden", ""},
        {"", ""},
        {"   ", ""},
        {rlo, ""},
        {"fdp." + rlo + "exe", "fdp.exe"},
        {lri + "Report" + pdi + lre, "Report"},
        {QStringLiteral("tab\there\nnow"), "tabherenow"},
        {QStringLiteral("تقارير ٢٠٢٥"), QStringLiteral("تقارير ٢٠٢٥")},
    };
    for (const Case& c : cases) {
        const SafeName::Typed gated = SafeName::typedName(c.typed);
        EXPECT_EQ(gated.ok(), !c.lands.isEmpty()) << c.typed.toStdString();
        EXPECT_EQ(gated.name, c.lands) << c.typed.toStdString();
        // Exactly one of the two holds: an accepted name has no problem text, and a refused one
        // always has some.
        EXPECT_NE(gated.ok(), !gated.problem.isEmpty()) << "a refusal always says why: " << c.typed.toStdString();
    }
    EXPECT_EQ(SafeName::typedName(" ").problem, "Type a name.");
}

// A refusal speaks of what was typed: a way up or into this folder is not
// called a hidden name.
TEST(SafeName, RefusalsNameWhatWasTyped)
{
    const QString up = QStringLiteral("“..” stands for the folder above, not a name: type just the name.");
    const QString here = QStringLiteral("“.” stands for this folder, not a name: type just the name.");
    const QString hidden = QStringLiteral("A name can't begin with a dot: the file manager would hide it.");
    // The part before the first slash or backslash picks the reason: ".." in "..\windows" means
    // the folder above, while "..notes" is an ordinary name that begins with a dot. Spaces at the
    // ends are removed before this is judged.
    const std::pair<QString, QString> cases[] = {
        {"..", up},
        {"  ..  ", up},
        {"../../../outside-root", up},
        {"..\\windows", up},
        {".", here},
        {"./notes", here},
        {".hidden", hidden},
        {"..notes", hidden},
        {".config/app", hidden},
    };
    for (const auto& [typed, reason] : cases)
        EXPECT_EQ(SafeName::typedName(typed).problem, reason) << typed.toStdString();
    // In a folder path the reason comes from the level that was refused, even when an earlier one
    // is fine.
    EXPECT_EQ(SafeName::typedFolder("Projects / ../x").problem, up);

    L::fixLanguageForRun(true);
    EXPECT_EQ(SafeName::typedName("../../../outside-root").problem, QStringLiteral("«..» تعني المجلد الأعلى وليست اسمًا: اكتب الاسم وحده."));
    EXPECT_EQ(SafeName::typedName("./notes").problem, QStringLiteral("«.» تعني هذا المجلد وليست اسمًا: اكتب الاسم وحده."));
    EXPECT_EQ(SafeName::typedName(".hidden").problem, QStringLiteral("لا يمكن أن يبدأ الاسم بنقطة: سيخفيه مدير الملفات."));
    // Tests that run later compare English text, so the language has to be put back.
    L::fixLanguageForRun(false);
}

TEST(SafeName, LongNamesAreCutToTheLimitBetweenCharacters)
{
    // 260 ASCII letters: 255 stay.
    EXPECT_EQ(SafeName::typedName(QString(260, 'a')).name, QString(255, 'a'));
    // Two-byte letters: 127 of them fit in 254 bytes; the 128th would be 256.
    EXPECT_EQ(SafeName::typedName(repeated(QStringLiteral("ب"), 200)).name, repeated(QStringLiteral("ب"), 127));
    // A letter with its combining accent (3 bytes) is never split from it.
    const QString accented = QStringLiteral("e\u0301");
    const QString cut = SafeName::typedName(repeated(accented, 100)).name;
    // 85 times 3 bytes is exactly 255, so the limit itself is still allowed.
    EXPECT_EQ(cut, repeated(accented, 85));
    // An emoji family (25 bytes) is kept whole or left out whole.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    // Ten families take 250 bytes; an eleventh would need 275, and the 5 bytes left over stay
    // unused instead of holding part of it.
    EXPECT_EQ(SafeName::typedName(repeated(family, 11)).name, repeated(family, 10));
    // A file's extension keeps its room.
    const SafeName::Typed stem = SafeName::typedName(QString(300, 'x'), QStringLiteral("pdf"));
    // The dot and "pdf" take 4 of the 255 bytes. The name comes back without the extension, so 251
    // letters remain.
    EXPECT_EQ(stem.name.size(), 251);
    for (const QString& name : {SafeName::typedName(QString(400, 'z')).name, cut})
        EXPECT_LE(name.toUtf8().size(), SafeName::nameMaxBytes);
}

TEST(SafeName, TypedFoldersGateEachLevel)
{
    // Empty levels are skipped, so " / Acme /  / Notes" keeps two, but one refused level such as
    // ".." refuses the whole path. The length limit applies to each level separately: 255 letters
    // fit after "Acme / ".
    const std::pair<QString, QString> cases[] = {
        {"Projects / Acme", "Projects / Acme"},
        {"Work / Clients/Acme", "Work / Clients-Acme"},
        {" / Acme /  / Notes", "Acme / Notes"},
        {"Projects / ..", ""},
        {"../../../outside-root", ""},
        {" / ", ""},
        {QString(QChar(0x202E)) + "Acme / " + QString(300, 'q'), "Acme / " + QString(255, 'q')},
    };
    for (const auto& [typed, lands] : cases) {
        const SafeName::Typed gated = SafeName::typedFolder(typed);
        EXPECT_EQ(gated.name, lands) << typed.toStdString();
        EXPECT_EQ(gated.ok(), !lands.isEmpty()) << typed.toStdString();
    }
}
