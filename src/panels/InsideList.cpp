/*
 * Turns a list of folder verdicts into a summary line, a pill and a scrolling column of indented
 * cards. Each call to show() with verdicts throws away the old rows and builds new ones, writes
 * the summary from the count, the greatest depth and the locked folders, and decides whether the
 * pill is needed. No verdicts or ticks are stored here, so the caller passes the ticked paths
 * every time. Toggles and pill clicks go straight out through onToggle and onSelectRecommended.
 */
#include "panels/InsideList.h"

#include "panels/PanelText.h"

#include "core/Clock.h"
#include "core/L.h"
#include "design/Pill.h"
#include "design/ScrollColumn.h"
#include "design/VKLabel.h"
#include "design/VKLayer.h"
#include "design/VKMotion.h"
#include "design/VKTintedView.h"
#include "design/VKType.h"
#include "panels/SubfolderCard.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Only the first cards rise in one after another, so a long list settles quickly.
constexpr int staggered = 40;

// The vertical guide that joins an indented card to its parent's level.
class GuideRow : public QWidget {
public:
    // The row becomes the card's parent, so deleting the row deletes the card too. A card with no
    // indent gets no guide, and guide_ stays null.
    GuideRow(SubfolderCard* card, int indent)
        : indent_(indent)
    {
        setObjectName(QStringLiteral("insideRow"));
        if (indent > 0) {
            guide_ = new VKTintedView(VK::line(), 0, std::nullopt, this);
            guide_->setObjectName(QStringLiteral("guide"));
        }
        auto* layout = new QVBoxLayout(this);
        // The indent is on the reading side: right to left it is taken from the right.
        if (QApplication::layoutDirection() == Qt::RightToLeft)
            layout->setContentsMargins(0, 0, indent, 0);
        else
            layout->setContentsMargins(indent, 0, 0, 0);
        layout->addWidget(card);
        card->setParent(this);
        if (guide_)
            guide_->lower();
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (!guide_)
            return;
        // The guide is outside the layout, so it is placed by hand. With an indent of 32 it stands
        // at x 23, 2 wide, which leaves 7 before the card. Right to left in a row 400 wide it
        // starts at 400 - 23 - 2 = 375, again 7 from the card's edge at 368.
        const int x = indent_ - 9;
        const int left = layoutDirection() == Qt::RightToLeft ? width() - x - 2 : x;
        // From 8 points above the row down to its middle; the row above overlaps the gap.
        guide_->setGeometry(left, 0, 2, height() / 2);
    }

private:
    int indent_;
    VKTintedView* guide_ = nullptr;
};

} // namespace

InsideList::InsideList(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("insideList"));
    summary_ = new VKText(QString(), VKType::small(), VK::text2(), this);
    alignToReadingSide(summary_, Qt::AlignTop);
    // Arabic glyphs rise above the small face's line box; room above keeps the first line whole.
    summary_->setContentsMargins(0, 12, 0, 2);
    summary_->setTextFormat(Qt::PlainText);
    // The panel decides the width; the sentence wraps inside it, never wider.
    summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    summary_->setWordWrap(true);
    recommend_ = new Pill(L::t(QStringLiteral("Tick all worth a tidy"), QStringLiteral("حدّد كل ما يستحق الترتيب")),
        QStringLiteral("sparkles"), true, this);
    recommend_->setObjectName(QStringLiteral("recommend"));
    // The callback is looked up at click time, so the owner may set it after construction or leave
    // it empty.
    connect(recommend_, &QAbstractButton::clicked, this, [this] {
        if (onSelectRecommended)
            onSelectRecommended();
    });

    const ScrollColumn list = ScrollColumn::make(this, QMargins(0, 0, 0, 0), 8);
    scroll_ = list.area;
    column_ = list.column;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(summary_);
    outer->addSpacing(8);
    outer->addWidget(recommend_, 0, Qt::AlignLeading);
    outer->addSpacing(10);
    outer->addWidget(scroll_, 1);
}

// Depth 3 gives 2 * 16 = 32. Depth 0 is clamped to 0 like depth 1, and depth 6 or more stays at
// 80.
int InsideList::indent(int depth) { return std::clamp(depth - 1, 0, 5) * 16; }

