/*
 * Builds a label that shows markup as plain characters and sits on the window's reading side.
 */
#include "panels/PanelText.h"

VKText* panelText(const QString& text, const QFont& font, const VKColor& color, bool wraps, QWidget* parent)
{
    auto* label = new VKText(text, font, color, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    alignToReadingSide(label);
    return label;
}
