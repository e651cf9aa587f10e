/*
 * Shows what is in the Trash, grouped and with a tick for each entry, and empties the ticked
 * entries after a question. load() reads the Trash on the thread pool and hands the result back to
 * the main thread, where display() rebuilds the rows; ticks then change chosen_ and
 * refreshButton() follows. emptyPressed() asks, empty() does the work on the pool, and emptied()
 * reports the outcome and reads the Trash again. Entries are known by their path throughout:
 * chosen_ holds paths, and picked() turns them back into items of items_. reading_ is raised when
 * either job starts, and the button and the emptying methods check it.
 */
#include "sheets/TrashSheet.h"

#include "core/AppConfig.h"
#include "core/L.h"
#include "design/VKAlert.h"
#include "design/VKSheet.h"
#include "design/Glass.h"
#include "design/VK.h"
#include "design/VKButton.h"
#include "design/VKDivider.h"
#include "design/VKLabel.h"
#include "design/VKOrbLoader.h"
#include "design/VKToast.h"
#include "design/VKType.h"
#include "moves/Savings.h"

#include <QCheckBox>
#include <algorithm>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Keeps the order of the items, so display() sees two lists as equal only when the same paths come
// in the same order.
QStringList paths(const std::vector<TrashReader::Item>& items)
{
    QStringList list;
    for (const TrashReader::Item& item : items)
        list << item.url;
    return list;
}

qint64 total(const std::vector<TrashReader::Item>& items)
{
    qint64 sum = 0;
    for (const TrashReader::Item& item : items)
        sum += item.bytes;
    return sum;
}

// Compares calendar days in local time, not spans of 24 hours: something deleted at 23:50 reads
// "Yesterday" ten minutes after midnight. No date gives an empty text.
QString when(const std::optional<QDateTime>& date)
{
    if (!date)
        return {};
    const QDate day = date->toLocalTime().date();
    const QDate today = QDate::currentDate();
    if (day == today)
        return L::t(QStringLiteral("Today"), QStringLiteral("اليوم"));
    if (day == today.addDays(-1))
        return L::t(QStringLiteral("Yesterday"), QStringLiteral("أمس"));
    return L::digits(L::locale().toString(day, QStringLiteral("d MMM yyyy")));
}

} // namespace

// Builds the whole dialog and then starts the first reading itself. The pool is held by reference,
// so it must outlive the sheet.
TrashSheet::TrashSheet(Emptied onEmptied, QThreadPool& pool, Journal journal, QString trash, QWidget* parent)
    : QDialog(parent)
    , onEmptied_(std::move(onEmptied))
    , pool_(pool)
    , journal_(std::move(journal))
    , trash_(std::move(trash))
{
    VKSheet::dress(this, L::t(QStringLiteral("Your Trash"), QStringLiteral("سلة المهملات")));
    resize(640, 580);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(28, 34, 28, 22);
    stack->setSpacing(8);
    const QString title = L::t(QStringLiteral("Your Trash"), QStringLiteral("سلة المهملات"));
    stack->addWidget(VKLabel(title, VKType::display(title, 32), VK::text(), 1));
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    looking_ = new VKOrbLoader(16, VKOrbLoader::Mode::spin, this);
    looking_->hide();
    summary_ = VKLabel(QString(), VKType::body(), VK::text2(), 0, 584);
    summary_->setTextFormat(Qt::PlainText);
    header->addWidget(looking_, 0, Qt::AlignVCenter);
    header->addWidget(summary_, 1);
    stack->addLayout(header);
    stack->addSpacing(16);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the sheet's own background show behind the rows.
    scroll->viewport()->setAutoFillBackground(false);
    listWidget_ = new QWidget;
    column_ = new QVBoxLayout(listWidget_);
    // Room for the scroller on its own side (the left in Arabic): a layout
    // keeps its margins where they are set, whatever the direction.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    column_->setContentsMargins(rightToLeft ? 10 : 0, 0, rightToLeft ? 0 : 10, 0);
    column_->setSpacing(8);
    // Keeps a short list together at the top instead of spreading it over the full height.
    column_->setAlignment(Qt::AlignTop);
    scroll->setWidget(listWidget_);
    stack->addWidget(scroll, 1);
    // A row cut by the end of the list reads as scrolled, not as clipped.
    stack->addWidget(new VKDivider(false, this));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    const QString openText = L::t(QStringLiteral("Open the Trash in Finder"), QStringLiteral("افتح سلة المهملات في Finder"));
    auto* openTrash = new VKButton(openText, VKButton::Kind::quiet, VKButton::Size::regular, {}, this);
    openTrash->setToolTip(openText);
    openTrash->setAccessibleName(openText);
    connect(openTrash, &VKButton::clicked, this, [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(trash_)); });
    auto* close = new GlassButton(L::t(QStringLiteral("Close"), QStringLiteral("إغلاق")), false, this);
    close->setMinimumWidth(110);
    close->setAccessibleName(close->label());
    connect(close, &GlassButton::clicked, this, &TrashSheet::accept);
    // Starts without a title; refreshButton() sets the title and the accessible name, here and
    // after later changes.
    empty_ = new VKButton(QString(), VKButton::Kind::danger, VKButton::Size::large, {}, this);
    empty_->setMinimumWidth(190);
    empty_->setToolTip(L::t(QStringLiteral("Empty what you ticked from the Trash. This can't be undone."),
                            QStringLiteral("أفرغ ما حددته من سلة المهملات. لا يمكن التراجع عن ذلك.")));
    connect(empty_, &VKButton::clicked, this, &TrashSheet::emptyPressed);
    buttons->addWidget(openTrash);
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(empty_);
    stack->addLayout(buttons);
    // Needs empty_ to exist. With no items read yet, the button starts disabled as "Nothing
    // ticked", and it stays so until display() refreshes it.
    refreshButton();
    load();
}

