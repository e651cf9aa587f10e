#include "panels/ActivityWindow.h"

#include "core/AppConfig.h"
#include "core/EventHub.h"
#include "core/L.h"
#include "design/Card.h"
#include "design/FlatArea.h"
#include "design/FlippedView.h"
#include "design/VKButton.h"
#include "design/VKEmptyState.h"
#include "design/VKField.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"
#include "design/VKOverlayScroller.h"
#include "design/VKScrollFade.h"
#include "design/VKRow.h"
#include "design/VKToast.h"
#include "moves/ActivityHistory.h"
#include "moves/Journal.h"
#include "moves/Savings.h"
#include "panels/ActivityBatchCard.h"

#include <QApplication>
#include <QBoxLayout>
#include <QAbstractButton>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QThreadPool>
#include <cmath>

namespace {

VKButton* titledButton(const QString& title, VKButton::Kind kind, VKButton::Size size, const QString& tip)
{
    auto* button = new VKButton(title, kind, size);
    button->setToolTip(tip);
    button->setAccessibleName(title);
    return button;
}

// The footer's top line is the stronger hairline: the history scrolls under
// the footer, and the standard line is lost against a card fading into the page.
class FooterBar : public FlatArea {
public:
    FooterBar()
        : FlatArea(VK::panel(), {FlatArea::Edge::top})
    {
        setObjectName(QStringLiteral("activityFooter"));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        FlatArea::paintEvent(event);
        VK::Drawing drawing(this);
        QPainter painter(this);
        painter.fillRect(QRectF(0, 0, width(), 1), VK::line2().resolved());
    }
};

} // namespace

ActivityWindow::ActivityWindow(QThreadPool& pool, Journal journal, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , pool_(pool)
    , journal_(std::move(journal))
{
    build();
}

ActivityWindow& ActivityWindow::shared(QThreadPool& pool, const Journal& journal)
{
    // Lives as long as the program; closing it keeps its state for the next showing.
    static ActivityWindow* window = new ActivityWindow(pool, journal);
    return *window;
}

void ActivityWindow::build()
{
    setWindowTitle(L::t(QStringLiteral("Activity"), QStringLiteral("النشاط")));
    resize(780, 720);
    setMinimumSize(600, 460);
    VKWindow::style(this);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(headerBar());

    auto* body = new QVBoxLayout;
    body->setSpacing(6);
    body->setContentsMargins(int(VKSpace::xl), int(VKSpace::xl), int(VKSpace::xl), 0);
    body->addWidget(new VKText(L::t(QStringLiteral("Activity"), QStringLiteral("النشاط")), VKType::page(), VK::text()));
    summary_ = VKLabel(QString(), VKType::body(), VK::text2());
    body->addWidget(summary_);
    body->addSpacing(18 - 6);

    stats_ = new QWidget;
    statsRow_ = new QHBoxLayout(stats_);
    statsRow_->setContentsMargins(0, 0, 0, 0);
    statsRow_->setSpacing(int(VKSpace::m));
    body->addWidget(stats_);
    body->addSpacing(18 - 6);

    auto* scroll = new QScrollArea;
    scroll_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* document = new FlippedView;
    document->setAutoFillBackground(false);
    list_ = new QVBoxLayout(document);
    list_->setSpacing(10);
    list_->setContentsMargins(0, 0, 0, int(VKSpace::l));
    list_->setAlignment(Qt::AlignTop);
    scroll->setWidget(document);
    // The history at rest shows its cards, not a long grey bar beside them.
    VKOverlayScroller::install(scroll);
    // A card cut by the footer fades into the page, which says there is more
    // below; the fade is as deep as a card's title row, so a title the footer
    // cuts has faded out before it reaches the footer's line.
    VKScrollFade::install(scroll, VK::background(), 52);
    body->addWidget(scroll, 1);
    // Before anything is sorted the page says so in the middle, not in a bare line at the top.
    empty_ = new VKEmptyState(QStringLiteral("clock.arrow.circlepath"), ActivityHistory::summary({}, {}), ActivityHistory::keptHere());
    empty_->setObjectName(QStringLiteral("activityEmpty"));
    empty_->hide();
    body->addWidget(empty_, 1);
    page->addLayout(body, 1);
    page->addWidget(footerBar());
}

QWidget* ActivityWindow::headerBar()
{
    auto* bar = new FlatArea(VK::panel(), {FlatArea::Edge::bottom});
    bar->setFixedHeight(int(VKWindow::toolbarHeight));
    auto* row = new QHBoxLayout(bar);
    row->setSpacing(8);
    // The desktop draws its own title bar above, so the row needs no room for window buttons.
    row->setContentsMargins(int(VKSpace::l), 0, 10, 0);
    row->addWidget(new VKAppHeader(AppConfig::appName()), 0, Qt::AlignVCenter);
    row->addWidget(new VKText(L::t(QStringLiteral("Activity"), QStringLiteral("النشاط")), VKType::label(), VK::text3()), 0,
        Qt::AlignVCenter);
    row->addStretch(1);
    // The kit's rounded field, as every other place where the person types.
    search_ = new VKField(L::t(QStringLiteral("Find a file"), QStringLiteral("ابحث عن ملف")));
    search_->setAccessibleName(search_->placeholderText());
    search_->setToolTip(L::t(QStringLiteral("Find the actions that moved a file"), QStringLiteral("ابحث عن الإجراءات التي نقلت ملفًا")));
    search_->setFixedWidth(200);
    search_->setClearButtonEnabled(true);
    // The field's own clear button says what it does like every other button.
    for (QAbstractButton* clear : search_->findChildren<QAbstractButton*>()) {
        clear->setAccessibleName(L::t(QStringLiteral("Clear"), QStringLiteral("امسح")));
        clear->setToolTip(L::t(QStringLiteral("Clear the search"), QStringLiteral("امسح البحث")));
    }
    connect(search_, &QLineEdit::textChanged, this, &ActivityWindow::searched);
    row->addWidget(search_, 0, Qt::AlignVCenter);
    return bar;
}

QWidget* ActivityWindow::footerBar()
{
    auto* bar = new FooterBar;
    bar->setFixedHeight(56);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(int(VKSpace::xl), 0, int(VKSpace::l), 0);
    auto* note = VKLabel(L::t(QStringLiteral("Nothing is ever deleted. Moves are kept so Undo always works."),
                             QStringLiteral("لا يُحذف شيء أبدًا. تُحفظ عمليات النقل ليعمل التراجع دائمًا.")),
        VKType::small(), VK::text3());
    row->addWidget(note, 1, Qt::AlignVCenter);
    auto* done = titledButton(L::t(QStringLiteral("Done"), QStringLiteral("تم")), VKButton::Kind::secondary,
        VKButton::Size::regular, L::t(QStringLiteral("Close Activity"), QStringLiteral("أغلق النشاط")));
    connect(done, &VKButton::clicked, this, &QWidget::close);
    row->addWidget(done, 0, Qt::AlignVCenter);
    return bar;
}

void ActivityWindow::present()
{
    refresh(true);
    if (!isVisible()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect room = screen->availableGeometry();
            resize(size().boundedTo(room.size()));
            move(room.center() - rect().center());
        }
    }
    show();
    raise();
    activateWindow();
    // The window opens on its history, which the keys then scroll; the
    // search field waits for a click or a Tab instead of showing a caret.
    if (!scroll_->isHidden())
        scroll_->setFocus(Qt::ActiveWindowFocusReason);
}

