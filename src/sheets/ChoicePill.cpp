#include "sheets/ChoicePill.h"

#include "core/Clock.h"
#include "core/L.h"
#include "design/VKMotion.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QPointer>

namespace {

QString titled(const QString& title, const QString& note)
{
    return note.isEmpty() ? title : title + QStringLiteral("  ") + note;
}

// With a note, the title is a name of its own: isolated, it comes first in
// the reading order of the interface ("Invoices  كان Halden invoices" reads
// from the right in Arabic), not in the order of its own letters.
QString shown(const QString& title, const QString& note)
{
    return note.isEmpty() ? title : L::name(title) + QStringLiteral("  ") + note;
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
    : VKChip(isolated(shown(title, note)), {}, parent)
    , toggles_(toggles)
    , note_(note)
{
    setAccessibleName(titled(title, note));
}

void ChoicePill::paintEvent(QPaintEvent* event)
{
    const qsizetype noteAt = note_.isEmpty() ? -1 : text().lastIndexOf(note_);
    if (noteAt < 0) {
        VKChip::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 13, 13);
    painter.fillPath(shape, fillColor());

    QTextLayout layout(text(), VKType::label());
    QTextOption option;
    option.setTextDirection(layoutDirection());
    option.setAlignment(Qt::AlignHCenter);
    layout.setTextOption(option);
    QColor soft = inkColor();
    soft.setAlphaF(soft.alphaF() * 0.62);
    QTextCharFormat noteInk;
    noteInk.setForeground(soft);
    layout.setFormats({{int(noteAt), int(note_.size()), noteInk}});
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width());
    layout.endLayout();
    painter.setPen(inkColor());
    layout.draw(&painter, QPointF(0, (height() - line.height()) / 2));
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
