#pragma once

#include <QString>

// The text of a web page as a reader of it sees it, in one pass over the markup:
// tags dropped, scripts, styles and the title left out, blocks, rows and line
// breaks on lines of their own, runs of white space as one space, character
// references decoded. Nothing is laid out and nothing the page refers to is
// fetched, so a table of any width costs no more than its bytes.
namespace HtmlText {

// Stops once the text holds `limit` characters.
QString plainText(QStringView html, int limit);

} // namespace HtmlText
