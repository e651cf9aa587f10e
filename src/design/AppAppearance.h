#pragma once

#include "design/VK.h"

#include <QFont>
#include <QStringList>
#include <array>

class QLabel;

// The program's own look: dark, light or following the desktop. Dark unless
// the user chose otherwise; "--light" or "--dark" force it for one run.
namespace AppAppearance {

enum class Choice { dark, light, system };
inline constexpr std::array<Choice, 3> allCases {Choice::dark, Choice::light, Choice::system};
inline const QString key = QStringLiteral("appearance");

QString rawValue(Choice choice);
QString words(Choice choice);

// The switches of `arguments` first ("--light" wins over "--dark"), then the
// stored choice; anything unknown counts as dark.
Choice chosen(const QStringList& arguments);
// Stores the choice; apply() makes it take effect.
void setChosen(Choice choice);
// Takes on the look chosen for a run with these switches.
void apply(const QStringList& arguments);

} // namespace AppAppearance

// The brand's type.
namespace Brand {

void registerFonts();
QFont display(const QString& text, qreal size);
QFont numberFont(qreal size, QFont::Weight weight = QFont::DemiBold);
// A one-line, non-editable label in the display font.
QLabel* displayLabel(const QString& text, qreal size, const VKColor& color = VK::text());
// Shows the whole text on as many lines as it needs: at word boundaries, or,
// when `anywhere` is true, also at the joints of a file name and inside a run
// too long for a line (see breakable).
void wrapsAll(QLabel* label, bool anywhere = false);
// The text with invisible break opportunities after "_", "-", ".", "/" and
// "\\", and after every grapheme of a run of more than 20 graphemes.
QString breakable(const QString& text);

} // namespace Brand