// Returns at once, without waiting for an answer. The sheet deletes itself when closed, so a
// caller that keeps the pointer must expect it to go away.
TrashSheet* TrashSheet::open(QWidget* parent, Emptied onEmptied, QThreadPool& pool, const Journal& journal, const QString& trash)
{
    auto* sheet = new TrashSheet(std::move(onEmptied), pool, journal, trash, parent ? parent->window() : nullptr);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Qualified because the static open() of this class hides the one inherited from QDialog.
    sheet->QDialog::open();
    return sheet;
}

QString TrashSheet::summary() const { return summary_->text(); }

void TrashSheet::load()
{
    summary_->setText(L::t(QStringLiteral("Looking in the Trash…"), QStringLiteral("أبحث في سلة المهملات…")));
    looking_->show();
    reading_ = true;
    // Numbers the readings so that only the latest is shown: if a second load() raises this to 2
    // while the first still runs, the result carrying 1 is dropped.
    const int generation = ++generation_;
    // The worker only carries this pointer and tests it back on the main thread, where the sheet
    // lives and is deleted. The path is copied for the same reason: the worker must not reach into
    // the sheet.
    QPointer<TrashSheet> sheet(this);
    const QString trash = trash_;
    pool_.start([sheet, trash, generation] {
        auto found = TrashReader::items(trash);
        // Posted to qApp rather than to the sheet, since the sheet may be gone by then; the
        // application object is still there to receive the call.
        QMetaObject::invokeMethod(
            qApp,
            [sheet, generation, found = std::move(found)] {
                // A newer reading, or a sheet already gone, makes this one worthless.
                if (sheet && generation == sheet->generation_)
                    sheet->display(found);
            },
            Qt::QueuedConnection);
    });
}

