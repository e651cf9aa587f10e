/*
 * Builds a dialog that shows each group of copies as a heading over a row of cards and lets the
 * person pick which copy stays. The constructor makes the fixed frame, then calls refresh to fill
 * the list and fitHeight to size the window, in that order because the height is measured from the
 * filled list. A click on a card writes the new choice into groups_ and runs refresh again, so
 * cards and button label always come from that one state. The files themselves are moved by the
 * callback that movePressed runs.
 */
#include "sheets/DuplicatesSheet.h"

#include "core/L.h"
#include "design/VKScrollFade.h"
#include "design/VKSheet.h"
#include "design/Glass.h"
#include "design/VK.h"
#include "design/VKLabel.h"
#include "design/VKType.h"
#include "reading/Thumbnails.h"
#include "sheets/CopyCard.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <algorithm>
#include <QVBoxLayout>

namespace {

// Added to the column's spacing between one group's cards and the next heading.
constexpr int groupGap = 14;

} // namespace

DuplicatesSheet::DuplicatesSheet(std::vector<DuplicateGroup> groups, const std::vector<DariVado>& items, Move onMove,
                                 Thumbnails* thumbnails, QWidget* parent)
    : QDialog(parent)
    , groups_(std::move(groups))
    , onMove_(std::move(onMove))
    , thumbnails_(thumbnails)
{
    // Groups name their files by id only, so the items are indexed here for refresh to look up. Of
    // two items with the same id the later one stays.
    for (const DariVado& item : items)
        items_.insert(item.id, item);
    VKSheet::dress(this, L::t(QStringLiteral("Duplicates"), QStringLiteral("النسخ المكررة")));
    resize(720, usualHeight);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(28, 34, 28, 24);
    main->setSpacing(10);
    const QString title = L::t(QStringLiteral("Duplicates"), QStringLiteral("النسخ المكررة"));
    main->addWidget(VKLabel(title, VKType::display(title, 32), VK::text(), 1));
    main->addWidget(VKLabel(L::t(QStringLiteral("Click the copy to keep in each row. The others move to a folder called "
                                                "Duplicates, so you can check them before throwing anything away. "
                                                "Nothing is deleted."),
                                 QStringLiteral("انقر النسخة التي تريد إبقاءها في كل صف. تنتقل النسخ الأخرى إلى مجلد "
                                                "اسمه Duplicates لتراجعها قبل أن تتخلص من أي شيء. لا يُحذف شيء.")),
                            VKType::body(), VK::text2(), 0, 664));
    main->addSpacing(8);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    listWidget_ = new QWidget;
    listWidget_->setAutoFillBackground(false);
    column_ = new QVBoxLayout(listWidget_);
    // Each heading sits close over its own cards and clear of the row above.
    column_->setContentsMargins(0, 4, 0, 0);
    column_->setSpacing(8);
    column_->setAlignment(Qt::AlignTop);
    // The scroll area takes ownership of the list widget, which is why that was made without a
    // parent. The layout has to be on the widget before this call, or what is added to it later
    // would not show.
    scroll->setWidget(listWidget_);
    main->addWidget(scroll, 1);
    // A row cut by the edge of the list fades into the sheet: there is more to scroll to.
    VKScrollFade::install(scroll, VK::raised());

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    cancel_ = new GlassButton(L::t(QStringLiteral("Cancel"), QStringLiteral("إلغاء")), false, this);
    cancel_->setAccessibleName(cancel_->label());
    // Starts without a label: refresh writes it, since it carries the number of copies to move.
    move_ = new GlassButton(QString(), true, this);
    connect(cancel_, &GlassButton::clicked, this, &DuplicatesSheet::cancelPressed);
    connect(move_, &GlassButton::clicked, this, &DuplicatesSheet::movePressed);
    buttons->addWidget(cancel_);
    buttons->addWidget(move_);
    // The buttons stand apart from the last row of cards, not against it.
    main->addSpacing(8);
    main->addLayout(buttons);
    // Needs column_ and move_ to exist, so it comes after both are made.
    refresh();
    fitHeight(scroll);
}

// Two groups of copies, the usual case, stand whole: the sheet grows past its
// usual height to hold the list, as far as the window it hangs from (or seven
// tenths of the screen) allows; a longer list scrolls.
void DuplicatesSheet::fitHeight(const QScrollArea* scroll)
{
    // The height of everything but the list: margins, title, text and buttons.
    const int around = layout()->sizeHint().height() - scroll->sizeHint().height();
    const int wanted = around + listWidget_->sizeHint().height() + 2 * scroll->frameWidth();
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* shownOn = over ? over->screen() : screen();
    const int room = over ? over->height() - 60 : shownOn ? shownOn->availableGeometry().height() * 7 / 10 : 630;
    // With a window 900 high the room is 840: a wanted height of 700 is used as it is, and 1000 is
    // cut to 840. With a window 500 high the room is only 440, so the upper bound is raised to
    // 560; std::clamp needs its lower bound to be no greater than its upper one.
    resize(width(), std::clamp(wanted, usualHeight, std::max(usualHeight, room)));
}

