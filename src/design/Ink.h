#pragma once

#include "design/VK.h"

// The colour names the program's views use instead of the tokens themselves.
namespace Ink {
inline const VKColor& primary() { return VK::text(); }
inline const VKColor& secondary() { return VK::text2(); }
inline const VKColor& tertiary() { return VK::text3(); }
inline const VKColor& panel2() { return VK::panel2(); }
inline const VKColor& line() { return VK::line(); }
inline const VKColor& line2() { return VK::line2(); }
inline const VKColor& ok() { return VK::ok(); }
} // namespace Ink
