#pragma once

#include "design/VKButton.h"

// A small symbol button; icon-only when untitled.
class Pill : public VKButton {
    Q_OBJECT
public:
    Pill(const QString& title, const QString& symbol, bool accent = false, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};
