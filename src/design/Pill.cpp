#include "design/Pill.h"

#include "design/VKType.h"

#include <QEvent>

Pill::Pill(const QString& title, const QString& symbol, bool accent, QWidget* parent)
    : VKButton(title, accent ? Kind::secondary : Kind::quiet, Size::small, symbol, parent)
{
    setSymbol(VKSymbol::image(symbol, title.isEmpty() ? 16 : 14, QFont::Normal));
    if (title.isEmpty()) {
        setImageOnly(true);
        // The small button keeps its own height; the square width is what counts.
        setFixedWidth(30);
    } else {
        setToolTip(title);
    }
}

bool Pill::event(QEvent* event)
{
    const bool handled = VKButton::event(event);
    // An icon-only pill is named by its tooltip; a titled one keeps its title.
    if (event->type() == QEvent::ToolTipChange && text().isEmpty())
        setAccessibleName(toolTip());
    return handled;
}
