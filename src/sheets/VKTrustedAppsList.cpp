/*
 * Shows a tick for each program listed by VKTrust and writes changes straight back to it. The
 * constructor reads the names, states and icons once and fills ids_, boxes_ and icons_ in step, so
 * one row number serves all three. A tick travels from the box's toggled signal to toggled(),
 * which stores the opposite value, because the setting records what is turned off. TickBox
 * replaces the drawing, size and click area of a check box but leaves its behaviour to Qt.
 */
#include "sheets/VKTrustedAppsList.h"

#include "core/L.h"
#include "design/TickView.h"
#include "design/VK.h"
#include "design/VKType.h"
#include "sheets/VKConnectSheet.h"
#include "suite/SiblingApps.h"
#include "suite/VKTrust.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A check box drawn with the kit's tick and text colours, so it reads in the
// dark look as well as the light; it stays a QCheckBox for keyboard and
// accessibility.
class TickBox : public QCheckBox {
public:
    explicit TickBox(const QString& title)
        : QCheckBox(title)
    {
        setFont(VKType::body());
        setCursor(Qt::PointingHandCursor);
        // The colours are resolved while painting, so a repaint is enough to take on a changed
        // look.
        connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // These figures must match paintEvent: with text 60 wide and 17 high, the hint is 16 + 8 +
        // 60 + 2 = 86 by 17 + 4 = 21.
        return {side + gap + metrics.horizontalAdvance(text()) + 2, std::max(side, metrics.height()) + 4};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The style's own click area needn't match what is drawn here, so the whole widget responds.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        VK::Drawing drawing(this);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // At a width of 100, right to left puts the square at 84 and the words in 0 to 76; left to
        // right puts them at 0 and 24.
        const QRectF square(rtl ? width() - side : 0, (height() - side) / 2.0, side, side);
        TickView::paint(p, square, isChecked(), VK::accent().resolved());
        p.setPen(VK::text().resolved());
        p.setFont(font());
        const QRect words = rtl ? QRect(0, 0, width() - side - gap, height()) : QRect(side + gap, 0, width() - side - gap, height());
        p.drawText(words, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text());
        // The ring shows where the keyboard is, so only when the keyboard
        // brought the focus here, not when the list took it as it opened.
        if (hasFocus() && keyboardFocus_) {
            p.setPen(QPen(VK::accent().resolved(), 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(square.adjusted(-1.5, -1.5, 1.5, 1.5), 6, 6);
        }
    }

    void focusInEvent(QFocusEvent* event) override
    {
        // Decided afresh whenever focus arrives, so focus by a click or from code shows no ring.
        keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        QCheckBox::focusInEvent(event);
    }

private:
    bool keyboardFocus_ = false;
    static constexpr int side = 16;
    static constexpr int gap = 8;
};

} // namespace

VKTrustedAppsList::VKTrustedAppsList(const std::optional<QString>& own, QWidget* parent)
    : QWidget(parent)
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    // Without an own identifier, nothing is left out.
    for (const QString& id : VKTrust::appBundles())
        if (!own || id != *own)
            ids_ << id;
    for (int i = 0; i < ids_.size(); ++i) {
        const QString name = VKTrust::name(ids_[i]).value_or(ids_[i]);
        auto* box = new TickBox(name);
        // Set before the signal is connected, so filling the list doesn't write the setting back.
        box->setChecked(!VKTrust::isTurnedOff(ids_[i]));
        const QString tip = L::t(QStringLiteral("Let ") + L::name(name) + QStringLiteral(" in without asking, once it's confirmed as signed by Varnok"),
            QStringLiteral("اسمح للتطبيق ") + L::name(name) + QStringLiteral(" بالدخول دون سؤال، بعد التأكد من أنه موقّع من Varnok"));
        box->setToolTip(tip);
        box->setAccessibleName(tip);
        // The row number is captured, so ids_ must keep its order once the boxes exist.
        connect(box, &QCheckBox::toggled, this, [this, i](bool ticked) { toggled(i, ticked); });

        auto* icon = new QLabel;
        icon->setFixedSize(20, 20);
        const auto installed = SiblingApps::find(ids_[i]);
        const QIcon picture = installed ? VKConnectApp::iconFor(installed->icon) : QIcon();
        if (installed) {
            const QIcon shown = picture.isNull() ? QIcon::fromTheme(QStringLiteral("application-x-executable")) : picture;
            icon->setPixmap(shown.pixmap(QSize(20, 20)));
        }
        // An app not installed keeps its row; its tick lines up with the others.
        icon->setVisible(installed.has_value());
        // sizePolicy() returns a copy, so the change has no effect until it is set again.
        QSizePolicy keep = icon->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        icon->setSizePolicy(keep);

        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(icon);
        row->addWidget(box);
        row->addStretch(1);
        rows->addLayout(row);
        boxes_ << box;
        icons_ << icon;
    }
}

// value() gives a null pointer for a row out of range, so callers must check.
QCheckBox* VKTrustedAppsList::box(int row) const { return boxes_.value(row); }
QLabel* VKTrustedAppsList::icon(int row) const { return icons_.value(row); }

void VKTrustedAppsList::toggled(int row, bool ticked)
{
    if (row < 0 || row >= ids_.size())
        return;
    VKTrust::setTurnedOff(ids_[row], !ticked);
}