// Rebuilds the list from scratch, both after a reading and when showMore() passes in items_ again.
// No value means that the reading failed, which is different from an empty list.
void TrashSheet::display(const std::optional<std::vector<TrashReader::Item>>& found)
{
    reading_ = false;
    // takeAt() hands over the layout item, so it is deleted here. Its widget goes through
    // deleteLater() because this can run inside the click of a "Show more" button in this very
    // column, which must outlive its own signal.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    looking_->hide();
    if (!found) {
        // Nothing stale stays ticked: an entry shown from an older reading may
        // no longer be in the Trash, and emptying it could not be trusted.
        items_.clear();
        chosen_.clear();
        summary_->setText(L::t(QStringLiteral("The Trash can't be read. Check that your Trash folder exists and that you "
                                              "may open it, then open this again."),
                               QStringLiteral("تعذّرت قراءة سلة المهملات. تأكد من وجود مجلد سلة المهملات ومن أنه يمكنك "
                                              "فتحه، ثم افتح هذه النافذة مجددًا.")));
        refreshButton();
        return;
    }
    // Taken once, so that the default ticks and the grouping below judge age against the same
    // moment. With two clock readings, an entry near a limit could fall into different groups.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The same paths in the same order keep the person's ticks, which is what lets showMore()
    // redraw without losing them. A changed list starts over with the defaults: ticked, except for
    // the entries in everythingElse. The comparison needs the old items_, so it comes before the
    // assignment.
    if (paths(*found) != paths(items_)) {
        chosen_.clear();
        for (const TrashReader::Item& item : *found)
            if (TrashReader::groupOf(item, now) != TrashReader::Group::everythingElse)
                chosen_.insert(item.url);
    }
    items_ = *found;
    if (items_.empty()) {
        summary_->setText(L::t(QStringLiteral("The Trash is empty."), QStringLiteral("سلة المهملات فارغة.")));
    } else {
        // Count and size cover the whole Trash; the ticked part is on the button.
        const int n = int(items_.size());
        const QString size = Savings::bytes(total(items_));
        summary_->setText(L::t((n == 1 ? QStringLiteral("1 thing") : L::n(n) + QStringLiteral(" things")) +
                                   QStringLiteral(" in the Trash, ") + size +
                                   QStringLiteral(" in all. Tick what to empty. Emptying is the only thing here that can't be undone."),
                               QStringLiteral("في سلة المهملات ") + L::things(n) + QStringLiteral("، ") + size +
                                   QStringLiteral(" إجمالًا. حدّد ما تريد إفراغه. الإفراغ هو الشيء الوحيد هنا الذي لا يمكن التراجع عنه.")));
    }
    // The groups appear in the order of allGroups, and one without members gets no heading.
    for (const TrashReader::Group each : TrashReader::allGroups) {
        const QString group = TrashReader::title(each);
        std::vector<TrashReader::Item> members;
        for (const TrashReader::Item& item : items_)
            if (TrashReader::groupOf(item, now) == each)
                members.push_back(item);
        if (members.empty())
            continue;
        // Newest first, then by name: the Trash folder lists its entries in no order a person knows.
        std::stable_sort(members.begin(), members.end(), [](const TrashReader::Item& a, const TrashReader::Item& b) {
            if (a.deleted != b.deleted)
                return a.deleted > b.deleted;
            return QString::localeAwareCompare(a.name(), b.name()) < 0;
        });
        column_->addWidget(VKLabel(group.toUpper() + L::wideDot() + Savings::bytes(total(members)),
                                   VKType::overline(), VK::text3(), 1));
        // The column already puts 8 between its widgets, so a spacer of -2 brings the first row to
        // 6 below its heading.
        column_->addSpacing(6 - 8);
        // Until showMore() has raised it, a group's limit is one page. With 100 members and a
        // limit of 40, 40 rows are built and `rest` is 60; the button offers 60 or one page,
        // whichever is smaller. A limit at or above the number of members gives no button.
        const int limit = shown_.value(group, page);
        for (int i = 0; i < std::min<int>(limit, int(members.size())); ++i)
            column_->addWidget(row(members[size_t(i)]));
        const int rest = int(members.size()) - limit;
        if (rest > 0) {
            const QString more = L::n(std::min(rest, page));
            const QString of = L::n(rest);
            auto* button = new VKButton(L::t(QStringLiteral("Show ") + more + QStringLiteral(" more of ") + of,
                                             QStringLiteral("اعرض ") + more + QStringLiteral(" أخرى من ") + of),
                                        VKButton::Kind::quiet, VKButton::Size::small, {}, listWidget_);
            button->setObjectName(group);
            button->setToolTip(L::t(QStringLiteral("Show more of what's in the Trash"),
                                    QStringLiteral("اعرض المزيد مما في سلة المهملات")));
            button->setAccessibleName(button->text());
            connect(button, &VKButton::clicked, this, [this, group] { showMore(group); });
            column_->addWidget(button, 0, Qt::AlignLeading);
        }
        column_->addSpacing(18);
    }
    refreshButton();
}

// Builds one line: tick, icon, name, date and size. The tick reflects chosen_, so a rebuilt row
// shows the state it had before.
QWidget* TrashSheet::row(const TrashReader::Item& item)
{
    auto* widget = new QWidget(listWidget_);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* tick = new QCheckBox(widget);
    tick->setObjectName(item.url);
    // Set before the signal is connected, so building a row doesn't count as a tick by the person
    // and doesn't refresh the button for each row.
    tick->setChecked(chosen_.contains(item.url));
    tick->setToolTip(L::t(QStringLiteral("Tick to empty this from the Trash"), QStringLiteral("حدّده لإفراغه من سلة المهملات")));
    tick->setAccessibleName(item.name());
    // Copied for the handler, which runs long after `item` is gone.
    const QString path = item.url;
    connect(tick, &QCheckBox::toggled, this, [this, path](bool on) { setTicked(path, on); });
    row->addWidget(tick);
    auto* icon = new QLabel(widget);
    if (const auto symbol = VKSymbol::image(QStringLiteral("doc"), 18)) {
        VK::Drawing drawing(this);
        icon->setPixmap(symbol->pixmap(VK::text2().resolved(), devicePixelRatioF()));
    }
    // Fixed even when there is no symbol, so the names still line up.
    icon->setFixedSize(22, 22);
    row->addWidget(icon);
    // A long name gives up its middle, never its extension, the date or the size.
    auto* name = new VKText(item.name(), VKType::bodyStrong(), VK::text(), widget);
    name->setObjectName(QStringLiteral("trashName"));
    name->setElideMode(Qt::ElideMiddle);
    name->setToolTip(item.name());
    // The width the full text asks for is ignored, so a long name takes what the row has left and
    // is elided instead of widening the list.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name, 1);
    for (auto* fixed : {new VKText(when(item.deleted), VKType::small(), VK::text3(), widget),
             new VKText(Savings::bytes(item.bytes), VKType::number(12, QFont::Medium), item.bytes >= TrashReader::bigAbove ? VK::warn() : VK::text2(), widget)}) {
        // Date and size keep their full width; the name is the part that gives way.
        fixed->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        row->addWidget(fixed);
    }
    return widget;
}

