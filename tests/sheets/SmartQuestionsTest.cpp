/*
 * Pins down the key that names are compared by: lower case, without accents, spaces or
 * punctuation.
 */
#include "sheets/SmartQuestions.h"

#include <gtest/gtest.h>

TEST(SmartQuestions, ComparisonKeys)
{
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
        EXPECT_EQ(SmartQuestions::key(text), key) << text.toStdString();
    // Both become "strasse", so either spelling finds the other.
    EXPECT_EQ(SmartQuestions::key("Straße"), SmartQuestions::key("STRASSE"));
}
