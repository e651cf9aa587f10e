#pragma once

#include "design/VKCard.h"

// A card of a chosen corner radius, ready for layouts.
class Card : public VKCard {
    Q_OBJECT
public:
    explicit Card(qreal radius = 14, QWidget* parent = nullptr);
};
