// The naming rules are written in ICU regex syntax; these are the features of
// the regex layer they rely on.
#include "platform/IcuRegex.h"

#include <gtest/gtest.h>

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

TEST(FileNamerPatterns, IcuSyntaxBehavesAsWritten)
{
    // Unicode digits and set intersection.
    EXPECT_TRUE(IcuRegex(QStringLiteral("^\\d{3}$")).search(u("١٢٣")));
    const IcuRegex arabicLetters(QStringLiteral("^[\\p{Arabic}&&[\\p{L}]]+$"));
    EXPECT_TRUE(arabicLetters.search(u("فاتورة")));
    EXPECT_FALSE(arabicLetters.search(u("فاتورة١")));
    // Word boundaries and look-behind.
    EXPECT_FALSE(IcuRegex(QStringLiteral("(?<!sub)total")).search(QStringLiteral("Total: 5"))); // case counts by default
    EXPECT_TRUE(IcuRegex(QStringLiteral("(?<!sub)total"), true).search(QStringLiteral("Total: 5")));
    EXPECT_FALSE(IcuRegex(QStringLiteral("(?<!sub)total"), true).search(QStringLiteral("Subtotal: 5")));
    EXPECT_FALSE(IcuRegex(QStringLiteral("\\bmenu\\b")).search(QStringLiteral("menus")));
    // Case-insensitive beyond ASCII.
    EXPECT_TRUE(IcuRegex(u("ÉCRAN"), true).search(u("capture d’écran")));
}

TEST(FileNamerPatterns, MatchesGroupsAndReplacement)
{
    const IcuRegex order(QStringLiteral("order\\s*(#)?\\s*(\\d[\\d-]{3,})"), true);
    const auto match = order.find(u("… Order 112-4482 and ORDER #99-100"));
    ASSERT_TRUE(match);
    EXPECT_EQ(match->captured(2), QStringLiteral("112-4482"));
    EXPECT_FALSE(match->hasGroup(1)); // took no part
    EXPECT_EQ(match->start(), 2);      // UTF-16 index into the searched text

    EXPECT_EQ(IcuRegex(QStringLiteral("\\d+")).count(QStringLiteral("1 22 333")), 3);
    EXPECT_EQ(IcuRegex(QStringLiteral("x*")).count(QStringLiteral("ab")), 3); // empty matches end the loop
    EXPECT_EQ(IcuRegex(QStringLiteral("\\s+")).replaceAll(QStringLiteral(" a \t b\n"), QStringLiteral("$1\\")),
              QStringLiteral("$1\\a$1\\b$1\\")); // the replacement is literal
    EXPECT_TRUE(IcuRegex(QStringLiteral("a.c")).matchesWhole(QStringLiteral("abc")));
    EXPECT_FALSE(IcuRegex(QStringLiteral("a.c")).matchesWhole(QStringLiteral("abcd")));

    const IcuRegex broken(QStringLiteral("(unclosed"));
    EXPECT_FALSE(broken.isValid());
    EXPECT_FALSE(broken.search(QStringLiteral("(unclosed")));
    EXPECT_EQ(broken.replaceAll(QStringLiteral("same"), QStringLiteral("x")), QStringLiteral("same"));

    const QString literal = u("a+b (c)? [d] \\E é 😀");
    EXPECT_TRUE(IcuRegex(QStringLiteral("^") + IcuRegex::escaped(literal) + QStringLiteral("$")).search(literal));
    EXPECT_FALSE(IcuRegex(IcuRegex::escaped(QStringLiteral("a+b"))).search(QStringLiteral("aab")));
}

} // namespace
