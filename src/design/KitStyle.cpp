#include "design/KitStyle.h"
#include "core/L.h"

#include "design/TickView.h"
#include "design/VK.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTreeView>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace {

const char* lookProperty = "vk.look";
// Marks a widget whose palette the kit set because it forces its own appearance.
const char* kitPaletteProperty = "vk.kitPalette";

// Styles shade translucent palette colours badly: the colour as it shows over `bottom`.
QColor over(const QColor& top, const QColor& bottom)
{
    const float a = top.alphaF();
    auto mix = [a](float t, float b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()), mix(top.blueF(), bottom.blueF()));
}

bool darkFor(const QWidget* widget) { return VK::isDark(widget); }

// How far the first header title stands in from the view's edge.
constexpr int headerInset = 8;

// How far the first column's title stands in: over a tree whose rows start
// with a disclosure chevron, where the rows' icons begin, so the title lines
// up with what it names.
int leadingTitleInset(const QWidget* header)
{
    const auto* tree = header ? qobject_cast<const QTreeView*>(header->parentWidget()) : nullptr;
    if (!tree || !tree->rootIsDecorated())
        return headerInset;
    return std::max(headerInset, tree->indentation() + 4);
}

// The Fusion style (which draws from the palette alone) with the few controls
// whose Fusion look does not fit the kit drawn the kit's way: thin rounded
// scrollers without arrows, the include tick for check boxes, chevrons for
// disclosure, flat header sections.
class Controls : public QProxyStyle {
public:
    Controls()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
        setObjectName(QStringLiteral("kit"));
    }

    // A field lines its text, and its caret while empty, up on the side its
    // layout reads from; Qt would follow the text typed, or the keyboard.
    void polish(QWidget* widget) override
    {
        QProxyStyle::polish(widget);
        // A number the person sets reads in the interface's digits, as every
        // other number does; Qt would take the system's locale.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget); spin && spin->locale() != L::locale())
            spin->setLocale(L::locale());
        // Lines of text read from the layout's side too: in an Arabic window
        // every line of a text box starts at the right.
        if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
            // Its lines are laid out as given, with no mirroring of the alignment.
            QTextOption lines = text->document()->defaultTextOption();
            if (lines.alignment() & (Qt::AlignAbsolute | Qt::AlignHCenter | Qt::AlignJustify | Qt::AlignRight))
                return;
            const bool rightToLeft = text->layoutDirection() == Qt::RightToLeft;
            lines.setTextDirection(text->layoutDirection());
            lines.setAlignment(Qt::AlignAbsolute | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft));
            text->document()->setDefaultTextOption(lines);
            return;
        }
        auto* field = qobject_cast<QLineEdit*>(widget);
        if (!field)
            return;
        const Qt::Alignment align = field->alignment();
        if (align & (Qt::AlignAbsolute | Qt::AlignHCenter | Qt::AlignJustify | Qt::AlignRight))
            return;
        field->setAlignment(Qt::AlignAbsolute | (field->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft)
                            | (align & Qt::AlignVertical_Mask));
    }
    using QProxyStyle::polish;

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_ScrollBarExtent:
            return 10;
        case PM_ScrollBarSliderMin:
            return 28;
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            return 18;
        case PM_SmallIconSize:
            // Menu symbols and logos read at the size of the ticks beside them.
            if (qobject_cast<const QMenu*>(widget))
                return 18;
            return QProxyStyle::pixelMetric(metric, option, widget);
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returned) const override
    {
        if (hint == SH_ScrollBar_Transient)
            return 0;
        if (hint == SH_ItemView_ShowDecorationSelected)
            return 1;
        // Alerts order their buttons as the sheets do and as the desktop does:
        // Cancel first, the action at the trailing end.
        if (hint == SH_DialogButtonLayout)
            return QDialogButtonBox::GnomeLayout;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        if (control == CC_ScrollBar)
            if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option))
                return scrollPart(bar, part);
        return QProxyStyle::subControlRect(control, option, part, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (control == CC_ScrollBar) {
            if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
                drawScroller(bar, painter, widget);
                return;
            }
        }
        if (control == CC_ComboBox) {
            if (const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
                drawComboBox(box, painter, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        switch (element) {
        case PE_IndicatorCheckBox:
        case PE_IndicatorItemViewItemCheck:
            drawTick(option, painter, widget);
            return;
        case PE_IndicatorRadioButton:
            drawRadio(option, painter, widget);
            return;
        case PE_IndicatorBranch:
            drawBranch(option, painter, widget);
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_HeaderSection) {
            drawHeaderSection(option, painter, widget);
            return;
        }
        if (element == CE_HeaderLabel) {
            // The first column's title stands clear of the view's edge, over
            // the disclosure chevrons rather than against the frame.
            // A header names its sections by where they stand on screen: in a
            // right-to-left view the first column is the "end" one, at the right.
            const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
            const bool rightToLeft = widget ? widget->isRightToLeft() : option->direction == Qt::RightToLeft;
            const auto leading = rightToLeft ? QStyleOptionHeader::End : QStyleOptionHeader::Beginning;
            if (header && (header->position == leading || header->position == QStyleOptionHeader::OnlyOneSection)) {
                QStyleOptionHeader inset(*header);
                const int in = leadingTitleInset(widget);
                inset.rect.adjust(rightToLeft ? 0 : in, 0, rightToLeft ? -in : 0, 0);
                QProxyStyle::drawControl(element, &inset, painter, widget);
                return;
            }
        }
        if (element == CE_ItemViewItem) {
            // An item sets its text as a paragraph of the view's direction, so a
            // name like ".hidden-notes" in an Arabic list shows its dot at the
            // end: isolated, the name keeps its own order and still lines up
            // on the view's side.
            const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            if (item && !item->text.isEmpty() && (item->text.isRightToLeft() != (item->direction == Qt::RightToLeft))
                && item->text.front() != QChar(0x2068)) {
                QStyleOptionViewItem isolated(*item);
                isolated.text = L::name(item->text);
                QProxyStyle::drawControl(element, &isolated, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    // The groove is the whole bar; there are no arrow buttons.
    static QRect scrollPart(const QStyleOptionSlider* bar, SubControl part)
    {
        const QRect all = bar->rect;
        if (part == SC_ScrollBarAddLine || part == SC_ScrollBarSubLine || part == SC_ScrollBarFirst ||
            part == SC_ScrollBarLast)
            return {};
        if (part == SC_ScrollBarGroove)
            return all;
        const bool across = bar->orientation == Qt::Horizontal;
        const int length = across ? all.width() : all.height();
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        int handle = range > 0 ? int(qint64(length) * bar->pageStep / std::max<qint64>(1, range + bar->pageStep)) : length;
        handle = std::clamp(handle, std::min(length, 28), std::max(length, 0));
        const int start = QStyle::sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                          std::max(0, length - handle), bar->upsideDown);
        auto span = [&](int from, int size) {
            return across ? QRect(all.x() + from, all.y(), size, all.height()) : QRect(all.x(), all.y() + from, all.width(), size);
        };
        QRect piece;
        if (part == SC_ScrollBarSlider)
            piece = span(start, handle);
        else if (part == SC_ScrollBarSubPage)
            piece = span(0, start);
        else if (part == SC_ScrollBarAddPage)
            piece = span(start + handle, length - start - handle);
        else
            return {};
        return visualRect(bar->direction, all, piece);
    }

    void drawScroller(const QStyleOptionSlider* bar, QPainter* painter, const QWidget* widget) const
    {
        if (bar->maximum <= bar->minimum)
            return;
        VK::Drawing drawing(darkFor(widget));
        const bool active = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));
        const QColor colour = (active ? VK::text2().withAlpha(0.7) : VK::text3().withAlpha(0.55)).resolved();
        const QRectF handle = QRectF(scrollPart(bar, SC_ScrollBarSlider)).adjusted(2, 2, -2, -2);
        if (handle.isEmpty())
            return;
        const qreal radius = std::min(handle.width(), handle.height()) / 2;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        painter->drawRoundedRect(handle, radius, radius);
        painter->restore();
    }

    // A combo box is one of the kit's rounded fields with a chevron at its end,
    // not a bevelled button with an arrow box.
    void drawComboBox(const QStyleOptionComboBox* box, QPainter* painter, const QWidget* widget) const
    {
        VK::Drawing drawing(darkFor(widget));
        const QColor fill = box->palette.color(box->editable ? QPalette::Base : QPalette::Button);
        const bool focused = (box->state & State_HasFocus) && (box->state & State_Enabled);
        const QColor edge = focused ? VK::accent().resolved() : over(VK::line2().resolved(), fill);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!(box->state & State_Enabled))
            painter->setOpacity(0.5);
        const QRectF frame = QRectF(box->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->setPen(QPen(edge, focused ? 1.5 : 1));
        painter->setBrush(fill);
        painter->drawRoundedRect(frame, 8, 8);
        if (box->subControls & SC_ComboBoxArrow) {
            const QRectF arrow = subControlRect(CC_ComboBox, box, SC_ComboBoxArrow, widget);
            const QPointF c = arrow.center();
            const qreal r = 3.5;
            QPainterPath chevron;
            chevron.moveTo(c.x() - r, c.y() - r / 2);
            chevron.lineTo(c.x(), c.y() + r / 2);
            chevron.lineTo(c.x() + r, c.y() - r / 2);
            painter->setPen(QPen(VK::text2().resolved(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(chevron);
        }
        painter->restore();
    }

    static QRectF square(const QRect& rect)
    {
        const qreal side = std::min(rect.width(), rect.height());
        return QRectF(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0, side, side);
    }

    void drawTick(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
    {
        VK::Drawing drawing(darkFor(widget));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!(option->state & State_Enabled))
            painter->setOpacity(0.45);
        const QRectF box = square(option->rect);
        if (option->state & State_NoChange) {
            TickView::paint(*painter, box, false, {});
            const qreal s = box.width();
            painter->setPen(QPen(VK::accent().resolved(), 2, Qt::SolidLine, Qt::RoundCap));
            painter->drawLine(QPointF(box.left() + s * 0.3, box.center().y()), QPointF(box.right() - s * 0.3, box.center().y()));
        } else {
            TickView::paint(*painter, box, option->state & State_On, VK::accent().resolved());
        }
        if (!(option->state & State_On) && (option->state & State_MouseOver)) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(VK::hover().resolved());
            painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), box.width() * 5 / 18, box.width() * 5 / 18);
        }
        painter->restore();
    }

    void drawRadio(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
    {
        VK::Drawing drawing(darkFor(widget));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (!(option->state & State_Enabled))
            painter->setOpacity(0.45);
        const QRectF box = square(option->rect).adjusted(1, 1, -1, -1);
        if (option->state & State_On) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(VK::accent().resolved());
            painter->drawEllipse(box);
            const qreal dot = box.width() * 0.36;
            painter->setBrush(VK::onAccent().resolved());
            painter->drawEllipse(QRectF(box.center().x() - dot / 2, box.center().y() - dot / 2, dot, dot));
        } else {
            painter->setPen(QPen(VK::line2().resolved(), 1.5));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(box);
        }
        painter->restore();
    }

    // A chevron: down when open, else towards the reading direction's end.
    void drawBranch(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
    {
        if (!(option->state & State_Children))
            return;
        VK::Drawing drawing(darkFor(widget));
        const QPointF c = QRectF(option->rect).center();
        const qreal r = 3.5;
        QPainterPath chevron;
        if (option->state & State_Open) {
            chevron.moveTo(c.x() - r, c.y() - r / 2);
            chevron.lineTo(c.x(), c.y() + r / 2);
            chevron.lineTo(c.x() + r, c.y() - r / 2);
        } else {
            // The view's own direction: a tree view hands its branches an option
            // that may not carry it.
            const bool rightToLeft = widget ? widget->isRightToLeft() : option->direction == Qt::RightToLeft;
            const qreal towards = rightToLeft ? -1 : 1;
            chevron.moveTo(c.x() - towards * r / 2, c.y() - r);
            chevron.lineTo(c.x() + towards * r / 2, c.y());
            chevron.lineTo(c.x() - towards * r / 2, c.y() + r);
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(VK::text2().resolved(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(chevron);
        painter->restore();
    }

    void drawHeaderSection(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
    {
        VK::Drawing drawing(darkFor(widget));
        const QColor base = VK::raised().resolved();
        painter->save();
        painter->fillRect(option->rect, base);
        painter->setPen(over(VK::line2().resolved(), base));
        painter->drawLine(option->rect.bottomLeft(), option->rect.bottomRight());
        painter->restore();
    }
};

void setColours(QPalette& palette, QPalette::ColorGroup group, bool enabled)
{
    const QColor raised = VK::raised().resolved();
    const QColor base = over(VK::sunken().resolved(), raised);
    const QColor ink = (enabled ? VK::text() : VK::text3()).resolved();
    palette.setColor(group, QPalette::Window, raised);
    palette.setColor(group, QPalette::WindowText, ink);
    palette.setColor(group, QPalette::Base, base);
    palette.setColor(group, QPalette::AlternateBase, over(VK::fill().resolved(), base));
    palette.setColor(group, QPalette::Text, ink);
    palette.setColor(group, QPalette::PlaceholderText, VK::text3().resolved());
    palette.setColor(group, QPalette::Button, over(VK::fill().resolved(), raised));
    palette.setColor(group, QPalette::ButtonText, ink);
    palette.setColor(group, QPalette::BrightText, VK::onAccent().resolved());
    // The kit's selection is the soft accent; what is selected keeps its ink.
    palette.setColor(group, QPalette::Highlight, enabled ? over(VK::accentSoft().withAlpha(2).resolved(), base) : over(VK::fill().resolved(), base));
    palette.setColor(group, QPalette::HighlightedText, ink);
    palette.setColor(group, QPalette::Light, over(VK::line().resolved(), raised));
    palette.setColor(group, QPalette::Midlight, over(VK::line().resolved(), raised));
    palette.setColor(group, QPalette::Mid, over(VK::line2().resolved(), raised));
    palette.setColor(group, QPalette::Dark, over(VK::line2().resolved(), raised));
    palette.setColor(group, QPalette::Shadow, over(VK::shadow().resolved(), raised));
    palette.setColor(group, QPalette::ToolTipBase, raised);
    palette.setColor(group, QPalette::ToolTipText, VK::text().resolved());
    palette.setColor(group, QPalette::Link, VK::accentText().resolved());
    palette.setColor(group, QPalette::LinkVisited, VK::accentText().resolved());
}

// Gives each window that forces its own appearance that appearance's palette,
// and hands back the application's to one that stopped forcing.
void dressForcedWindows()
{
    const QPalette light = KitStyle::palette(false);
    const QPalette dark = KitStyle::palette(true);
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->property(lookProperty).isValid()) {
            widget->setPalette(VK::isDark(widget) ? dark : light);
            widget->setProperty(kitPaletteProperty, true);
        } else if (widget->property(kitPaletteProperty).isValid()) {
            widget->setProperty(kitPaletteProperty, QVariant());
            widget->setPalette(QPalette());
        }
    }
}

void refresh()
{
    const QPalette palette = KitStyle::palette(VK::isDark());
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
    dressForcedWindows();
}

} // namespace

namespace KitStyle {

QPalette palette(bool dark)
{
    VK::Drawing drawing(dark);
    QPalette palette;
    setColours(palette, QPalette::Active, true);
    setColours(palette, QPalette::Inactive, true);
    setColours(palette, QPalette::Disabled, false);
    return palette;
}

void take()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    static QPointer<QStyle> installed;
    if (!installed || QApplication::style() != installed) {
        installed = new Controls;
        QApplication::setStyle(installed);
    }
    static bool following = false;
    if (!following) {
        following = true;
        QObject::connect(&VK::Hub::shared(), &VK::Hub::changed, qApp, [] { refresh(); });
    }
    refresh();
}

} // namespace KitStyle
