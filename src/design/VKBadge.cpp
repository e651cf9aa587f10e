/*
 * Keeps a pill's colours in step with its tone: the constructor and setTone() both end in paint(),
 * which resolves wash and ink.
 */
#include "design/VKBadge.h"

#include "design/VKType.h"

#include <QLabel>

VKBadge::VKBadge(const QString& text, VKTone tone, QWidget* parent)
    : VKPill(text, VKType::system(11, QFont::DemiBold), 7, 6, parent)
    , tone_(tone)
{
    paint();
}

void VKBadge::setTone(VKTone tone)
{
    tone_ = tone;
    paint();
}

void VKBadge::paint()
{
    VK::Drawing drawing(this);
    setLook(VKTones::wash(tone_).resolved(), std::nullopt, VKTones::ink(tone_).resolved());
}
