#include "sheets/ChoicePill.h"

#include "core/Clock.h"
#include "core/L.h"
#include "design/VKMotion.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QFontMetricsF>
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
    , title_(note.isEmpty() ? title : L::name(title))
    , note_(note)
    , readsRightToLeft_(QGuiApplication::layoutDirection() == Qt::RightToLeft && shown(title, note).isRightToLeft())
{
    setAccessibleName(titled(title, note));
}

void ChoicePill::paintEvent(QPaintEvent* event)
{
    if (note_.isEmpty()) {
        VKChip::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 13, 13);
    painter.fillPath(shape, fillColor());

    // Title and note are drawn apart, in the order the whole label reads, one
    // word space between them: they read as one answer ("Halden the same"),
    // the note told apart by its softer ink rather than by a gap.
    const QFont font = VKType::label();
    const QFontMetricsF metrics(font);
    const qreal titleWidth = metrics.horizontalAdvance(title_), gap = metrics.horizontalAdvance(QLatin1Char(' '));
    const qreal noteWidth = metrics.horizontalAdvance(note_);
    const qreal start = (width() - titleWidth - gap - noteWidth) / 2;
    const qreal titleX = readsRightToLeft_ ? start + noteWidth + gap : start;
    const qreal noteX = readsRightToLeft_ ? start : start + titleWidth + gap;
    const int flags = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    painter.setFont(font);
    painter.setPen(inkColor());
    painter.drawText(QRectF(titleX, 0, titleWidth + 1, height()), flags, title_);
    QColor soft = inkColor();
    soft.setAlphaF(soft.alphaF() * 0.62);
    painter.setPen(soft);
    painter.drawText(QRectF(noteX, 0, noteWidth + 1, height()), flags, note_);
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
