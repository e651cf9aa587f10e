/*
 * Checks that HtmlText::plainText turns markup into the text a reader would see and cuts it at a
 * given length. One table covers blocks, entities, hidden elements and broken markup, and a second
 * test covers the limit on a huge table.
 */
#include "reading/HtmlText.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlText, CollectsTheTextAReaderSees)
{
    const std::pair<const char*, const char*> cases[] {
        {"<html><head><title>T</title><style>p{color:red}</style></head><body><h1>Heading</h1><p>Body &amp; more</p></body></html>",
         "Heading\nBody & more"},
        {"<p>one\n   two</p><p>three<br>four</p>", "one two\nthree\nfour"},
        {"<script>if (a<b) document.write('<p>hidden</p>')</script><p>seen</p>", "seen"},
        {"<table><tr><td>Item</td><td>Price</td></tr><tr><td>Tea</td><td>&pound;3</td></tr></table>", "Item Price\nTea \u00a33"},
        {"<a href='x>y'>link</a> &#233;t&#xE9; &unknown; &", "link \u00e9t\u00e9 &unknown; &"},
        {"<!-- <p>comment</p> --><p>after</p>", "after"},
        {"<p>emoji &#128512; and \xf0\x9f\x98\x80</p>", "emoji \U0001F600 and \U0001F600"},
        {"unclosed <b", "unclosed"},
        {"<head><meta charset=utf-8><p>no end of head", "no end of head"},
    };
    for (const auto& [html, expected] : cases)
        EXPECT_EQ(HtmlText::plainText(QString::fromUtf8(html), 6000), QString::fromUtf8(expected)) << html;
}

TEST(HtmlText, StopsAtTheLimitWhateverTheMarkup)
{
    // The declared spans add up to over a billion columns, which must not be laid out. With single
    // spaces between cells, cells 0 to 12 and their spaces take 94 characters, so the text stops
    // inside "cell 13".
    QString wide = QStringLiteral("<table><tr>");
    for (int i = 0; i < 20000; ++i)
        wide += QStringLiteral("<td colspan=\"65534\">cell %1</td>").arg(i);
    const QString text = HtmlText::plainText(wide, 100);
    EXPECT_EQ(text.size(), 100);
    EXPECT_TRUE(text.startsWith(QStringLiteral("cell 0 cell 1")));
}

} // namespace
