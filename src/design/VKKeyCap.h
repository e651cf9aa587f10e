#pragma once

#include "design/VKPill.h"

#include <Qt>

// A small capsule showing a keyboard shortcut ("Ctrl+Shift+K") that speaks it
// as words ("Control-Shift-K").
class VKKeyCap : public VKPill {
    Q_OBJECT
public:
    explicit VKKeyCap(const QString& keys, QWidget* parent = nullptr);
    void paint() override;

    // The shortcut as words; key symbols and the platform's key names both read.
    static QString spoken(const QString& keys);
    // The shortcut text of a key and its modifiers, in the platform's order.
    static QString keys(const QString& key, Qt::KeyboardModifiers modifiers);
};
