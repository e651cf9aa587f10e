#pragma once

#include "design/VK.h"

// The five moods of a status element, each with its colours and symbol.
enum class VKTone { neutral, info, ok, warn, danger };

namespace VKTones {

// The mark colour (icons, dots, small fills).
const VKColor& color(VKTone tone);
// The colour of words in that mood.
const VKColor& ink(VKTone tone);
QString symbol(VKTone tone);
// A pale background: the tone's colour at 10 % (light) and 14 % (dark);
// the neutral tone's is VK::fill itself.
const VKColor& wash(VKTone tone);

} // namespace VKTones
