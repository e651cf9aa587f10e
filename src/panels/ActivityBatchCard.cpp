/*
 * Builds one card of the activity history from a batch: a header line and, when the card is open,
 * a row for each listed move and a button for the rest. The constructor lays everything out once,
 * header first, and no code here updates a card afterwards, so a changed state is shown by
 * building a new card. ActivityHistory supplies the wording and tints and decides which buttons
 * the header gets. Clicks leave as signals. The two small painted widgets fetch their symbol once
 * but resolve colours while painting, so a change in the shared hub only has to trigger a repaint.
 */
#include "panels/ActivityBatchCard.h"

#include "core/L.h"
#include "design/AppAppearance.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "moves/ActivityHistory.h"

#include <QBoxLayout>
#include <algorithm>
#include <QPainter>
#include <QPainterPath>

namespace {

using ActivityHistory::Tint;

const VKColor& colorOf(Tint tint)
{
    switch (tint) {
    case Tint::tertiary:
        return VK::text3();
    case Tint::ok:
        return VK::ok();
    case Tint::warn:
        return VK::warn();
    }
    // The switch has no default, so a compiler can point out a Tint without a case; a value
    // matching none still gets the tertiary colour.
    return VK::text3();
}

// The rounded square that carries the card's symbol.
class IconBox : public QWidget {
public:
    IconBox(const QString& symbol, Tint tint, QWidget* parent)
        : QWidget(parent)
        , symbol_(VKSymbol::image(symbol, 15))
        , tint_(tint)
    {
        setFixedSize(32, 32);
        // Passing this as the receiver ends the connection with the widget, which matters because
        // the hub is shared. qOverload<> picks the update() without arguments among its overloads.
        connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        VK::Drawing drawing(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool quiet = tint_ == Tint::tertiary;
        // A tertiary box borrows the hover fill and the secondary ink; the other tints use one
        // colour twice, at 14 percent for the box and in full for the symbol.
        const QColor fill = quiet ? VK::hover().resolved() : colorOf(tint_).withAlpha(0.14).resolved();
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), VKRadius::control, VKRadius::control);
        painter.fillPath(box, fill);
        // Without a symbol the filled box still shows, so the header keeps its alignment.
        if (!symbol_)
            return;
        const QColor ink = quiet ? VK::text2().resolved() : colorOf(tint_).resolved();
        const qreal dpr = devicePixelRatioF();
        const QPixmap picture = symbol_->pixmap(ink, dpr);
        // The picture is measured in device pixels and the widget in logical ones. A picture 30
        // pixels wide at a ratio of 2 is 15 wide here, which leaves (32 - 15) / 2 = 8.5 on either
        // side.
        const QSizeF size = QSizeF(picture.size()) / dpr;
        painter.drawPixmap(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), picture,
            QRectF(picture.rect()));
    }

private:
    std::optional<VKSymbol::Image> symbol_;
    Tint tint_;
};

// A small symbol drawn in a token colour.
class SymbolView : public QWidget {
public:
    SymbolView(const QString& symbol, qreal size, const VKColor& color, QWidget* parent)
        : QWidget(parent)
        , symbol_(VKSymbol::image(symbol, size))
        , color_(color)
    {
        // The symbol gets a little room around it: size 11 makes a widget 13 wide and 15 high.
        setFixedSize(int(size) + 2, int(size) + 4);
        connect(&VK::Hub::shared(), &VK::Hub::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!symbol_)
            return;
        VK::Drawing drawing(this);
        QPainter painter(this);
        const qreal dpr = devicePixelRatioF();
        QPixmap picture = symbol_->pixmap(color_.resolved(), dpr);
        if (layoutDirection() == Qt::RightToLeft)
            picture = picture.transformed(QTransform::fromScale(-1, 1)); // the arrow points the way the text reads
        const QSizeF size = QSizeF(picture.size()) / dpr;
        painter.drawPixmap(QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size), picture,
            QRectF(picture.rect()));
    }

private:
    std::optional<VKSymbol::Image> symbol_;
    VKColor color_;
};

VKButton* button(const QString& title, VKButton::Kind kind, const QString& tip, const QString& symbol = {})
{
    auto* made = new VKButton(title, kind, VKButton::Size::small, symbol);
    made->setToolTip(tip);
    made->setAccessibleName(title);
    return made;
}

} // namespace

ActivityBatchCard::ActivityBatchCard(const Batch& batch, bool open, int limit, QWidget* parent)
    : VKCard(VKRadius::card, parent)
    , id_(batch.id)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(6);
    column->setContentsMargins(16, 14, 14, 14);
    column->addWidget(header(batch, open));
    // A batch with iconPositions set shows its header alone, even when open; then fileButtons_
    // stays empty and more_ stays null.
    if (!open || batch.iconPositions)
        return;
    const int count = int(batch.moves.size());
    // With a limit of 8 and 20 moves, 8 rows are listed and the button below offers the other 12.
    // A limit above the count lists them all.
    const int shown = std::min(limit, count);
    std::vector<VKText*> folders;
    for (int i = 0; i < shown; ++i)
        column->addWidget(fileRow(batch, i, folders));
    // The folders stand in one column as wide as the longest of them needs (up
    // to a point), so every arrow lines up and the names take the rest.
    int widest = 0;
    // The width can only be settled once the rows exist, hence a second pass. Folders needing 90
    // and 140 both become 140 wide; if one needs 300, they all stop at 260 and that one is elided.
    for (const VKText* folder : folders)
        widest = std::max(widest, folder->sizeHint().width());
    for (VKText* folder : folders) {
        // This replaces the Ignored policy from fileRow, which would let the layout disregard the
        // text's own width.
        folder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        folder->setFixedWidth(std::min(widest, folderColumnMost));
    }
    if (count > shown) {
        more_ = button(ActivityHistory::showMoreMoves(count - shown), VKButton::Kind::quiet,
            L::t(QStringLiteral("Show more of the files this action moved"), QStringLiteral("اعرض المزيد من الملفات التي نقلها هذا الإجراء")));
        connect(more_, &VKButton::clicked, this, &ActivityBatchCard::showMoreMoves);
        column->addWidget(more_, 0, Qt::AlignLeading);
    }
}

