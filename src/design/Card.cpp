/*
 * Passes radius and parent to VKCard and adds nothing more.
 */
#include "design/Card.h"

Card::Card(qreal radius, QWidget* parent)
    : VKCard(radius, parent)
{
}
