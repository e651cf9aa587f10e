/*
 * Builds the widgets that present a StoragePlace. The text helpers word its figures; block puts
 * them in a header and stacks the bar, legend, note and buttons below; tile sets a finished widget
 * in a card, and paired puts widgets side by side. Nothing is kept between calls. The widgets
 * handed in become children of the ones returned, so each can be used only once, and the caller
 * must give a returned widget a parent or delete it.
 */
#include "panels/StorageCards.h"

#include "core/L.h"
#include "design/VKCard.h"
#include "design/VKType.h"
#include "panels/StorageBar.h"
#include "panels/StorageLegend.h"
#include "storage/StorageText.h"
#include "panels/StorageUI.h"

#include <QBoxLayout>

namespace StorageCards {

QString usedText(const StoragePlace& place)
{
    // Sizes read the same in both languages, as the drive and disk tools write them.
    if (!place.total)
        return StorageText::gb(place.used) + QStringLiteral(" used");
    return StorageText::gb(place.used) + QStringLiteral(" of ") + StorageText::gb(*place.total) + QStringLiteral(" used");
}

QString freeText(const StoragePlace& place)
{
    // A free amount wins over the no-limit wording when a place has both.
    if (const std::optional<qint64> free = place.free())
        return StorageText::gb(*free) + QStringLiteral(" free");
    if (place.unlimited)
        return L::t(QStringLiteral("No limit"), QStringLiteral("بلا حد"));
    return {};
}

QString updatedText(const QDateTime& updated, const QDateTime& now)
{
    // A time later than `now` gives a negative count and so also reads as just now; 59 seconds
    // does too, while 60 goes on to L::ago.
    if (updated.secsTo(now) < 60)
        return L::t(QStringLiteral("Updated just now"), QStringLiteral("حُدِّث الآن"));
    return L::t(QStringLiteral("Updated %1"), QStringLiteral("حُدِّث %1")).arg(L::ago(updated, now));
}

QWidget* block(const StoragePlace& place, QWidget* icon, QWidget* action, const Reveal& reveal, int columns,
    const QList<QWidget*>& buttons)
{
    auto* numbers = new QVBoxLayout;
    numbers->setSpacing(2);
    auto* used = StorageUI::label(usedText(place), VKType::number(13, QFont::DemiBold), VK::text());
    used->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    numbers->addWidget(used, 0, Qt::AlignTrailing);
    auto* free = StorageUI::label(freeText(place), VKType::number(11, QFont::Normal), VK::text2());
    numbers->addWidget(free, 0, Qt::AlignTrailing);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(StorageUI::label(place.name, VKType::bodyStrong(), VK::text()));
    if (place.detail)
        titles->addWidget(StorageUI::label(*place.detail, VKType::small(), VK::text2()));

    auto* header = new QHBoxLayout;
    header->setSpacing(int(VKSpace::m));
    header->addWidget(icon, 0, Qt::AlignVCenter);
    // Only the titles stretch, so they take the spare width and push the action and the numbers to
    // the far end.
    header->addLayout(titles, 1);
    if (action)
        header->addWidget(action, 0, Qt::AlignVCenter);
    header->addLayout(numbers);

    auto* made = new QWidget;
    auto* column = new QVBoxLayout(made);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addLayout(header);
    // An empty Reveal tests false, so the legend attaches no click to its rows; the bar is handed
    // the same empty function.
    const Reveal clickable = place.kind == StoragePlace::Kind::drive ? Reveal() : reveal;
    auto* bar = new StorageBar(place);
    bar->onReveal = clickable;
    column->addWidget(bar);
    // An unread segment has no byte count, which differs from 0, so it is still listed. The legend
    // is left out only when every segment holds exactly zero bytes and there is no free amount.
    if (!StorageLegend::listed(place).empty() || place.free())
        column->addWidget(StorageLegend::view(place, clickable, columns));
    if (place.note)
        column->addWidget(StorageUI::label(*place.note, VKType::small(), VK::text3(), 2));
    if (!buttons.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(int(VKSpace::s));
        for (QWidget* button : buttons)
            row->addWidget(button, 0, Qt::AlignVCenter);
        row->addStretch(1);
        column->addLayout(row);
    }
    return made;
}

QWidget* tile(QWidget* content)
{
    auto* card = new VKCard(VKRadius::card);
    card->setTone(VKCard::Tone::raised);
    auto* inset = new QVBoxLayout(card);
    const int m = int(VKSpace::m);
    inset->setContentsMargins(m, m, m, m);
    inset->addWidget(content);
    // A card stretched to its row's height keeps its content at the top.
    inset->addStretch(1);
    return card;
}

QList<QWidget*> paired(const QList<QWidget*>& views)
{
    QList<QWidget*> rows;
    // Five views give the rows 0 and 1, 2 and 3, then 4 beside an empty widget, without which it
    // would fill the whole row.
    for (qsizetype i = 0; i < views.size(); i += 2) {
        auto* row = new QWidget;
        auto* across = new QHBoxLayout(row);
        across->setContentsMargins(0, 0, 0, 0);
        across->setSpacing(int(VKSpace::m));
        // Ignoring their own widths, the two halves split the row evenly; the
        // shorter card grows to the taller one's height, so a row reads as one.
        QWidget* second = i + 1 < views.size() ? views[i + 1] : new QWidget;
        for (QWidget* half : {views[i], second}) {
            half->setSizePolicy(QSizePolicy::Ignored, half->sizePolicy().verticalPolicy());
            across->addWidget(half, 1);
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace StorageCards
