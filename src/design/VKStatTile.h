#pragma once

#include "design/VKCard.h"
#include "design/VKTone.h"

#include <functional>
#include <optional>

class VKText;

// A card with one large figure and a caption, optionally a tone's symbol; the
// figure can count up to a new value.
class VKStatTile : public VKCard {
    Q_OBJECT
public:
    VKStatTile(const QString& value, const QString& caption, const std::optional<QString>& symbol = std::nullopt,
        VKTone tone = VKTone::neutral, QWidget* parent = nullptr);
    VKText* value() const { return value_; }
    VKText* caption() const { return caption_; }
    // Counts the figure to `value` over 0.7 s; what is spoken is the end at once.
    void set(double value, std::function<QString(double)> format);

private:
    VKText* value_;
    VKText* caption_;
};
