#pragma once

#include <QString>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class VKButton;
class VKText;

// The few kinds of element every settings page is stacked from, so the six
// pages read alike: headings, help lines, small buttons and scrolling lists.
namespace SettingsParts {

// Help lines wrap at this width, whatever the page's.
inline constexpr int helpWidth = 540;

VKText* heading(const QString& text);
// A heading that opens a new section of a page: it stands further from the
// line above than from the control it names, so it reads with its section.
void addSection(QVBoxLayout* column, const QString& title);
// A wrapping line in the small type, in the secondary ink.
VKText* helpLine(const QString& text);
// The same in the main ink: what the program promises.
VKText* safetyLine(const QString& text);
// The same in the warning ink.
VKText* warningLine(const QString& text);
// A small secondary button with its tooltip and accessible name.
VKButton* button(const QString& title, const QString& tip);

// A scrolling list `height` high, as wide as the page, in a rounded sunken
// well; its rows go into `rows` top down, spaced 6 apart.
struct List {
    QScrollArea* view = nullptr;
    QVBoxLayout* rows = nullptr;
};
List scrolling(int height);
// Removes every row of a list; a row whose button is being clicked goes once
// the click is over.
void clear(QVBoxLayout* rows);
// Puts every element of a page's column at the leading edge, except the
// lists, which take the page's whole width.
void alignLeading(QVBoxLayout* column);
// A field of names and paths reads in the direction of what it holds (a
// file name stays left to right in the Arabic window); empty, it follows
// the window's.
void followsItsText(QLineEdit* field);
// The page's column: leading-aligned, `spacing` apart, inside the page's
// margins (18 top, 20 at the sides, at least 16 at the bottom).
QVBoxLayout* column(QWidget* page, int spacing = 10);

} // namespace SettingsParts