void ActivityWindow::refresh() { refresh(true); }

void ActivityWindow::refresh(bool animated)
{
    const std::vector<Batch> all = journal_.all();
    const ActivityHistory::Listing listing = ActivityHistory::list(all, search_->text());
    for (const QUuid& id : listing.matched)
        open_.insert(id); // search results show their files and stay open afterwards
    batches_ = listing.batches;
    summary_->setText(ActivityHistory::summary(listing, search_->text()));
    const bool nothingYet = !listing.anyListed;
    summary_->setHidden(nothingYet);
    empty_->setVisible(nothingYet);
    scroll_->setHidden(nothingYet);
    // Nothing was ever sorted: there is nothing to search, and no caret waits for it.
    search_->setEnabled(!all.empty());
    if (animated)
        fillStats(all);

    // The clicked button may be one of these: it goes once its click is over.
    while (QLayoutItem* item = list_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    moreBatches_ = nullptr;
    QList<QWidget*> shown;
    const int count = std::min<int>(shownBatches_, int(batches_.size()));
    for (int i = 0; i < count; ++i) {
        const Batch& batch = batches_[size_t(i)];
        const auto limit = shownMoves_.find(batch.id);
        auto* card = new ActivityBatchCard(batch, open_.contains(batch.id),
            limit == shownMoves_.end() ? ActivityHistory::firstMoves : limit->second);
        const QUuid id = batch.id;
        connect(card, &ActivityBatchCard::toggleFiles, this, [this, id] { toggleFiles(id); });
        connect(card, &ActivityBatchCard::undoAll, this, [this, id] { undoAll(id); });
        connect(card, &ActivityBatchCard::undoOne, this, [this, id](int move) { undoOne(id, move); });
        connect(card, &ActivityBatchCard::showMoreMoves, this, [this, id] { showMoreMoves(id); });
        list_->addWidget(card);
        shown.append(card);
    }
    if (const int remaining = int(batches_.size()) - count; remaining > 0) {
        moreBatches_ = titledButton(ActivityHistory::showMoreActions(remaining), VKButton::Kind::quiet, VKButton::Size::small,
            L::t(QStringLiteral("Show older actions"), QStringLiteral("اعرض الإجراءات الأقدم")));
        connect(moreBatches_, &VKButton::clicked, this, &ActivityWindow::showMoreBatches);
        list_->addWidget(moreBatches_, 0, Qt::AlignLeading);
        shown.append(moreBatches_);
    }
    if (animated)
        VKMotion::stagger(shown);
}

void ActivityWindow::fillStats(const std::vector<Batch>& all)
{
    while (QLayoutItem* item = statsRow_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    statValues_.clear();
    const Savings::Totals totals = Savings::totals(all);
    const auto tile = [this](const QString& caption) {
        auto* card = new Card(VKRadius::small);
        auto* column = new QVBoxLayout(card);
        column->setSpacing(2);
        column->setContentsMargins(14, 12, 10, 12);
        auto* value = new VKText(QString(), VKType::number(20, QFont::DemiBold), VK::text(), card);
        column->addWidget(value);
        column->addWidget(new VKText(caption, VKType::small(), VK::text2(), card));
        statsRow_->addWidget(card, 1);
        statValues_.append(value);
        return value;
    };
    VKText* files = tile(L::t(QStringLiteral("Files sorted"), QStringLiteral("ملفات مرتَّبة")));
    VKText* time = tile(L::t(QStringLiteral("Time saved"), QStringLiteral("الوقت الموفَّر")));
    VKText* space = tile(L::t(QStringLiteral("Space freed"), QStringLiteral("المساحة المحرَّرة")));
    files->setText(L::n(0));
    VKMotion::countUp(files, totals.files, [](double value) { return L::n(qint64(std::llround(value))); });
    time->setText(Savings::time(totals.seconds()));
    space->setText(totals.bytesFreed <= 0 ? L::t(QStringLiteral("Nothing yet"), QStringLiteral("لا شيء بعد"))
                                          : Savings::bytes(totals.bytesFreed));
    stats_->setHidden(totals.files == 0 && totals.bytesFreed == 0);
    QList<QWidget*> tiles;
    for (int i = 0; i < statsRow_->count(); ++i)
        tiles.append(statsRow_->itemAt(i)->widget());
    VKMotion::stagger(tiles);
}

std::vector<ActivityBatchCard*> ActivityWindow::cards() const
{
    std::vector<ActivityBatchCard*> found;
    for (int i = 0; i < list_->count(); ++i)
        if (auto* card = qobject_cast<ActivityBatchCard*>(list_->itemAt(i)->widget()))
            found.push_back(card);
    return found;
}

const Batch* ActivityWindow::listed(const QUuid& batch) const
{
    for (const Batch& candidate : batches_)
        if (candidate.id == batch)
            return &candidate;
    return nullptr;
}

void ActivityWindow::searched() { refresh(false); }

void ActivityWindow::showMoreBatches()
{
    shownBatches_ += ActivityHistory::page;
    refresh(false);
}

void ActivityWindow::showMoreMoves(const QUuid& batch)
{
    if (!listed(batch))
        return;
    auto [entry, added] = shownMoves_.try_emplace(batch, ActivityHistory::firstMoves);
    entry->second += ActivityHistory::movesPage;
    refresh(false);
}

void ActivityWindow::toggleFiles(const QUuid& batch)
{
    if (!listed(batch))
        return;
    if (!open_.remove(batch))
        open_.insert(batch);
    refresh(false);
}

void ActivityWindow::undoAll(const QUuid& batch)
{
    if (listed(batch))
        putBack({batch, std::nullopt});
}

void ActivityWindow::undoOne(const QUuid& batch, int move)
{
    const Batch* found = listed(batch);
    if (found && move >= 0 && move < int(found->moves.size()))
        putBack({batch, move});
}

void ActivityWindow::putBack(const PutBack::Request& request)
{
    // A click on what is already going back does nothing a second time.
    if (!PutBack::claim(request))
        return;
    // The batch as this window last read it is what the callback hears about;
    // what goes back is decided from the journal's current copy.
    const Batch* shown = listed(request.batch);
    const std::optional<Batch> before = shown ? std::optional<Batch>(*shown) : std::nullopt;
    QPointer<ActivityWindow> self(this);
    pool_.start([journal = journal_, request, before, self] {
        Mover::UndoResult result = PutBack::run(journal, request);
        QMetaObject::invokeMethod(
            qApp,
            [request, before, self, result = std::move(result)] {
                PutBack::release(request);
                if (self)
                    self->finishPutBack(before, result, request.batch);
            },
            Qt::QueuedConnection);
    });
}

void ActivityWindow::finishPutBack(const std::optional<Batch>& before, const Mover::UndoResult& result, const QUuid& batch)
{
    QStringList restored;
    for (const auto& [foundAt, putBackAt] : result.restored)
        restored.append(putBackAt);
    // The rules of a watched folder must not move these files away again.
    Q_EMIT EventHub::shared().filesPutBack(restored);
    refresh(true);
    QString text = ActivityHistory::toast(int(result.restored.size()), int(result.missing.size()));
    // Files that went back but could not be recorded must not read as a clean success.
    if (result.problem)
        text += QLatin1Char(' ') + result.problem->description;
    VKToast::showOver(text, QStringLiteral("arrow.uturn.backward.circle.fill"), result.problem ? VK::warn() : VK::ok(), this);
    if (onPutBack && before)
        onPutBack(*before);
    Q_EMIT putBackFinished(batch);
}
