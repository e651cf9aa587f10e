#include "panels/PanelText.h"

#include <QApplication>

void alignToReadingSide(QLabel* label, Qt::Alignment vertical)
{
    const bool rtl = QApplication::layoutDirection() == Qt::RightToLeft;
    label->setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) | vertical);
}

VKText* panelText(const QString& text, const QFont& font, const VKColor& color, bool wraps, QWidget* parent)
{
    auto* label = new VKText(text, font, color, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    alignToReadingSide(label);
    return label;
}
