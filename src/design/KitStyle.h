#pragma once

#include <QPalette>

class QWidget;

// The stock Qt controls (combo boxes, scroll bars, check boxes, tree headers
// and their disclosure arrows, menus, tooltips, selection) drawn from the
// design tokens, so that none is left in the desktop's light look while the
// program is dark. The application takes the kit's style and the palette of
// its appearance; a window that forces its own appearance gets that
// appearance's palette, which its children inherit.
namespace KitStyle {

// Every role of every colour group, from the tokens of one appearance.
QPalette palette(bool dark);

// Installs the kit's style (once) and gives the application, and every
// window that forces an appearance of its own, the palette it should wear
// now; afterwards they follow each change of appearance. Does nothing
// without a QApplication.
void take();

} // namespace KitStyle
