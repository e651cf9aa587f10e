/*
 * Shows a plan as a scrolling list: a header with score and summary, then one heading per family
 * with a row for each of its folders. show() condenses what matters into a signature and calls
 * rebuild() only when it differs. rebuild() empties the column, puts the lasting header back first
 * and makes the headings and rows anew. Rows report through onCheck and onToggle, which the
 * constructor wires to the owner's onCheckItems and onToggleBucket.
 */
#include "panels/PlanListView.h"

#include "panels/PanelText.h"

#include "core/L.h"
#include "design/ScrollColumn.h"
#include "design/VKLabel.h"
#include "design/VKScoreRing.h"
#include "design/VKTintedView.h"
#include "design/VKType.h"
#include "panels/PlanRow.h"
#include "planning/TidyScore.h"
#include "views/FolderMapLayout.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// How many of a folder's files are neither left out one by one nor already moved.
int leftOf(const Bucket& bucket, const VizeVuzi& plan, const QSet<QUuid>& away)
{
    // A file both unticked and moved is taken off once: of 10 files with 2 unticked and 3 others
    // moved, 5 are left.
    return int(std::count_if(bucket.itemIDs.begin(), bucket.itemIDs.end(),
        [&](const QUuid& id) { return !plan.unticked.contains(id) && !away.contains(id); }));
}

} // namespace

PlanListView::PlanListView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("planList"));
    const ScrollColumn list = ScrollColumn::make(this, QMargins(28, 26, 28, 28), 8);
    scroll_ = list.area;
    column_ = list.column;
    // The header needs the scrolled widget as its parent from the start, since it joins the column
    // only at the first rebuild and stays hidden until then.
    QWidget* document = list.column->parentWidget();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);

    top_ = new QWidget(document);
    ring_ = new VKScoreRing(top_);
    ring_->setFixedSize(78, 78);
    overline_ = new VKText(QString(), VKType::overline(), VK::text3(), top_);
    alignToReadingSide(overline_);
    overline_->setTextFormat(Qt::PlainText);
    headline_ = new VKText(QString(), VKType::display(QString(), 34), VK::text(), top_);
    alignToReadingSide(headline_);
    headline_->setTextFormat(Qt::PlainText);
    subtitle_ = new VKText(QString(), VKType::lede(), VK::text2(), top_);
    alignToReadingSide(subtitle_);
    subtitle_->setTextFormat(Qt::PlainText);
    subtitle_->setWordWrap(true);
    subtitle_->setPreferredWidth(520);
    subtitle_->setMaximumWidth(520);
    auto* header = new QVBoxLayout;
    header->setSpacing(2);
    header->addWidget(overline_);
    header->addWidget(headline_);
    header->addWidget(subtitle_);
    auto* topRow = new QHBoxLayout(top_);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(VKSpace::l);
    topRow->addWidget(ring_, 0, Qt::AlignVCenter);
    topRow->addLayout(header);
    topRow->addStretch(1);
    top_->hide();

    // The owner's callbacks are looked up at the time of the click, so they can be set or replaced
    // after construction, and an unset one is simply passed over.
    onCheck = [this](const QList<QUuid>& ids) {
        if (onCheckItems)
            onCheckItems(ids);
    };
    onToggle = [this](const QUuid& id) {
        if (onToggleBucket)
            onToggleBucket(id);
    };
}

