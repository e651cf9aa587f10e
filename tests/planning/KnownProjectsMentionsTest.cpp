#include "planning/KnownProjects.h"

#include <gtest/gtest.h>

namespace {

struct MentionCase {
    const char* text;
    const char* word;
    bool expected;
};

TEST(KnownProjectsMentions, WholeWordsOnlyIgnoringCaseAndAccents)
{
    const MentionCase cases[] = {
        {"alpha brief final", "Alpha", true},
        {"alphabet", "Alpha", false},
        {"the ALPHA files", "alpha", true},
        {"Café menu", "cafe", true},
        {"cafe menu", "Café", true},
        {"alpha2 notes", "alpha", false},  // a digit touching the word
        {"2alpha", "alpha", false},
        {"(alpha)", "alpha", true},        // signs are no letters
        {"kling_20250101", "kling", true}, // "_" separates
        {"klingon_party", "kling", false},
        {"مشروع ألفا الجديد", "ألفا", true},
        {"مشروعألفا", "ألفا", false},     // Arabic letters touch the word too
        {"files acme com drive", "acme", true},
        {"see a+b here", "a+b", true},     // pattern characters are taken literally
        {"see aab here", "a+b", false},
        {"c.d", "c.d", true},
        {"cxd", "c.d", false},
        {"anything", "", false},
    };
    for (const MentionCase& c : cases)
        EXPECT_EQ(KnownProjects::mentions(QString::fromUtf8(c.text), QString::fromUtf8(c.word)), c.expected)
            << c.text << " / " << c.word;
}

} // namespace
