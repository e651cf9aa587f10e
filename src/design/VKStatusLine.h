#pragma once

#include "design/VKTone.h"

#include <QWidget>

class VKOrbLoader;
class VKText;
class VKTintedView;

// A tone dot (or, in the info tone, a spinning loader) before a short text.
class VKStatusLine : public QWidget {
    Q_OBJECT
public:
    explicit VKStatusLine(const QString& text = {}, VKTone tone = VKTone::neutral, QWidget* parent = nullptr);
    void set(const QString& text, VKTone tone = VKTone::neutral);

    VKTone tone() const { return tone_; }
    VKTintedView* dot() const { return dot_; }
    VKOrbLoader* spinner() const { return spinner_; }
    VKText* label() const { return label_; }

private:
    VKTintedView* dot_;
    VKOrbLoader* spinner_;
    VKText* label_;
    VKTone tone_ = VKTone::neutral;
};
