#include "panels/Tooltips.h"

#include "design/TabSwitch.h"
#include "design/VKSegmented.h"

#include <QAbstractButton>
#include <QWidget>

namespace {

// Only spaces and tabs are trimmed: a tip of line breaks counts as a tip.
QString trimmed(const QString& text)
{
    auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype from = 0, to = text.size();
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

QString className(const QObject* object)
{
    QString name = QString::fromLatin1(object->metaObject()->className());
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

QString quoted(const QString& text) { return QStringLiteral("“") + text + QStringLiteral("”"); }

// A control hidden on purpose (a menu bar's overflow button while nothing
// overflows) cannot be hovered; one whose window is not shown yet can.
bool hiddenOnPurpose(const QWidget* widget) { return widget->testAttribute(Qt::WA_WState_ExplicitShowHide) && widget->isHidden(); }

void walk(const QWidget* view, bool covered, QStringList& into)
{
    const bool hasTip = !trimmed(view->toolTip()).isEmpty();
    const auto* segmented = qobject_cast<const VKSegmented*>(view);
    if (segmented) {
        if (!hasTip) {
            const QList<VKSegmentButton*> segments = segmented->buttons();
            for (int i = 0; i < segments.size(); ++i)
                if (segments[i]->toolTip().isEmpty())
                    into << QStringLiteral("segment %1 ").arg(i) + quoted(segments[i]->text().trimmed()) + QStringLiteral(" in ") + className(view);
        }
        // Its segments were answered for above.
        return;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(view); button && !hasTip && !covered) {
        QString name = button->text();
        if (name.isEmpty())
            name = button->accessibleName().isEmpty() ? QStringLiteral("no title") : button->accessibleName();
        into << className(view) + QLatin1Char(' ') + quoted(name);
    }
    const bool covers = hasTip && qobject_cast<const TabSwitch*>(view);
    for (const QObject* child : view->children())
        if (child->isWidgetType() && !hiddenOnPurpose(static_cast<const QWidget*>(child)))
            walk(static_cast<const QWidget*>(child), covered || covers, into);
}

} // namespace

namespace Tooltips {

QStringList missing(const QWidget* root)
{
    QStringList found;
    if (root)
        walk(root, false, found);
    return found;
}

} // namespace Tooltips