// A plan without folders is taken as still being read, and one with folders but nothing left as
// done. Otherwise the numbers are spelled out, with singular forms of their own: "1 file to sort
// into 1 folder", "12 files to sort into 3 folders".
QString PlanListView::sentence(bool hasFolders, int total, int folders)
{
    if (!hasFolders)
        return L::t(QStringLiteral("Reading the files to see where they belong."), QStringLiteral("أقرأ الملفات لأرى أين تنتمي."));
    if (total == 0)
        return L::t(QStringLiteral("Everything in the plan is sorted. Undo puts it all back."),
            QStringLiteral("كل ما في الخطة مُرتّب. التراجع يعيد كل شيء."));
    return L::t((total == 1 ? QStringLiteral("1 file") : L::n(total) + QStringLiteral(" files")) + QStringLiteral(" to sort into ")
            + (folders == 1 ? QStringLiteral("1 folder") : L::n(folders) + QStringLiteral(" folders"))
            + QStringLiteral(". Click a folder to check its files and why."),
        L::files(total) + QStringLiteral(" للترتيب في ") + L::folders(folders, L::Case::genitive)
            + QStringLiteral(". انقر مجلدًا لتفحص ملفاته وتعرف السبب."));
}

void PlanListView::show(const CentreState& state)
{
    static const std::vector<DariVado> none;
    static const VizeVuzi empty;
    show(state.folderName, state.score, state.plan ? *state.plan : empty, state.items ? *state.items : none, state.away);
}

void PlanListView::show(const QString& folderName, std::optional<int> score, const VizeVuzi& plan,
    const std::vector<DariVado>& items, const QSet<QUuid>& away)
{
    // For each folder the text holds id, name, enabled state and files left, so unticking or
    // moving a file changes it through the number. A missing score is written as -1, apart from a
    // real 0. Anything new on show that can change by itself has to be added here, or the old rows
    // stay.
    QStringList entries;
    for (const Bucket& bucket : plan.buckets)
        entries << bucket.id.toString(QUuid::WithoutBraces) + bucket.name + (bucket.isEnabled ? QStringLiteral("true") : QStringLiteral("false"))
                + QString::number(leftOf(bucket, plan, away));
    const QString text = folderName + QLatin1Char('|') + QString::number(score.value_or(-1)) + QLatin1Char('|') + entries.join(QLatin1Char(','));
    if (text == signature_)
        return;
    signature_ = text;
    rebuild(folderName, score, plan, items, away);
}

