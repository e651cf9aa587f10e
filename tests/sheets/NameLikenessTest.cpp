/*
 * Tests the name rules under the merge and project questions. key folds a name to the form in
 * which names are compared, and alike decides on two names by equal keys, shared meaning, a common
 * prefix or a small edit distance. isProject and comparableName decide which planned folders take
 * part at all, and folderName cleans a name typed by the user before it becomes a folder.
 */
#include "QuestionFixtures.h"

using namespace QuestionFixtures;
using namespace SmartQuestions;

TEST(NameLikeness, Keys)
{
    // Case, accents, spaces and punctuation go; digits and letters of other scripts stay. A name
    // made only of marks gives an empty key.
    const std::vector<std::pair<QString, QString>> cases {
        {"", ""}, {"!!", ""}, {"Acme-Corp 2024", "acmecorp2024"}, {"Über Fotos!", "uberfotos"}, {"Café", "cafe"},
        {"مشروع ١", "مشروع١"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(key(name), expected) << name.toStdString();
}

TEST(NameLikeness, AlikeTable)
{
    struct Case {
        const char* a;
        const char* b;
        bool alike;
    };
    // For a prefix the ratio is the shorter key's length over the longer one's: "acme" in
    // "acmecorp" gives 4/8. Longer keys tolerate a larger distance, so two edits pass at 14
    // letters but not at 6.
    const Case cases[] {
        {"", "", false},                            // empty keys are never alike
        {"!!", "??", false},
        {"ACME", "acme", true},                     // equal keys
        {"Report", "Reports!", true},               // prefix, ratio 6/7
        {"Docs", "Paperwork", true},                // same meaning
        {"UK", "Britain", true},
        {"Photos", "Pictures", false},
        {"Abc", "Abcdefg", false},                  // 3/7 below 0.5, too short for the distance
        {"Abc", "Abcdef", true},                    // 3/6 is enough for a three-letter key
        {"Acme", "AcmeCorp", true},                 // 4/8 at least 0.45
        {"Acme", "AcmeCorporation", false},         // 4/15
        {"Marketing", "Marketting", true},          // distance 1
        {"Folder", "Fodler", false},                // distance 2 with a long key of 6
        {"Marketing2024", "Marketting2025", true},  // distance 2 with a long key of 14
    };
    for (const Case& c : cases) {
        EXPECT_EQ(alike(c.a, c.b), c.alike) << c.a << " / " << c.b;
        // Likeness must not depend on the order, since either name may come from the plan or from
        // disk.
        EXPECT_EQ(alike(c.b, c.a), c.alike) << c.b << " / " << c.a;
    }
}

TEST(NameLikeness, DistanceCountsWholeCharacters)
{
    // Two replacements, k to s and e to i, and one added g.
    EXPECT_EQ(distance("kitten", "sitting"), 3);
    EXPECT_EQ(distance("", "abc"), 3);
    EXPECT_EQ(distance("abc", ""), 3);
    // A thumb with a skin tone is one character the person sees, not four.
    EXPECT_EQ(distance(QStringLiteral("a👍🏽"), QStringLiteral("a")), 1);
}

TEST(NameLikeness, ProjectsAndComparableNames)
{
    struct Case {
        Bucket folder;
        bool project;
        std::optional<QString> comparable;
    };
    Bucket inside = bucket("Acme");
    inside.base = QStringLiteral("/home/user/Downloads/Work");
    // Being a project and being comparable are separate: Documents is no project but can be
    // merged, while an empty optional keeps a folder out of the comparison. For nested names only
    // the last part is compared.
    const std::vector<Case> cases {
        {bucket("Projects / Acme"), true, "Acme"},
        {bucket("projects / Acme"), true, "Acme"}, // a plan that adopted an existing "projects" folder
        {bucket("Zentro", {QUuid::createUuid()}, "Names share “zentro”"), true, "Zentro"},
        {bucket("Clients / Acme", {QUuid::createUuid()}, "Merged: Acme, Acme Corp"), true, "Acme"},
        {bucket("Documents"), false, "Documents"},
        {bucket("Screenshots / Websites"), false, std::nullopt},
        {bucket("Holidays"), false, std::nullopt},
        {bucket("Paris – May 2024"), false, std::nullopt},
        {inside, false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isProject(c.folder), c.project) << c.folder.name.toStdString();
        EXPECT_EQ(comparableName(c.folder), c.comparable) << c.folder.name.toStdString();
    }
}

TEST(NameLikeness, TypedNamesPassTheGate)
{
    EXPECT_EQ(folderName("  Clients/Acme\t"), "Clients-Acme");
    // Control characters vanish without leaving a gap.
    EXPECT_EQ(folderName("Ac\u0007me\n"), "Acme");
    // "." and ".." mean the current and the parent folder in a path, so they are refused instead
    // of cleaned.
    EXPECT_EQ(folderName(".."), std::nullopt);
    EXPECT_EQ(folderName("."), std::nullopt);
    EXPECT_EQ(folderName(" \t "), std::nullopt);
    // The slash turns into a hyphen, which is a usable name, so this is not refused as empty.
    EXPECT_EQ(folderName("/"), "-");
}
