#pragma once

#include "design/VKLabel.h"

// A plain-text label of the panels. Names and reasons are often English in an
// Arabic window; they line up on the window's reading side like every other
// line rather than on the side their own script would pick.
VKText* panelText(const QString& text, const QFont& font, const VKColor& color, bool wraps = true, QWidget* parent = nullptr);