// Changes only the set and the button. The check box has already changed when its signal arrives
// here.
void TrashSheet::setTicked(const QString& path, bool on)
{
    if (path.isEmpty())
        return;
    if (on)
        chosen_.insert(path);
    else
        chosen_.remove(path);
    refreshButton();
}

// Raises the group's limit by one page, from one page to two on the first press, and redraws from
// the items at hand without reading the Trash again. The raised limit also holds for later
// readings.
void TrashSheet::showMore(const QString& group)
{
    if (group.isEmpty())
        return;
    shown_[group] = shown_.value(group, page) + page;
    display(items_);
}

// Goes through items_ rather than chosen_, so a path that is no longer listed has no effect.
// Ticked entries beyond a group's limit are included although they have no row yet.
std::vector<TrashReader::Item> TrashSheet::picked() const
{
    std::vector<TrashReader::Item> list;
    for (const TrashReader::Item& item : items_)
        if (chosen_.contains(item.url))
            list.push_back(item);
    return list;
}

// Has to run after each change to items_, chosen_ or reading_ that the button should show; nothing
// updates it by itself.
void TrashSheet::refreshButton()
{
    const std::vector<TrashReader::Item> list = picked();
    if (list.empty()) {
        empty_->setTitle(L::t(QStringLiteral("Nothing ticked"), QStringLiteral("لا شيء محدد")));
    } else {
        const QString things = L::things(qint64(list.size()));
        const QString size = Savings::bytes(total(list));
        empty_->setTitle(L::t(QStringLiteral("Empty ") + things + QStringLiteral(" · ") + size,
                              QStringLiteral("أفرغ ") + L::things(qint64(list.size()), L::Case::accusative) + QStringLiteral(" — ") + size));
    }
    empty_->setAccessibleName(empty_->text());
    // While a job runs, the title still shows the ticked amount, but the button can't be pressed.
    empty_->setEnabled(!list.empty() && !reading_);
}

// Only asks; nothing is emptied until one of the alert's two emptying buttons is pressed. The
// count and size in the question are those of the ticks at this moment.
void TrashSheet::emptyPressed()
{
    const std::vector<TrashReader::Item> list = picked();
    if (list.empty() || reading_)
        return;
    const QString things = L::things(qint64(list.size()));
    const QString size = Savings::bytes(total(list));
    const int keptDays = int(TrashReader::keepDays);
    const QString days = QString::number(keptDays);
    const QString arabicDays = L::count(keptDays, {}, {}, QStringLiteral("يوم واحد"), QStringLiteral("يومين"), QStringLiteral("أيام"),
                                        QStringLiteral("يومًا"));
    const bool one = list.size() == 1;
    // Removes the alert of an earlier press together with its connections before a new one takes
    // its place.
    delete alert_;
    const QString question = L::t(QStringLiteral("Empty ") + things + QStringLiteral(" from the Trash?"),
        QStringLiteral("هل تريد إفراغ ") + L::things(qint64(list.size()), L::Case::genitive) + QStringLiteral(" من سلة المهملات؟"));
    const QString detail = L::t(
        AppConfig::appName() + QStringLiteral(" keeps a safety copy for ") + days + QStringLiteral(" days, so you can put ") +
            (one ? QStringLiteral("it") : QStringLiteral("them")) + QStringLiteral(" back from Activity. After that the ") +
            size + QStringLiteral(" is freed for good. Everything you didn't tick stays in the Trash."),
        L::name(AppConfig::appName()) + QStringLiteral(" يحتفظ بنسخة أمان لمدة ") + arabicDays + QStringLiteral("، فيمكنك ") +
            (one ? QStringLiteral("إعادته") : QStringLiteral("إعادتها")) + QStringLiteral(" من النشاط. بعد ذلك تُحرَّر ") + size +
            QStringLiteral(" نهائيًا. كل ما لم تحدده يبقى في سلة المهملات."));
    alert_ = VKAlert::make(question, detail,
        L::t(QStringLiteral("Empty, keep ") + days + QStringLiteral(" days"), QStringLiteral("أفرغ واحتفظ بنسخة لمدة ") + arabicDays),
        L::t(QStringLiteral("Cancel"), QStringLiteral("إلغاء")), false, VKTone::warn, this);
    // Fetched before addOther() adds its button, while the alert holds only the buttons from
    // make(). The first of them is the answer that keeps a safety copy.
    QAbstractButton* keep = VKAlert::buttons(alert_).first();
    QAbstractButton* now = VKAlert::addOther(alert_, L::t(QStringLiteral("Free it now, no undo"), QStringLiteral("حرّرها الآن دون تراجع")),
        L::t(QStringLiteral("Empty the Trash now, with no safety copy"), QStringLiteral("أفرغ سلة المهملات الآن دون نسخة أمان")));
    VKAlert::attach(alert_, this);
    // Cancel matches neither button, so it changes nothing.
    connect(alert_, &QMessageBox::buttonClicked, this, [this, keep, now](QAbstractButton* button) {
        if (button == keep)
            empty(false);
        else if (button == now)
            empty(true);
    });
    alert_->open();
}

