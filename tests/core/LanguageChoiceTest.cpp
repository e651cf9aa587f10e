/*
 * Checks how the language choice is read, migrated, stored and turned into launch settings. Each
 * test that touches settings puts in-memory domains in place of the real ones through Domains,
 * then calls L and looks at what landed in the program's own domain, the shared suite or the
 * launch arguments. All of this is process-wide state, so Domains also undoes it at the end of its
 * scope.
 */
#include "core/Defaults.h"
#include "core/L.h"

#include <gtest/gtest.h>

namespace {

// Fresh in-memory domains for the program and the suite, restored afterwards.
struct Domains {
    // Defaults is given pointers to these two members. The destructor body detaches them before
    // the members themselves are destroyed.
    Defaults own;
    Defaults suite;
    explicit Domains(bool sharedAbsent = false)
    {
        Defaults::replaceStandard(&own);
        Defaults::replaceShared(&suite, sharedAbsent);
    }
    ~Domains()
    {
        Defaults::replaceStandard(nullptr);
        Defaults::replaceShared(nullptr);
        // Leaves the language fixed to English, so that tests running later do not depend on what
        // was launched here.
        L::fixLanguageForRun(false);
        Defaults::arguments().remove("AppleTextDirection");
        Defaults::arguments().remove("NSForceRightToLeftWritingDirection");
    }
};

// Launch decides the language from scratch, as a new process would.
void launch()
{
    // Without a value the language is no longer fixed, and prepareLaunch has to work it out from
    // the stored settings.
    L::fixLanguageForRun(std::nullopt);
    L::prepareLaunch();
}

} // namespace

TEST(LanguageChoice, MigratesTheOldKeyOnlyIntoAnEmptySharedDomain)
{
    struct Case {
        const char* shared;
        const char* old;
        const char* expectedChoice;
        QStringList expectedLanguages;
        bool arabic;
    };
    // A null pointer leaves the key unset. With "en" shared and "ar" under the old key the shared
    // value wins, while an unknown value such as "fr" or "xx" ends as "auto", with no language
    // list.
    const Case cases[] = {
        {nullptr, "ar", "ar", {"ar"}, true},
        {"en", "ar", "en", {"en"}, false},
        {"fr", nullptr, "auto", {}, false},
        {nullptr, "xx", "auto", {}, false},
    };
    for (const Case& c : cases) {
        Domains domains;
        if (c.shared)
            domains.suite.setString("language", c.shared);
        if (c.old)
            domains.own.setString("appLanguage", c.old);
        launch();
        EXPECT_EQ(L::choice(), c.expectedChoice) << c.expectedChoice;
        EXPECT_EQ(domains.own.stringList("AppleLanguages"), c.expectedLanguages);
        EXPECT_EQ(domains.own.string("appLanguage").has_value(), c.old != nullptr) << "the old key is never removed";
        EXPECT_EQ(Defaults::arguments().boolean("AppleTextDirection"), c.arabic);
        EXPECT_EQ(Defaults::arguments().boolean("NSForceRightToLeftWritingDirection"), c.arabic);
    }
}

TEST(LanguageChoice, AbsentSharedDomainStillWritesOwnLanguages)
{
    Domains domains(true);
    // A list left over from an earlier choice. Under "auto" it would keep forcing Arabic, so
    // applying the choice at launch has to delete it.
    domains.own.setStringList("AppleLanguages", {"ar"});
    EXPECT_EQ(L::choice(), "auto");
    L::applyAtLaunch();
    EXPECT_FALSE(domains.own.contains("AppleLanguages"));
    L::setChoice("ar");
    EXPECT_EQ(domains.own.stringList("AppleLanguages"), QStringList {"ar"});
    EXPECT_FALSE(domains.suite.contains("language"));
}

TEST(LanguageChoice, UnknownChoiceIsStoredAsAuto)
{
    Domains domains;
    L::setChoice("xx");
    EXPECT_EQ(domains.suite.string("language"), "auto");
    L::setChoice("ar");
    EXPECT_EQ(domains.suite.string("language"), "ar");
    EXPECT_EQ(domains.own.stringList("AppleLanguages"), QStringList {"ar"});
    // Going back to "auto" removes the list instead of writing one, which hands the decision back
    // to the system.
    L::setChoice("auto");
    EXPECT_FALSE(domains.own.contains("AppleLanguages"));
}

TEST(LanguageChoice, ChoiceTitlesAndOrder)
{
    ASSERT_EQ(L::allCases.size(), 3u);
    EXPECT_EQ(L::rawValue(L::allCases[0]), "auto");
    EXPECT_EQ(L::title(L::Choice::en), "English");
    EXPECT_EQ(L::title(L::Choice::ar), "العربية");
    EXPECT_EQ(L::title(L::Choice::automatic), "Same as my Mac");
    EXPECT_FALSE(L::choiceFromRaw("Auto"));
}
