/*
 * Checks a search for many words at once, which reports the list positions of the words found,
 * ascending and without repeats.
 */
#include "sheets/KeySearch.h"

#include <gtest/gtest.h>

TEST(KeySearch, FindsOverlappingAndNestedWordsOnce)
{
    const KeySearch search({"he", "she", "his", "hers", "", "acme"});
    // "she", "he" and "hers" overlap here; the empty word at position 4 is not reported.
    EXPECT_EQ(search.found("ushers"), (std::vector<int> {0, 1, 3}));
    EXPECT_EQ(search.found("acmeacme this"), (std::vector<int> {2, 5}));
    EXPECT_TRUE(search.found("").empty());
    EXPECT_TRUE(search.found("ACME").empty()); // callers fold first
    EXPECT_TRUE(KeySearch({}).found("anything").empty());
}
