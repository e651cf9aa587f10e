#pragma once

#include "design/VKPill.h"
#include "design/VKTone.h"

// A pill washed in a tone's colour, its words in the tone's ink.
class VKBadge : public VKPill {
    Q_OBJECT
public:
    explicit VKBadge(const QString& text, VKTone tone = VKTone::neutral, QWidget* parent = nullptr);
    VKTone tone() const { return tone_; }
    void setTone(VKTone tone);
    void paint() override;

private:
    VKTone tone_;
};