DuplicatesSheet* DuplicatesSheet::open(QWidget* parent, std::vector<DuplicateGroup> groups,
                                       const std::vector<DariVado>& items, Move onMove, Thumbnails* thumbnails)
{
    auto* sheet = new DuplicatesSheet(std::move(groups), items, std::move(onMove), thumbnails,
                                      parent ? parent->window() : nullptr);
    // The sheet deletes itself once closed, so a caller that keeps the returned pointer longer
    // needs a QPointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Named with its class because the static open above hides it. It returns at once, with the
    // sheet still on show.
    sheet->QDialog::open();
    return sheet;
}

// Rebuilds the whole list from groups_ instead of changing single cards. It runs again after each
// pick, so it first empties the column.
void DuplicatesSheet::refresh()
{
    while (QLayoutItem* item = column_->takeAt(0)) {
        // This can run from inside a card's own click callback, so the old cards are deleted
        // later, once control is back in the event loop. Deleting at once would destroy the card
        // whose callback is still running. Spacings and stretches have no widget, only the layout
        // item.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    int moving = 0;
    for (size_t g = 0; g < groups_.size(); ++g) {
        const DuplicateGroup& group = groups_[g];
        const int count = int(group.itemIDs.size());
        const QString number = QString::number(count);
        const QString heading =
            group.kind == DuplicateGroup::Kind::exact
                ? L::t(QStringLiteral("Exact copies · ") + number + QStringLiteral(" files"),
                       QStringLiteral("نسخ متطابقة — ") + L::files(count))
                : L::t(QStringLiteral("Look alike · ") + number + QStringLiteral(" pictures"),
                       QStringLiteral("صور متشابهة — ") + L::photos(count));
        if (g > 0)
            column_->addSpacing(groupGap);
        column_->addWidget(VKLabel(heading, VKType::overline(), VK::text3(), 1));
        auto* rowWidget = new QWidget(listWidget_);
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        for (const QUuid& id : group.itemIDs) {
            const auto item = items_.constFind(id);
            // An id without an item gets no card.
            if (item == items_.constEnd())
                continue;
            QPointer<DuplicatesSheet> sheet(this);
            // The callback finds its group by position, which stays right because groups_ keeps
            // its size and order after construction; only the keep of a group changes.
            auto* card = new CopyCard(*item, id == group.keep, [sheet, g, id] {
                if (!sheet)
                    return;
                sheet->groups_[g].keep = id;
                sheet->refresh();
            }, rowWidget);
            if (thumbnails_) {
                // The picture may arrive after refresh has replaced the card or the sheet has
                // gone, so the card is held by a guarded pointer. A null picture leaves the card
                // as it was.
                QPointer<CopyCard> target(card);
                thumbnails_->load(item->url, item->kind, QSizeF(140, 90), [target](const QImage& picture, Thumbnails::Look look) {
                    if (!target || picture.isNull())
                        return;
                    // A picture with the card look is used whole; the others are cropped to the
                    // shape asked for above, 140 by 90.
                    target->setPicture(look == Thumbnails::Look::card
                                           ? picture
                                           : Thumbnails::crop(picture, 140.0 / 90.0, look == Thumbnails::Look::pageTop));
                });
            }
            row->addWidget(card, 1);
        }
        // The copies share the row; a lone card takes half of it, not all.
        if (row->count() == 1)
            row->addStretch(1);
        column_->addWidget(rowWidget);
        moving += int(group.extras().size());
    }
    column_->addStretch(1);
    const QString label = L::t(QStringLiteral("Move ") + L::copies(moving) + QStringLiteral(" to Duplicates"),
                               QStringLiteral("انقل ") + L::copies(moving, L::Case::accusative) + QStringLiteral(" إلى ") + L::name(QStringLiteral("Duplicates")));
    move_->setLabel(label);
    move_->setAccessibleName(label);
}

void DuplicatesSheet::movePressed()
{
    // A second press, such as a quick double click, must not hand the groups over again.
    if (moved_)
        return;
    moved_ = true;
    // Both are copied before close, which can set off the deletion of the sheet, so that the call
    // below uses no member of it.
    const std::vector<DuplicateGroup> chosen = groups_;
    const Move onMove = onMove_;
    close();
    if (onMove)
        onMove(chosen);
}

void DuplicatesSheet::cancelPressed() { close(); }