QList<SubfolderCard*> InsideList::cards() const
{
    QList<SubfolderCard*> out;
    // Cards come out from top to bottom; a column item without a widget is passed over.
    for (int i = 0; i < column_->count(); ++i)
        if (QWidget* row = column_->itemAt(i)->widget())
            if (auto* card = row->findChild<SubfolderCard*>())
                out << card;
    return out;
}

void InsideList::show(const std::vector<FolderVerdict>& verdicts, const QSet<QString>& ticked)
{
    // Stops with one item left, the column's last, so the rows inserted from index 0 further down
    // stay above it.
    while (column_->count() > 1) {
        QLayoutItem* item = column_->takeAt(0);
        if (QWidget* widget = item->widget()) {
            // takeAt() only removes the row from the layout, and it would stay visible until the
            // deferred delete runs, so it is hidden first. Deleting later also lets a card whose
            // own callback led here finish.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }

    const int locked = int(std::count_if(verdicts.begin(), verdicts.end(), [](const FolderVerdict& v) { return v.isLocked(); }));
    int deepest = 0;
    for (const FolderVerdict& verdict : verdicts)
        deepest = std::max(deepest, verdict.depth);
    if (verdicts.empty()) {
        summary_->setText(L::t(QStringLiteral("There are no folders inside this one."), QStringLiteral("لا توجد مجلدات داخل هذا المجلد.")));
    } else {
        QString text = L::t(QStringLiteral("Every level mapped: ") + L::folders(qint64(verdicts.size())) + QStringLiteral(", ")
                + L::levels(deepest) + QStringLiteral(" deep. Tick any folder to tidy it inside itself."),
            QStringLiteral("رُسمت كل المستويات: ") + L::folders(qint64(verdicts.size())) + QStringLiteral("، بعمق ")
                + L::levels(deepest, L::Case::genitive) + QStringLiteral(". حدّد أي مجلد لترتيبه من الداخل أيضًا."));
        if (locked > 0)
            text += QLatin1Char(' ')
                + L::t((locked == 1 ? QStringLiteral("1 folder is") : L::n(locked) + QStringLiteral(" folders are"))
                        + QStringLiteral(" locked, such as code projects, to keep them safe."),
                    QStringLiteral("هناك ") + L::folders(locked)
                        + (locked == 1   ? QStringLiteral(" مقفل، مثل مشاريع البرمجة، لإبقائه آمنًا.")
                            : locked == 2 ? QStringLiteral(" مقفلان، مثل مشاريع البرمجة، لإبقائهما آمنين.")
                                          : QStringLiteral(" مقفلة، مثل مشاريع البرمجة، لإبقائها آمنة.")));
        summary_->setText(text);
    }
    // An empty list hides the pill, and so does one whose recommended folders are all ticked
    // already.
    recommend_->setVisible(std::any_of(verdicts.begin(), verdicts.end(),
        [&](const FolderVerdict& v) { return v.isRecommended() && !ticked.contains(v.url); }));

    QPointer<InsideList> self(this);
    const bool still = VKMotion::isStill();
    for (size_t i = 0; i < verdicts.size(); ++i) {
        const FolderVerdict& verdict = verdicts[i];
        auto* card = new SubfolderCard(verdict, ticked.contains(verdict.url));
        card->onToggle = [self](const QString& folder, bool on) {
            if (self && self->onToggle)
                self->onToggle(folder, on);
        };
        column_->insertWidget(int(i), new GuideRow(card, indent(verdict.depth)));
        // These cards start transparent and fade in 30 ms apart: the third after 60 ms, the
        // fortieth after 1170. Later cards, and all cards when motion is still, must skip the
        // whole block, since nothing else here would raise their alpha from 0.
        if (!still && int(i) < staggered) {
            VKLayer* layer = VKLayer::of(card);
            layer->alpha = 0;
            layer->changed();
            QPointer<SubfolderCard> weak(card);
            Clock::shared().after(qint64(i) * 30, card, [weak] {
                if (!weak)
                    return;
                VKMotion::fade(weak, 1, 0.25);
                VKMotion::enter(weak);
            });
        }
    }
}
