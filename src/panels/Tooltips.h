#pragma once

#include <QStringList>

class QWidget;

// Lists every clickable control under a view that a person could hover
// without getting a tooltip, in the order of the view tree; controls hidden
// on purpose are left out. Reads only.
namespace Tooltips {

QStringList missing(const QWidget* root);

} // namespace Tooltips