// Collects the ticked items itself instead of receiving them from the question, and checks
// reading_ again, because the alert's answer arrives later than the press that opened it.
void TrashSheet::empty(bool forGood)
{
    const std::vector<TrashReader::Item> list = picked();
    if (list.empty() || reading_)
        return;
    // Raised before the refresh, which reads it to disable the button.
    reading_ = true;
    refreshButton();
    QPointer<TrashSheet> sheet(this);
    const QString trash = trash_;
    // Works on copies of the journal, the path and the list, so closing the sheet doesn't disturb
    // a job under way; only the report to the sheet is then left out.
    pool_.start([sheet, journal = journal_, trash, list, forGood] {
        qint64 bytes = 0;
        int moved = 0;
        if (forGood) {
            bytes = TrashReader::empty(list, trash);
            // This way gives a byte total but no count of entries. emptied() doesn't look at
            // `moved` when forGood is set, so -1 is never compared with `asked`.
            moved = -1;
        } else {
            // What is reported is what really moved into the holding folder,
            // not what was asked for.
            const Batch batch = TrashReader::emptySafely(journal, list, trash, QDateTime::currentDateTimeUtc());
            // Of three items of 10, 20 and 30 bytes where the second has no finished move, this
            // reports 40 bytes and 2 moved, and emptied() then says that 1 of 3 stays.
            for (const TrashReader::Item& item : list) {
                const bool done = std::any_of(batch.moves.begin(), batch.moves.end(), [&](const Batch::Move& move) {
                    return move.done && move.from == item.url;
                });
                if (done) {
                    bytes += item.bytes;
                    ++moved;
                }
            }
        }
        QMetaObject::invokeMethod(
            qApp,
            [sheet, forGood, bytes, moved, asked = int(list.size())] {
                if (sheet)
                    sheet->emptied(forGood, bytes, moved, asked);
            },
            Qt::QueuedConnection);
    });
}

// Tells the owner the result through the sign of the number: 500 means 500 bytes freed for good,
// -500 means 500 bytes moved into the safety copy. Only the first kind is added to Savings, since
// a safety copy still takes up space. If nothing could be moved, the owner gets 0.
void TrashSheet::emptied(bool forGood, qint64 bytes, int moved, int asked)
{
    reading_ = false;
    if (forGood) {
        Savings::freed(bytes);
        // The callback is optional, so it is tested before each call.
        if (onEmptied_)
            onEmptied_(bytes);
    } else {
        if (onEmptied_)
            onEmptied_(-bytes);
        if (moved < asked)
            VKToast::show(L::t(L::n(asked - moved) + QStringLiteral(" of ") + L::n(asked) +
                                   QStringLiteral(" could not be emptied and stay in the Trash."),
                               QString::number(asked - moved) + QStringLiteral(" من ") + QString::number(asked) +
                                   QStringLiteral(" تعذّر إفراغها وبقيت في سلة المهملات.")),
                          VKTone::warn, this);
    }
    // Reads the Trash again whatever the outcome, so the list shows what is really left and not
    // what the sheet expects to be left.
    load();
}
