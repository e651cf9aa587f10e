/*
 * Builds one row of the plan and reports what the user does with it. The constructor lays out the
 * tick, texts, picture squares and count in one go; after that the squares' pictures arrive later,
 * through the thumbnail loader's callback. The row keeps the enabled state it was built with, so a
 * changed plan needs a new row. Clicks and keys leave through the two callbacks, which may be
 * unset, while hover and palette changes meet in paintHover.
 */
#include "panels/PlanRow.h"

#include "panels/PanelText.h"

#include "core/L.h"
#include "design/VKLabel.h"
#include "design/VKType.h"
#include "reading/Thumbnails.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// A 36-point square that clips its picture to rounded corners over the panel colour.
class Thumb : public QLabel {
public:
    Thumb(DariVado::Kind kind, QWidget* parent)
        : QLabel(parent)
        , kind_(kind)
    {
        setFixedSize(36, 36);
        // Colours are looked up in paintEvent, so a change of theme needs a repaint and no stored
        // colour has to be refreshed.
        connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
    }
    // A null picture is accepted: it clears the square, and the next paint draws the kind's symbol
    // again.
    void setPicture(const QImage& picture)
    {
        picture_ = picture;
        setProperty("filled", !picture.isNull());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        VK::Drawing drawing(this);
        QPainterPath path;
        // Half a pixel in on each side, the one-pixel outline falls on whole pixels and is not cut
        // off at the widget's edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        p.fillPath(path, VK::raised().resolved());
        if (!picture_.isNull()) {
            // The clip is undone before the outline is drawn, or the outer half of its stroke
            // would be cut away.
            p.save();
            p.setClipPath(path);
            p.drawImage(QRectF(rect()), picture_);
            p.restore();
        } else {
            // Until (or unless) the file's picture comes: its kind's symbol.
            VKSymbol::drawKind(p, QRectF(rect()), kind_, VK::text2().resolved(), 0.5);
        }
        p.setPen(QPen(VK::line().resolved(), 1));
        p.drawPath(path);
    }

private:
    DariVado::Kind kind_;
    QImage picture_;
};

} // namespace

PlanRow::PlanRow(const Bucket& bucket, const QString& label, int left, bool sorted, const std::vector<DariVado>& files,
    Thumbnails* thumbnails, QWidget* parent)
    : RoundedPanel(VKRadius::small, parent)
    , enabled_(bucket.isEnabled)
{
    setObjectName(QStringLiteral("planRow"));
    setMinimumHeight(66);
    setFocusPolicy(Qt::TabFocus);

    tick_ = new QCheckBox(this);
    tick_->setChecked(enabled_);
    tick_->setToolTip(L::t(QStringLiteral("Untick to leave these files where they are"), QStringLiteral("أزل التحديد لترك هذه الملفات مكانها")));
    tick_->setAccessibleName(label);
    // The plan decides the tick: the next show rebuilds the row with its new state.
    connect(tick_, &QCheckBox::clicked, this, [this] {
        // Qt has already flipped the box when clicked arrives, so it is set back to the plan's
        // state before the owner hears of it. setChecked does not emit clicked, so this cannot
        // loop.
        tick_->setChecked(enabled_);
        if (onToggle)
            onToggle();
    });

    auto* name = new VKText(label, VKType::bodyStrong(), VK::text(), this);

    alignToReadingSide(name);
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    // Ignored drops the text's own width from the layout's sums: a long name wraps in the space
    // the stretch gives it instead of widening the row.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* reason = new VKText(bucket.shownReason(), VKType::small(), VK::text2(), this);
    alignToReadingSide(reason);
    reason->setTextFormat(Qt::PlainText);
    reason->setWordWrap(true);
    reason->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(name);
    text->addWidget(reason);

    auto* strip = new QHBoxLayout;
    strip->setSpacing(6);
    // Squares are made for the first five files at most; with fewer files the strip is simply
    // shorter.
    for (size_t i = 0; i < files.size() && i < size_t(mostThumbnails); ++i) {
        auto* thumb = new Thumb(files[i].kind, this);
        strip->addWidget(thumb);
        pictures_ << thumb;
        // At this size only a picture reads: a page of text or a document's
        // card shrinks to noise, so those files show their kind's symbol.
        if (!thumbnails || !(DariVado::isPicture(files[i].kind) || files[i].kind == DariVado::Kind::video))
            continue;
        // The picture may come after the row has been rebuilt and its squares deleted; the weak
        // pointer is then null and the picture is dropped.
        QPointer<Thumb> weak(thumb);
        thumbnails->load(files[i].url, files[i].kind, QSizeF(96, 96), [weak](const QImage& picture, Thumbnails::Look look) {
            if (weak && !picture.isNull())
                weak->setPicture(Thumbnails::crop(picture, 1, look == Thumbnails::Look::pageTop));
        });
    }

    // Nothing left to move is not enough by itself: with left at 0 and sorted false, the row shows
    // the number 0 rather than the word.
    sortedShown_ = left == 0 && sorted;
    count_ = sortedShown_ ? new VKText(L::t(QStringLiteral("Sorted"), QStringLiteral("مُرتّب")), VKType::bodyStrong(), VK::ok(), this)
                          : new VKText(L::n(left), VKType::number(15, QFont::DemiBold), VK::text(), this);
    count_->setTextFormat(Qt::PlainText);
    count_->setWordWrap(false);
    count_->setMinimumWidth(44);
    count_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 18, 10);
    row->setSpacing(VKSpace::m);
    row->addWidget(tick_, 0, Qt::AlignVCenter);
    row->addLayout(text, 1);
    row->addLayout(strip);
    row->addWidget(count_, 0, Qt::AlignVCenter);

    // Unticked wins over sorted: a row that is both is drawn at 0.5, not 0.6.
    setOpacity(!enabled_ ? 0.5 : sortedShown_ ? 0.6 : 1);
    setToolTip(L::t(QStringLiteral("Click to check these files and choose where they go"),
        QStringLiteral("انقر لفحص هذه الملفات واختيار أين تذهب")));
    setAccessibleName(label + L::t(QStringLiteral(", "), QStringLiteral("، ")) + L::files(left) + L::t(QStringLiteral(". "), QStringLiteral(". "))
                      + bucket.shownReason());
    paintHover(false);
}

void PlanRow::paintHover(bool hover)
{
    setFill(hover ? VK::hover() : VK::panel());
    setBorder(hover ? VK::line2() : VK::line());
}

void PlanRow::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must still be inside the row, so pressing and then dragging away cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onCheck)
        onCheck();
}

void PlanRow::keyPressEvent(QKeyEvent* event)
{
    // Space and Return do what a click does. Without an onCheck they go on to the base class like
    // other keys.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && onCheck) {
        onCheck();
        return;
    }
    RoundedPanel::keyPressEvent(event);
}

void PlanRow::enterEvent(QEnterEvent*) { paintHover(true); }
void PlanRow::leaveEvent(QEvent*) { paintHover(false); }

void PlanRow::changeEvent(QEvent* event)
{
    RoundedPanel::changeEvent(event);
    // underMouse keeps the hover look when the palette changes while the pointer rests on the row.
    if (event->type() == QEvent::PaletteChange)
        paintHover(underMouse());
}
