/*
 * Checks how refused questions are remembered: written to the standard settings, read back after a
 * reload, and kept apart from those settings once the memories are isolated.
 */
#include "QuestionFixtures.h"

#include <QTemporaryDir>

using namespace QuestionFixtures;
using namespace SmartQuestions;

namespace {

class QuestionMemories : public QuestionsTest {};

} // namespace

TEST_F(QuestionMemories, PersistAcrossAReload)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("com.varnok.tresk.json");
    {
        Defaults stored(path);
        Defaults::replaceStandard(&stored);
        Merge merge;
        merge.signature = "acme|acmecorp";
        keepApart(merge);
        Family family;
        family.name = "Zentro";
        skip(family);
        Code code;
        code.code = "HLD117";
        skip(code);
        // Put back while stored still exists, since the standard is a plain pointer to this local
        // object. The block then ends, and the reload below has just the file to go by.
        Defaults::replaceStandard(&defaults);
    }
    Defaults reloaded(path);
    Defaults::replaceStandard(&reloaded);
    EXPECT_EQ(keptApart(), QSet<QString>({"acme|acmecorp"}));
    EXPECT_EQ(familiesSkipped(), QSet<QString>({"zentro"}));
    EXPECT_EQ(askedCodes(), QSet<QString>({"HLD117"}));
    Defaults::replaceStandard(&defaults);
}

TEST_F(QuestionMemories, WrongTypesReadAsEmpty)
{
    // A string and a number stand where a list is expected; both read as no memory.
    defaults.set("keptApartNames", "acme");
    defaults.set("familiesSkipped", 3);
    EXPECT_TRUE(keptApart().isEmpty());
    EXPECT_TRUE(familiesSkipped().isEmpty());
}

TEST_F(QuestionMemories, DemoRunsLeaveTheSettingsUntouched)
{
    defaults.setStringList("codesAsked", {"OLD11"});
    // From here on the three memories start empty and take new answers, while the stored OLD11 is
    // neither read nor overwritten.
    isolateMemories();
    EXPECT_TRUE(askedCodes().isEmpty());
    Code code;
    code.code = "HLD117";
    skip(code);
    Merge merge;
    merge.signature = "a|b";
    keepApart(merge);
    Family family;
    family.name = "Zentro";
    skip(family);
    EXPECT_EQ(askedCodes(), QSet<QString>({"HLD117"}));
    EXPECT_EQ(defaults.stringList("codesAsked"), QStringList({"OLD11"}));
    EXPECT_FALSE(defaults.contains("keptApartNames"));
    EXPECT_FALSE(defaults.contains("familiesSkipped"));
}
