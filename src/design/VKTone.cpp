/*
 * Maps a tone to its mark colour, text colour, symbol name and pale background. In the three
 * switches the neutral tone falls through to the return at the end, as would a tone without a case
 * of its own. wash() instead looks its colour up in a table by the tone's numeric value.
 */
#include "design/VKTone.h"

namespace VKTones {

VKColor pale(VKTone tone);

const VKColor& color(VKTone tone)
{
    switch (tone) {
    case VKTone::info:
        return VK::accent();
    case VKTone::ok:
        return VK::ok();
    case VKTone::warn:
        return VK::warn();
    case VKTone::danger:
        return VK::danger();
    case VKTone::neutral:
        break;
    }
    return VK::text3();
}

const VKColor& ink(VKTone tone)
{
    switch (tone) {
    case VKTone::info:
        return VK::accentText();
    case VKTone::ok:
        return VK::okText();
    case VKTone::warn:
        return VK::warnText();
    case VKTone::danger:
        return VK::dangerText();
    case VKTone::neutral:
        break;
    }
    return VK::text2();
}

QString symbol(VKTone tone)
{
    switch (tone) {
    case VKTone::info:
        return QStringLiteral("info.circle.fill");
    case VKTone::ok:
        return QStringLiteral("checkmark.circle.fill");
    case VKTone::warn:
        return QStringLiteral("exclamationmark.triangle.fill");
    case VKTone::danger:
        return QStringLiteral("xmark.octagon.fill");
    case VKTone::neutral:
        break;
    }
    return QStringLiteral("circle");
}

const VKColor& wash(VKTone tone)
{
    if (tone == VKTone::neutral)
        return VK::fill();
    // The order must match the enum: warn is 3 and takes the fourth entry. The first entry only
    // fills the place of neutral, which has already returned. Being static, the table outlives the
    // call, so a reference into it stays valid.
    static const VKColor washes[] = {VKColor(), pale(VKTone::info), pale(VKTone::ok), pale(VKTone::warn),
        pale(VKTone::danger)};
    return washes[int(tone)];
}

} // namespace VKTones

VKColor VKTones::pale(VKTone tone)
{
    const VKColor& c = color(tone);
    QColor light = c.light, dark = c.dark;
    light.setAlphaF(0.10f);
    dark.setAlphaF(0.14f);
    return VK::either(light, dark);
}