void PlanListView::clearColumn()
{
    // The last item remains as the end of the column. The header loses only its layout item,
    // because rebuild() inserts the same widget again. Rows are deleted later rather than at once,
    // since a row's callback may have reached this point through the owner and still be running.
    while (column_->count() > 1) {
        QLayoutItem* item = column_->takeAt(0);
        if (QWidget* widget = item->widget(); widget && widget != top_) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QList<PlanRow*> PlanListView::rows() const
{
    QList<PlanRow*> out;
    for (int i = 0; i < column_->count(); ++i)
        if (auto* row = qobject_cast<PlanRow*>(column_->itemAt(i)->widget()))
            out << row;
    return out;
}

QStringList PlanListView::families() const
{
    QStringList out;
    // Returns the family keys that rebuild() stores as a property, not the titles on the labels.
    for (int i = 0; i < column_->count(); ++i)
        if (QWidget* widget = column_->itemAt(i)->widget(); widget && widget->objectName() == QLatin1String("family"))
            out << widget->property("title").toString();
    return out;
}

void PlanListView::rebuild(const QString& folderName, std::optional<int> score, const VizeVuzi& plan,
    const std::vector<DariVado>& items, const QSet<QUuid>& away)
{
    ++rebuilds_;
    clearColumn();
    // The pointers refer into the caller's list and hold only during this call; what a row needs
    // is copied further down.
    QHash<QUuid, const DariVado*> byID;
    for (const DariVado& item : items)
        byID.insert(item.id, &item);

    ring_->setScore(score);
    // The folder's name as it is written: only labels go in capitals.
    overline_->setFont(VKType::overline());
    overline_->setText(folderName);
    headline_->setText(score ? TidyScore::words(*score) : L::t(QStringLiteral("Looking…"), QStringLiteral("يبحث…")));
    // Comes after setText() because the font is chosen from the text it will carry.
    headline_->setFont(VKType::display(headline_->text(), 34));

    // Only enabled folders count, and only those with files left count as folders: enabled ones
    // with 4 and 0 left plus a disabled one with 7 give 4 files in 1 folder. The disabled folder
    // still gets its row below.
    int total = 0;
    int folders = 0;
    for (const Bucket& bucket : plan.buckets)
        if (bucket.isEnabled) {
            const int left = leftOf(bucket, plan, away);
            total += left;
            folders += left > 0 ? 1 : 0;
        }
    subtitle_->setText(sentence(!plan.buckets.empty(), total, folders));

    int at = 0;
    top_->show();
    column_->insertWidget(at++, top_);
    // The layout adds its own spacing to the gap, so that is subtracted to reach 22 in total; at a
    // spacing of 8 the spacer is 14. A spacer takes an index like a widget, hence at++ here too.
    column_->insertSpacing(at++, 22 - column_->spacing());

    // Families in the order their title first occurs; plan order within each.
    QStringList order;
    // The hash has no order of its own, so the separate list carries it. For families A, B, A the
    // list is A, B, and A holds the first and third folder.
    QHash<QString, std::vector<const Bucket*>> groups;
    for (const Bucket& bucket : plan.buckets) {
        const QString family = FolderMapLayout::family(bucket, plan);
        if (!groups.contains(family))
            order << family;
        groups[family].push_back(&bucket);
    }
    QPointer<PlanListView> self(this);
    for (const QString& family : order) {
        const std::vector<const Bucket*>& members = groups[family];
        // Every planned folder wears the accent; the token keeps the heading in step with the appearance.
        const VKColor& colour = VK::accent();
        auto* heading = new QWidget;
        heading->setObjectName(QStringLiteral("family"));
        heading->setProperty("title", family);
        auto* headingRow = new QHBoxLayout(heading);
        headingRow->setContentsMargins(0, 0, 0, 0);
        headingRow->setSpacing(8);
        auto* dot = new VKTintedView(colour, 4, std::nullopt, heading);
        dot->setFixedSize(8, 8);
        const QString words = FolderMapLayout::familyTitle(family);
        VKType::Styled styled = VKType::overlineText(words, colour);
        styled.text = words; // a folder's name in the title keeps its own letters
        auto* title = new VKText(styled.text, styled.font, colour, heading);
        alignToReadingSide(title);
        title->setTextFormat(Qt::PlainText);
        headingRow->addWidget(dot, 0, Qt::AlignVCenter);
        headingRow->addWidget(title);
        headingRow->addStretch(1);
        column_->insertWidget(at++, heading);
        column_->insertSpacing(at++, 10 - column_->spacing());

        for (const Bucket* bucket : members) {
            // Moved files are dropped and mark the folder as partly sorted, but unticked ones stay
            // in. With 10 files, 3 moved and 2 others unticked, waiting holds 7 while leftOf()
            // gives 5. An id without a matching item is still waiting but adds no file to the row.
            std::vector<DariVado> files;
            QList<QUuid> waiting;
            bool sorted = false;
            for (const QUuid& id : bucket->itemIDs) {
                if (away.contains(id)) {
                    sorted = true;
                    continue;
                }
                waiting << id;
                if (const DariVado* item = byID.value(id))
                    files.push_back(*item);
            }
            auto* row = new PlanRow(*bucket, FolderMapLayout::shortName(*bucket, plan.buckets), leftOf(*bucket, plan, away),
                sorted, files, thumbnails_);
            // The list is captured by value because it ends with this pass of the loop, and the
            // guard covers a view destroyed before the click.
            row->onCheck = [self, waiting] {
                if (self && self->onCheck)
                    self->onCheck(waiting);
            };
            // Copied out, since the bucket belongs to the caller's plan and may be gone by the
            // time of a click.
            const QUuid id = bucket->id;
            row->onToggle = [self, id] {
                if (self && self->onToggle)
                    self->onToggle(id);
            };
            column_->insertWidget(at++, row);
        }
        column_->insertSpacing(at++, 24 - column_->spacing());
    }
}
