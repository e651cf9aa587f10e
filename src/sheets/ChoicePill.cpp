#include "sheets/ChoicePill.h"

#include "core/Clock.h"
#include "design/VKMotion.h"

#include <QGuiApplication>
#include <QPointer>

namespace {

QString titled(const QString& title, const QString& note)
{
    return note.isEmpty() ? title : title + QStringLiteral("  ") + note;
}

// A name keeps its own direction inside an Arabic interface: "Other…" must
// not read "…Other". The text is isolated so its trailing marks stay with it.
QString isolated(const QString& text)
{
    if (QGuiApplication::layoutDirection() != Qt::RightToLeft || text.isRightToLeft())
        return text;
    return QChar(0x2066) + text + QChar(0x2069);
}

} // namespace

ChoicePill::ChoicePill(const QString& title, const QString& note, bool toggles, QWidget* parent)
    : VKChip(isolated(titled(title, note)), {}, parent)
    , toggles_(toggles)
{
    setAccessibleName(titled(title, note));
}

void ChoicePill::setSelected(bool selected)
{
    const bool was = isOn();
    setOn(selected);
    if (!was && selected && !VKMotion::isStill()) {
        VKMotion::scale(this, 1.06);
        QPointer<ChoicePill> pill(this);
        Clock::shared().after(150, this, [pill] {
            if (pill)
                VKMotion::scale(pill, 1.0);
        });
    }
}