// Runs once, from the constructor, and fills status_, toggle_ and putBack_. The two buttons stay
// null when the card has no use for them, so callers of their accessors must check.
QWidget* ActivityBatchCard::header(const Batch& batch, bool open)
{
    const ActivityHistory::Card card = ActivityHistory::card(batch);
    const VKColor& tint = colorOf(card.tint);
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(new IconBox(card.symbol, card.tint, row), 0, Qt::AlignVCenter);

    // This layout has no parent yet; addLayout below hands it to the row, and the title, made
    // without a parent, becomes the row's child then.
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    VKText* title = VKLabel(batch.title, VKType::bodyStrong(), VK::text(), 2, 360);
    words->addWidget(title);
    words->addWidget(new VKText(L::digits(card.detail), VKType::number(11, QFont::Normal), VK::text3(), row));
    line->addLayout(words, 1);

    status_ = new VKText(card.status, VKType::label(), card.tint == Tint::tertiary ? VK::text3() : tint, row);
    line->addWidget(status_, 0, Qt::AlignVCenter);
    if (card.hasToggle) {
        toggle_ = button(open ? L::t(QStringLiteral("Hide files"), QStringLiteral("أخفِ الملفات"))
                              : L::t(QStringLiteral("Show files"), QStringLiteral("اعرض الملفات")),
            VKButton::Kind::quiet,
            L::t(QStringLiteral("Show or hide the files this sort moved"), QStringLiteral("أظهر الملفات التي نقلها هذا الترتيب أو أخفِها")));
        connect(toggle_, &VKButton::clicked, this, &ActivityBatchCard::toggleFiles);
        line->addWidget(toggle_, 0, Qt::AlignVCenter);
    }
    // The optional holds the button's title, so its presence alone decides whether the button
    // exists.
    if (card.putBack) {
        putBack_ = button(*card.putBack, VKButton::Kind::secondary,
            L::t(QStringLiteral("Put every file from this sort back where it was"), QStringLiteral("أرجِع كل ملف من هذا الترتيب إلى مكانه")),
            QStringLiteral("arrow.uturn.backward"));
        connect(putBack_, &VKButton::clicked, this, &ActivityBatchCard::undoAll);
        line->addWidget(putBack_, 0, Qt::AlignVCenter);
    }
    return row;
}

// Each call appends one entry to folders and one to fileButtons_, so a button's position there
// equals its move's index as long as rows are built in order from 0. The index must lie within
// batch.moves, which the constructor's loop ensures.
QWidget* ActivityBatchCard::fileRow(const Batch& batch, int index, std::vector<VKText*>& folders)
{
    const ActivityHistory::FileRow file = ActivityHistory::fileRow(batch, index);
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setSpacing(8);
    // The indent is the header's icon box plus its spacing, 32 + 12 = 44, so file names start
    // under the title. Change them together.
    line->setContentsMargins(44, 0, 0, 0);

    // A name and a path keep their own direction inside an Arabic row, so their
    // dots and slashes stay where they are; a long one gives up its middle,
    // never its extension, and reads whole in its tooltip.
    auto* source = new VKText(L::name(file.source), VKType::system(VKType::sizeOf(VKType::label())), file.done ? VK::text2() : VK::text3(), row);
    auto* destination = new VKText(file.done ? L::name(file.destination) : file.destination, VKType::label(), file.done ? VK::text() : VK::text3(), row);
    for (VKText* text : {source, destination}) {
        text->setElideMode(Qt::ElideMiddle);
        text->setToolTip(text->text());
        // Ignored keeps a long name from forcing the row wider than the card; the text takes the
        // width it is given and elides.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    source->setObjectName(QStringLiteral("activitySource"));
    destination->setObjectName(QStringLiteral("activityDestination"));
    line->addWidget(source, 1);
    line->addWidget(new SymbolView(QStringLiteral("arrow.right"), 11, VK::text3(), row), 0, Qt::AlignVCenter);
    line->addWidget(destination);
    folders.push_back(destination);

    const QString title = L::t(QStringLiteral("Put back"), QStringLiteral("أرجِع"));
    VKButton* putBack = button(title, VKButton::Kind::quiet,
        L::t(QStringLiteral("Put this one file back where it was"), QStringLiteral("أرجِع هذا الملف وحده إلى مكانه")));
    line->addWidget(putBack, 0, Qt::AlignVCenter);
    if (file.canPutBack) {
        // The signal carries the move's index in the batch, not the file's name, so the receiver
        // needs the same batch to make sense of it.
        connect(putBack, &VKButton::clicked, this, [this, index] { Q_EMIT undoOne(index); });
    } else {
        // A file that cannot go back keeps the button's room, so its arrow and
        // folder line up with the rows above and below.
        QSizePolicy keepRoom = putBack->sizePolicy();
        keepRoom.setRetainSizeWhenHidden(true);
        putBack->setSizePolicy(keepRoom);
        putBack->hide();
        // Only the local pointer is cleared. The hidden button still belongs to the row, while
        // fileButtons_ records null to keep its positions in step with the moves.
        putBack = nullptr;
    }
    fileButtons_.push_back(putBack);
    return row;
}
