#include "reading/FileContent.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

DariVado fileNamed(const QString& name, const QString& text = {})
{
    DariVado file(QStringLiteral("/tmp/folder/") + name, DariVado::Kind::pdf, 100, std::nullopt, std::nullopt);
    file.editFindings().text = text;
    return file;
}

struct ContentCase {
    const char* name;
    const char* text;
    bool expected;
};

TEST(PlannerContent, InvoicesByNameOrByTwoTextTerms)
{
    const ContentCase cases[] = {
        {"Invoice-2024-03.pdf", "", true},
        {"receipts march.pdf", "", true},
        {"فاتورة الكهرباء.pdf", "", true},
        {"Rechnung 12.pdf", "", true},
        {"notes.pdf", "Please find the invoice attached.", false}, // one term only
        {"notes.pdf", "Subtotal 10.00\nVAT 15%", true},
        {"notes.pdf", "a private subtotal", true}, // "vat" inside "private" counts
        {"notes.pdf", "المبلغ المستحق\nرقم الفاتورة 10452", true},
        {"notes.pdf", "", false},
        {"notes.pdf", "invoice invoice invoice", false}, // a term counts once
        {"notes.pdf", "SUBTOTAL 10.00\nAmount Due 11.50", true},   // any case
        {"notes.pdf", "Café Ünïcode: Bill To Zoë, Total Due 5 €", true},
        {"notes.pdf", "İstanbul office\nTOTAL DUE 5\nSubtotal 4", true}, // a dotted capital I elsewhere
        {"notes.pdf", "İNVOİCE\nTOTAL", false},                    // lowers to i with a dot: not "invoice"
        {"notes.pdf", "Ｉｎｖｏｉｃｅ Subtotal", false},             // wide letters are other letters
        {"notes.pdf", "رقم الفاتورة 12 and VAT", true},
    };
    for (const ContentCase& c : cases)
        EXPECT_EQ(FileContent::isInvoice(fileNamed(QString::fromUtf8(c.name), QString::fromUtf8(c.text))), c.expected)
            << c.name << " / " << c.text;
}

// Invoice terms are looked for in a text whose ASCII letters alone are lowered:
// that finds what lowering the whole text finds only while no other letter
// lowers into ASCII but the two it checks for.
TEST(PlannerContent, OnlyTwoLettersOutsideAsciiLowerIntoAscii)
{
    QList<char32_t> found;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const QString lower = QString::fromUcs4(&c, 1).toLower();
        if (std::any_of(lower.begin(), lower.end(), [](QChar q) { return q.unicode() < 0x80; }))
            found << c;
    }
    EXPECT_EQ(found, (QList<char32_t> {0x130, 0x212A}));
}

TEST(PlannerContent, MenusByPricesSectionsAndTheWordMenu)
{
    const ContentCase cases[] = {
        {"x.jpg", "", false},                                         // shorter than 21 characters
        {"x.jpg", "Our menu\nSoup $12.50\nBread £8", true},             // menu and two prices
        {"x.jpg", "Our menus\nSoup $12.50\nBread £8", false},           // "menus" is not the word
        {"x.jpg", "Our menu\nSoup $12.50 and more", false},             // one price, no section
        {"x.jpg", "Our menu\nDesserts of the day", true},               // menu and one section
        {"x.jpg", "Starters\nSoup $4\nDesserts\nCake $5\nTea $2", true},
        {"x.jpg", "Starters\nSoup $4\nDesserts\nCake $5\nTea", false}, // two prices only
        {"x.jpg", "menu of the house\nشاي ٢٥ ريال\nقهوة ٣٠ ريال", true}, // Arabic-Indic digits
        {"x.jpg", "menu of the house\nsar 25 and 25.50 aed", true},
        {"x.jpg", "menu of the house\nر.س 25 and then more", false},
        {"x.jpg", "menu of the house\nر.س 25 and ر.س 30", true},   // currency before the amount
    };
    for (const ContentCase& c : cases)
        EXPECT_EQ(FileContent::isMenu(fileNamed(QString::fromUtf8(c.name), QString::fromUtf8(c.text))), c.expected)
            << c.text;
}

TEST(PlannerContent, AIClipsByToolNameOrPromptWords)
{
    const std::pair<const char*, bool> cases[] = {
        {"HF_video", true},
        {"kling_20250101_123456", true},
        {"klingon_party", false},
        {"Sora clip of the sea", true},
        {"a-cinematic-shot-of-a-red-car", true},
        {"the_cat_sat_on_the_mat", false},
        {"the_cat_sat_on_the_mat_today", true},
        {"my holiday video with friends and family", false},
        {"clip_2024_05_beach_final", false},
        {"", false},
    };
    for (const auto& [stem, expected] : cases)
        EXPECT_EQ(FileContent::isAIClip(QString::fromUtf8(stem)), expected) << stem;
}

} // namespace
