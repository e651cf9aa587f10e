/*
 * Draws a button with its own outline instead of the platform's look. The constructor lays out the
 * badge and two labels as children that let the mouse through, so hovering and clicking stay with
 * the card. The enter and leave handlers set hovered_, scale card and badge and ask for a repaint;
 * paintEvent then picks a dashed, empty outline or a solid, filled one from that flag.
 */
#include "panels/AddFolderCard.h"

#include "core/AppConfig.h"
#include "core/L.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

// The round symbol badge of the card.
class Badge : public QWidget {
public:
    Badge(const QString& symbol, QWidget* parent)
        : QWidget(parent)
        , symbol_(symbol)
    {
        setFixedSize(30, 30);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        VK::Drawing drawing(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(VK::hover()));
        p.drawEllipse(QRectF(rect()));
        // A symbol the theme lacks leaves the badge blank but round.
        if (const auto image = VKSymbol::image(symbol_, 14, QFont::Bold)) {
            // Rendered at the screen's pixel ratio to stay sharp, then fitted into a 14-unit
            // square: 8 + 14 + 8 fills the 30-unit badge.
            const QPixmap mark = image->pixmap(QColor(VK::text2()), devicePixelRatioF());
            p.drawPixmap(QRectF(8, 8, 14, 14), mark, mark.rect());
        }
    }

private:
    QString symbol_;
};

} // namespace

QString AddFolderCard::defaultTitle() { return L::t(QStringLiteral("Add a folder"), QStringLiteral("أضف مجلدًا")); }

QString AddFolderCard::defaultDetail()
{
    return L::t(QStringLiteral("Any folder you'd like looked after, any time"), QStringLiteral("أي مجلد تريد العناية به، في أي وقت"));
}

AddFolderCard::AddFolderCard(const QString& title, const QString& detail, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent)
    , title_(title)
    , symbol_(symbol)
{
    setMinimumHeight(64);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(title);
    // The choice goes by the translated title: the default title gets a tooltip naming the
    // program, any other title shows its detail text.
    setToolTip(title == defaultTitle()
            ? L::t(QStringLiteral("Add a folder for %1 to look after"), QStringLiteral("أضف مجلدًا ليعتني به %1")).arg(AppConfig::appName())
            : detail);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 6, 14, 6);
    row->setSpacing(14);
    badge_ = new Badge(symbol, this);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* heading = new VKText(title, VKType::heading(), VK::text(), this);
    detail_ = new VKText(detail, VKType::small(), VK::text3(), this);
    detail_->setWordWrap(true);
    // An ignored width hint lets the text wrap to the width the card has, rather than a long
    // detail forcing the card wider.
    detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(heading);
    column->addWidget(detail_);
    row->addLayout(column, 1);
    // Inside a button a label would take the button's text colour, not its own.
    for (VKText* label : findChildren<VKText*>())
        label->setForegroundRole(QPalette::WindowText);
    for (QWidget* child : {static_cast<QWidget*>(heading), static_cast<QWidget*>(detail_), badge_})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
}

QString AddFolderCard::detail() const { return detail_->text(); }

// Half of the 1.5-wide pen falls on each side of its path, so an inset of 0.75 keeps the whole
// stroke inside the widget.
QRectF AddFolderCard::outlineRect() const { return QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75); }

void AddFolderCard::paintEvent(QPaintEvent*)
{
    VK::Drawing drawing(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(hovered_ ? VK::accent() : VK::line2()), 1.5);
    // Qt counts dashes in pen widths, so dividing by 1.5 gives dashes of 6 units and gaps of 5.
    if (!hovered_)
        pen.setDashPattern({6 / 1.5, 5 / 1.5});
    p.setPen(pen);
    p.setBrush(hovered_ ? QBrush(QColor(VK::hover())) : QBrush(Qt::NoBrush));
    p.drawRoundedRect(outlineRect(), 14, 14);
}

void AddFolderCard::enterEvent(QEnterEvent* event)
{
    // A disabled card neither lights up nor grows. Leaving resets everything regardless, so a card
    // disabled while hovered still returns to rest.
    hovered_ = isEnabled();
    if (hovered_) {
        VKMotion::scale(this, 1.015);
        VKMotion::scale(badge_, 1.15);
    }
    update();
    QAbstractButton::enterEvent(event);
}

void AddFolderCard::leaveEvent(QEvent* event)
{
    hovered_ = false;
    VKMotion::scale(this, 1);
    VKMotion::scale(badge_, 1);
    update();
    QAbstractButton::leaveEvent(event);
}
