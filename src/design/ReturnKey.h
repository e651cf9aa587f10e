#pragma once

class QAbstractButton;
class QWidget;

// Which button of a window answers the Return key. A window that handles
// Return itself marks that button, so whoever drives the window as a person
// would (the scripted runs) presses the same one.
namespace ReturnKey {

void mark(QAbstractButton* button);
bool answers(const QWidget* widget);
// The first marked button under `root`, depth-first in child order, the root
// itself first; none when there is none.
QAbstractButton* find(QWidget* root);

} // namespace ReturnKey
