#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

class Journal;

// Lines up the icons left on the Desktop after it has been tidied, and records
// their earlier places as an undoable batch. Only icons move, never files.
// Icon places are the file manager's own ("metadata::nautilus-icon-position",
// what GNOME's desktop icons read); where that metadata cannot be written the
// line-up does not run.
namespace DesktopIcons {

// Item name -> [x, y] from the top left of the screen.
using Positions = std::map<QString, std::vector<int>>;

inline constexpr int step = 110;
inline constexpr int firstCentre = 70;
inline constexpr int keptFree = 140;
inline constexpr int noScreenHeight = 900;
inline constexpr int movedBeyond = 24;
inline const QString enabledKey = QStringLiteral("lineUpDesktop");
inline const QString linedUpKey = QStringLiteral("desktopLinedUp");

// On unless a Boolean false is stored.
bool isEnabled();
void setEnabled(bool on);
QString desktopFolder();
bool isDesktop(const QString& folder);

// False when it was skipped (icons arranged by hand since the last line-up)
// or could not run; true otherwise. The line-up is recorded in the journal.
bool lineUp(const Journal& journal);
// The places the file manager keeps now (empty when it keeps none or cannot be asked).
Positions positions();
// Lines of "name<TAB>x,y".
Positions parse(const QString& text);
// "x,y": exactly two whole numbers, or nothing.
std::optional<std::vector<int>> parsePosition(const QString& text);
bool movedSince(const Positions& saved, const Positions& now);
// The menu-bar app's bar is on screen at the right.
bool barIsOnRight();
int screenHeight();
// Folders first, then the rest in file-manager order; columns fill top to bottom.
Positions leftColumns(const QStringList& names, int height = screenHeight(), int columnStep = step);
// The same grid with the items grouped by kind, as a file manager's clean-up by kind.
Positions byKind(const QStringList& names, int height = screenHeight(), int columnStep = step);
// Puts icons at the given places; items that are gone are passed over.
void restore(const Positions& positions);
// Lets the mover's undo of a line-up batch call restore().
void installRestore();

} // namespace DesktopIcons
