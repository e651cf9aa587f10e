/*
 * Makes the shared building blocks of the settings pages: headings, wrapped lines, small buttons,
 * scrolling lists and the column that holds them. A page starts with column(), adds its parts, and
 * calls alignLeading() last, because that pass touches just the items already in the layout. A
 * list comes back as a view to place on the page and a rows layout to fill; clear() empties the
 * rows before they are filled again. The widgets are made without a parent and get one from the
 * layout they are added to.
 */
#include "settings/SettingsParts.h"

#include "design/FlippedView.h"
#include "design/RoundedSurface.h"
#include "design/VK.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKOverlayScroller.h"
#include "design/VKType.h"

#include <QApplication>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace SettingsParts {

namespace {

// Room a section's heading keeps above it, besides the column's spacing.
constexpr int sectionGap = 12;
// A list's well: its corners, and the room between its edge and the rows.
constexpr qreal wellRadius = 8;
constexpr int wellSide = 8;
constexpr int wellTop = 6;

// The vertical Minimum policy makes the height hint a lower bound, so a crowded page can't squeeze
// a wrapped line until its last words are cut.
VKText* wrapping(const QString& text, const VKColor& color)
{
    auto* line = new VKText(text, VKType::small(), color);
    line->setWordWrap(true);
    line->setPreferredWidth(helpWidth);
    line->setMaximumWidth(helpWidth);
    line->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return line;
}

// A list stands in a rounded well as tall as the page gives it, so its
// buttons close the box instead of floating under an empty band when the
// list is short. The well is painted on the viewport, behind the rows.
class ListWell : public QScrollArea {
public:
    ListWell()
    {
        setFrameShape(QFrame::NoFrame);
        VK::follow(this, [this] { viewport()->update(); });
    }

protected:
    // A scroll area receives its viewport's paint events here, so the painter has to open on
    // viewport() and not on this widget.
    void paintEvent(QPaintEvent*) override
    {
        VK::Drawing drawing(this);
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        RoundedSurface::draw(painter, QRectF(viewport()->rect()), wellRadius, QColor(VK::sunken()), QColor(VK::line()));
    }
};

} // namespace

VKText* heading(const QString& text) { return new VKText(text, VKType::heading(), VK::text()); }

void addSection(QVBoxLayout* column, const QString& title)
{
    // The first heading gets no extra gap. With the default spacing of 10, a later one stands 10 +
    // 12 = 22 below what precedes it.
    if (column->count() > 0)
        column->addSpacing(sectionGap);
    column->addWidget(heading(title));
}

VKText* helpLine(const QString& text) { return wrapping(text, VK::text2()); }

VKText* safetyLine(const QString& text) { return wrapping(text, VK::text()); }

VKText* warningLine(const QString& text) { return wrapping(text, VK::warn()); }

VKButton* button(const QString& title, const QString& tip)
{
    auto* made = new VKButton(title, VKButton::Kind::secondary, VKButton::Size::small);
    made->setToolTip(tip);
    made->setAccessibleName(title);
    made->setAccessibleDescription(tip);
    return made;
}

List scrolling(int height)
{
    auto* document = new FlippedView;
    // The layout is in place before setWidget(), as QScrollArea requires for its contents to show.
    auto* rows = new QVBoxLayout(document);
    rows->setContentsMargins(wellSide, wellTop, wellSide, wellTop);
    rows->setSpacing(6);
    rows->setAlignment(Qt::AlignTop);
    auto* view = new ListWell;
    view->setWidget(document);
    view->setWidgetResizable(true);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No fill of its own: the page's shows through.
    view->setAutoFillBackground(false);
    view->viewport()->setAutoFillBackground(false);
    // Has to follow setWidget(), which turns this fill on; a filled document would cover the
    // painted well.
    document->setAutoFillBackground(false);
    view->setFixedHeight(height);
    VKOverlayScroller::install(view);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return {view, rows};
}

void clear(QVBoxLayout* rows)
{
    // takeAt() hands over the item, and deleting it leaves its widget alive, so the widget needs
    // its own deleteLater(). Until that runs the old row would still be drawn, hence hide(). Rows
    // must be widgets: those inside a bare nested layout would stay behind.
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
}

void alignLeading(QVBoxLayout* column)
{
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem* item = column->itemAt(i);
        // Spacers and nested layouts have no widget, so the cast gives null and they are aligned
        // too.
        if (!qobject_cast<QScrollArea*>(item->widget()))
            item->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    }
}

void followsItsText(QLineEdit* field)
{
    auto follow = [field](const QString& text) {
        // Empty text is tested first because isRightToLeft() is false for it, which would force an
        // empty field left to right in an Arabic window.
        const Qt::LayoutDirection direction = text.isEmpty() ? QApplication::layoutDirection()
            : text.isRightToLeft()                          ? Qt::RightToLeft
                                                            : Qt::LeftToRight;
        if (field->layoutDirection() != direction)
            field->setLayoutDirection(direction);
    };
    // textChanged reports later edits only, so the text already in the field is handled here.
    follow(field->text());
    QObject::connect(field, &QLineEdit::textChanged, field, follow);
}

QVBoxLayout* column(QWidget* page, int spacing)
{
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(20, 18, 20, 16);
    stack->setSpacing(spacing);
    stack->setAlignment(Qt::AlignTop);
    return stack;
}

} // namespace SettingsParts
