/*
 * Checks two ways of comparing text: finding a word inside a longer text, and reducing a text to a
 * key that can be compared for equality. Both ignore case and accents, but they treat signs
 * differently: the search uses them as word boundaries, while the key leaves them out.
 */
#include "core/TextMatch.h"

#include <gtest/gtest.h>

namespace {

struct MentionCase {
    const char* text;
    const char* word;
    bool expected;
};

TEST(TextMatchMentions, WholeWordsOnlyIgnoringCaseAndAccents)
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
    // The texts are UTF-8 literals, so they are decoded before the call. An empty word matches
    // nothing, even in a text that is not empty.
    for (const MentionCase& c : cases)
        EXPECT_EQ(TextMatch::mentions(QString::fromUtf8(c.text), QString::fromUtf8(c.word)), c.expected)
            << c.text << " / " << c.word;
}

} // namespace

TEST(TextMatchKey, ComparisonKeys)
{
    // Letters and digits of all the scripts shown stay, while spaces, signs and Arabic vowel marks
    // go, so "?!…" ends as an empty key.
    const std::pair<QString, QString> cases[] = {
        {"Acme-Corp 2024", "acmecorp2024"},
        {"Über Fotos!", "uberfotos"},
        {"Café", "cafe"},
        {"?!…", ""},
        {"", ""},
        {"مَشْرُوع ٢", "مشروع٢"},
        {"STRASSE", "strasse"},
        {"Ⅻ Tab\tNew\nline", "ⅻtabnewline"},
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ(TextMatch::key(text), key) << text.toStdString();
    // "ß" folds to "ss", so both spellings give "strasse".
    EXPECT_EQ(TextMatch::key("Straße"), TextMatch::key("STRASSE"));
}
