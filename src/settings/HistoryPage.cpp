/*
 * Shows the journal's batches as rows and puts a chosen one back. Reading and undoing run on the
 * thread pools handed in, each with its own copy of the journal, and hand their outcome to the GUI
 * thread through a queued call on qApp. A refresh goes from refreshHistory through show to rebuild
 * and makeMoreRows; an undo goes from undoBatch to finishUndo, which starts another refresh. Row
 * buttons carry positions in batches_, so the rows and that vector must change together.
 */
#include "settings/HistoryPage.h"

#include "core/EventHub.h"
#include "core/L.h"
#include "design/FlatArea.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKType.h"
#include "moves/ActivityHistory.h"
#include "moves/PutBack.h"
#include "panels/Toast.h"
#include "platform/Unicode.h"
#include "settings/SettingsParts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QVBoxLayout>

using namespace SettingsParts;

namespace {

// Rows are made this many at a time: the first screenful and a little more,
// then more as the list nears its end.
constexpr int rowsAtATime = 40;

} // namespace

HistoryPage::HistoryPage(SupportFolder support, QThreadPool& moves, QThreadPool& background, QWidget* parent)
    : QWidget(parent)
    , journal_(std::move(support))
    , moves_(moves)
    , background_(background)
{
    QVBoxLayout* stack = column(this);
    stack->addWidget(heading(L::t(QStringLiteral("Every sort"), QStringLiteral("كل ترتيب"))));
    stack->addWidget(helpLine(L::t(QStringLiteral("Each sort is kept here with every file it moved, so you can put any of them back, even after quitting."),
        QStringLiteral("يُحفظ كل ترتيب هنا مع كل ملف نقله، لتعيد أيًا منها، حتى بعد الإغلاق."))));
    const List list = scrolling(360);
    scroll_ = list.view;
    list_ = list.rows;
    stack->addWidget(scroll_);
    alignLeading(stack);
    // The list grows shortly before its end is reached: with a maximum of 1800, a value of 1600 or
    // more asks for rows. Making them raises the maximum, so the next batch waits for further
    // scrolling.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= scroll_->verticalScrollBar()->maximum() - 200)
            makeMoreRows();
    });
}

HistoryPage::Entry HistoryPage::entryOf(const Batch& batch)
{
    // The count shown is the size of the whole move list, while canUndo looks at the undone mark
    // and movedCount(), so a batch can list files and still offer no Undo.
    return {batch.id, batch.title, batch.date, int(batch.moves.size()), !batch.undone && batch.movedCount() > 0};
}

QString HistoryPage::detail(const Entry& entry)
{
    const QDateTime local = entry.date.toLocalTime();
    const QString when = Unicode::date(local, Unicode::DateStyle::medium, L::localeId()) + QLatin1Char(' ')
                         + L::locale().toString(local.time(), QLocale::ShortFormat);
    // One move reads "1 file"; 0 and 12 read "0 files" and "12 files".
    const QString count = entry.moves == 1 ? QStringLiteral("1 file") : QString::number(entry.moves) + QStringLiteral(" files");
    return when + L::dot() + L::name(count);
}

void HistoryPage::refreshHistory()
{
    // Each refresh takes the next number. If reads 5 and 6 are both running, show drops 5 whenever
    // it lands, because reading_ is already 6.
    const quint64 generation = ++reading_;
    QPointer<HistoryPage> self(this);
    // The worker gets a copy of the journal and calls only the static entryOf, so it never touches
    // the page, which may be destroyed during the read.
    background_.start([self, generation, journal = journal_] {
        std::vector<Entry> entries;
        for (const Batch& batch : journal.all())
            entries.push_back(entryOf(batch));
        // qApp is the receiver because it outlives the page; self is tested on the GUI thread,
        // where widgets are destroyed, so it cannot vanish between the test and the call.
        QMetaObject::invokeMethod(
            qApp, [self, generation, entries = std::move(entries)]() mutable {
                if (self)
                    self->show(generation, std::move(entries));
            },
            Qt::QueuedConnection);
    });
}

void HistoryPage::show(quint64 generation, std::vector<Entry> entries)
{
    // An older read that came in late says nothing the newer one will not.
    if (generation < reading_)
        return;
    // Set before the signal below, so that isReading() is already false for whoever hears
    // refreshed().
    shown_ = generation;
    // Equal entries leave the rows and the scroll position alone. The first answer must rebuild
    // regardless: an empty history equals the initial empty batches_, and its "Nothing sorted
    // yet." line would otherwise not appear.
    if (!everShown_ || entries != batches_) {
        batches_ = std::move(entries);
        rebuild();
    }
    everShown_ = true;
    Q_EMIT refreshed();
}

void HistoryPage::rebuild()
{
    clear(list_);
    // Goes back to zero together with the cleared list, or makeMoreRows would skip the first
    // entries.
    rowsMade_ = 0;
    if (batches_.empty()) {
        list_->addWidget(helpLine(L::t(QStringLiteral("Nothing sorted yet."), QStringLiteral("لم يُرتَّب شيء بعد."))));
        return;
    }
    makeMoreRows();
}

void HistoryPage::makeMoreRows()
{
    // With 100 batches, successive calls bring rowsMade_ to 40, 80 and 100; after that the loop
    // adds nothing.
    const int until = std::min(int(batches_.size()), rowsMade_ + rowsAtATime);
    for (; rowsMade_ < until; ++rowsMade_)
        list_->addWidget(row(batches_[size_t(rowsMade_)], rowsMade_));
}

QWidget* HistoryPage::row(const Entry& entry, int position)
{
    // A hairline under each sort ties its Undo to its title across the row.
    auto* line = new FlatArea(VK::sunken(), {FlatArea::Edge::bottom});
    line->setObjectName(QStringLiteral("historyRow%1").arg(position));
    auto* across = new QHBoxLayout(line);
    across->setContentsMargins(0, 2, 0, 8);
    across->setSpacing(8);
    auto* words = new QVBoxLayout;
    words->setSpacing(1);
    auto* title = new VKText(entry.title, VKType::bodyStrong(), VK::text());
    title->setObjectName(QStringLiteral("historyTitle"));
    auto* when = new VKText(detail(entry), VKType::small(), VK::text2());
    when->setObjectName(QStringLiteral("historyDetail"));
    for (VKText* label : {title, when}) {
        label->setFixedWidth(440);
        label->setMaximumLines(1);
    }
    words->addWidget(title);
    words->addWidget(when);
    across->addLayout(words);
    if (entry.canUndo) {
        VKButton* undo = button(L::t(QStringLiteral("Undo"), QStringLiteral("تراجع")),
            L::t(QStringLiteral("Put the files from this sort back where they were"), QStringLiteral("أعد ملفات هذا الترتيب إلى أماكنها")));
        undo->setObjectName(QStringLiteral("undoBatch"));
        undo->setProperty("tag", position);
        // The position stays right because show replaces batches_ and rebuilds the rows in the
        // same step.
        connect(undo, &QAbstractButton::clicked, this, [this, position] { undoBatch(position); });
        across->addWidget(undo, 0, Qt::AlignVCenter);
    } else {
        auto* back = new VKText(L::t(QStringLiteral("Put back"), QStringLiteral("أُعيد")), VKType::body(), VK::text2());
        back->setObjectName(QStringLiteral("putBack"));
        across->addWidget(back, 0, Qt::AlignVCenter);
    }
    across->addStretch(1);
    return line;
}

void HistoryPage::undoBatch(int position)
{
    if (position < 0 || position >= int(batches_.size()))
        return;
    // The id is what travels to the worker, since a refresh may reorder or replace batches_ before
    // the undo has run.
    const QUuid id = batches_[size_t(position)].id;
    const PutBack::Request request {id, std::nullopt};
    // A second click on a batch already going back does nothing.
    if (!PutBack::claim(request))
        return;
    QPointer<HistoryPage> self(this);
    moves_.start([self, request, journal = journal_] {
        // The journal's copy decides: a batch put back elsewhere since the list
        // was read has nothing left to move.
        const std::optional<Batch> current = journal.batch(request.batch);
        std::optional<Mover::UndoResult> result;
        if (current && !current->undone && current->movedCount() > 0)
            result = PutBack::run(journal, request);
        // Queued even when nothing was put back, since the claim taken above has to be given up on
        // that path too.
        QMetaObject::invokeMethod(
            qApp, [self, request, result = std::move(result)] {
                // Released before the page is looked at, so a page closed meanwhile does not leave
                // the batch claimed.
                PutBack::release(request);
                if (self)
                    self->finishUndo(result);
            },
            Qt::QueuedConnection);
    });
}

void HistoryPage::finishUndo(const std::optional<Mover::UndoResult>& result)
{
    // Done even without a result: the batch was then changed elsewhere, and its row still offers
    // an Undo.
    refreshHistory();
    if (result) {
        QStringList restored;
        for (const auto& [foundAt, putBackAt] : result->restored)
            restored << putBackAt;
        // The rules of a watched folder must not move these files away again.
        Q_EMIT EventHub::shared().filesPutBack(restored);
        const qint64 count = qint64(result->restored.size());
        QString text = ActivityHistory::putBackWords(count) + QLatin1Char('.');
        // Files that went back but could not be recorded must not read as a clean success.
        if (result->problem)
            text += QLatin1Char(' ') + result->problem->description;
        Toast::show(text, result->problem ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("arrow.uturn.backward.circle.fill"),
            window());
    }
    // Sent without waiting for the refresh started above, so the rows may still be the old ones;
    // refreshed() tells when they are current.
    Q_EMIT undoFinished();
}
