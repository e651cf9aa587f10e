#include "mainwindow/DoneCard.h"

#include "core/Bucket.h"
#include "core/L.h"
#include "design/AppAppearance.h"
#include "design/Glass.h"
#include "design/VKButton.h"
#include "design/VK.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"
#include "design/VKType.h"
#include "views/FolderMapLayout.h"
#include "views/SwarmView.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int cardWidth = 580;
constexpr int textWidth = 524;
constexpr int closeInset = 14;
constexpr int closeSize = 28;
constexpr int sideMargin = 28;
constexpr int legendColumns = 3;
// The map's caption and the window's notices live in the view's last points.
constexpr int footClearance = 128;
constexpr int topGap = 16;
constexpr int swarmLeast = 120; // short of room, the swarm gives up height down to this
constexpr int swarmMost = 230;

QLabel* wrapping(const QFont& font, const VKColor& color, QWidget* parent)
{
    auto* label = new VKText(QString(), font, color, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

DoneCard::DoneCard(QWidget* parent)
    : Card(VKRadius::dialog, parent)
{
    setObjectName(QStringLiteral("doneCard"));
    setTone(Tone::raised);
    VKMotion::floatView(this, 3);
    setFixedWidth(cardWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(sideMargin, 28, sideMargin, 26);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    // The success tick; drawn when the card shows, in the look of that moment.
    check_ = new QLabel(this);
    check_->setObjectName(QStringLiteral("doneCheck"));
    check_->setFixedSize(44, 44);
    check_->setAlignment(Qt::AlignCenter);
    title_ = Brand::displayLabel(L::t(QStringLiteral("All tidy"), QStringLiteral("كل شيء مرتب")), 36);
    auto* title = title_;
    title->setParent(this);
    title->setObjectName(QStringLiteral("doneTitle"));
    score_ = new VKText(QString(), VKType::number(40, QFont::DemiBold), VK::text(), this);
    score_->setObjectName(QStringLiteral("doneScore"));
    score_->setTextFormat(Qt::PlainText);
    score_->setAccessibleName(L::t(QStringLiteral("Organising score"), QStringLiteral("نتيجة الترتيب")));
    // Room for "100" in either digits, so the count-up never shifts the row.
    score_->setMinimumWidth(QFontMetrics(score_->font()).horizontalAdvance(L::n(100)));
    score_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    auto* outOf = new VKText(QStringLiteral("/") + L::n(100), VKType::number(15, QFont::Medium), VK::text3(), this);
    outOf->setObjectName(QStringLiteral("doneOutOf"));
    outOf->setTextFormat(Qt::PlainText);
    auto* pair = new QHBoxLayout;
    pair->setSpacing(2);
    pair->addWidget(score_, 0, Qt::AlignBaseline);
    pair->addWidget(outOf, 0, Qt::AlignBaseline);
    header->addWidget(check_, 0, Qt::AlignVCenter);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addLayout(pair);
    // The close button sits in the same top corner as the score; the score
    // ends short of it so "/100" never runs under the button.
    header->addSpacing(closeInset + closeSize + 8 - sideMargin);
    column->addLayout(header);

    swarm_ = new SwarmView(this);
    swarm_->setObjectName(QStringLiteral("swarm"));
    swarm_->setMinimumHeight(swarmLeast);
    swarm_->setMaximumHeight(swarmMost);
    swarm_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(swarm_);

    scoreNote_ = wrapping(VKType::label(), VK::text2(), this);
    scoreNote_->setObjectName(QStringLiteral("doneScoreNote"));
    scoreNote_->setMaximumWidth(textWidth);
    column->addWidget(scoreNote_);

    legend_ = new QWidget(this);
    legend_->setObjectName(QStringLiteral("doneLegend"));
    new QGridLayout(legend_);
    column->addWidget(legend_, 0, Qt::AlignLeading);

    detail_ = wrapping(VKType::lede(), VK::text2(), this);
    detail_->setObjectName(QStringLiteral("doneDetail"));
    detail_->setMaximumWidth(textWidth);
    column->addWidget(detail_);
    column->addSpacing(18);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* undo = new GlassButton(L::t(QStringLiteral("Undo"), QStringLiteral("تراجع")), false, this);
    undo->setObjectName(QStringLiteral("doneUndo"));
    undo->setToolTip(L::t(QStringLiteral("Put every file back where it was"), QStringLiteral("أعد كل ملف إلى حيث كان")));
    undo->setAccessibleName(L::t(QStringLiteral("Undo"), QStringLiteral("تراجع")));
    connect(undo, &QAbstractButton::clicked, this, &DoneCard::undoRequested);
    auto* finder = new GlassButton(L::t(QStringLiteral("Show in Finder"), QStringLiteral("اعرض في Finder")), false, this);
    finder->setObjectName(QStringLiteral("doneShow"));
    finder->setToolTip(L::t(QStringLiteral("Show the sorted folder in Finder"), QStringLiteral("اعرض المجلد المرتب في Finder")));
    finder->setAccessibleName(L::t(QStringLiteral("Show in Finder"), QStringLiteral("اعرض في Finder")));
    connect(finder, &QAbstractButton::clicked, this, &DoneCard::showRequested);
    for (GlassButton* button : {undo, finder}) {
        button->setSizePolicy(QSizePolicy::Expanding, button->sizePolicy().verticalPolicy());
        button->setMaximumWidth(QWIDGETSIZE_MAX);
        buttons->addWidget(button, 1);
    }
    column->addLayout(buttons);

    // Outside the stack: it sits in the corner, clear of the header's score.
    close_ = new VKIconButton(QStringLiteral("xmark"), L::t(QStringLiteral("Close"), QStringLiteral("إغلاق")), closeSize, this);
    close_->setObjectName(QStringLiteral("doneClose"));
    close_->setToolTip(L::t(QStringLiteral("Close. Undo stays in the panel and in Activity."),
        QStringLiteral("إغلاق. يبقى «تراجع» في اللوحة وفي «النشاط».")));
    close_->setAccessibleName(L::t(QStringLiteral("Close"), QStringLiteral("إغلاق")));
    connect(close_, &QAbstractButton::clicked, this, &DoneCard::closeRequested);
    hide();
}

void DoneCard::floatOver(QWidget* view)
{
    setParent(view);
    view->installEventFilter(this);
    hide();
}

bool DoneCard::eventFilter(QObject* watched, QEvent* event)
{
    // Hidden, it is centred when it shows; measuring its text on every resize of the view would be wasted.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        centre();
    return Card::eventFilter(watched, event);
}

void DoneCard::hideWhileShown(QWidget* covered)
{
    covered_ = covered;
    if (covered_ && isVisible())
        covered_->hide();
}

void DoneCard::showEvent(QShowEvent* event)
{
    centre();
    raise();
    if (covered_)
        covered_->hide();
    Card::showEvent(event);
}

void DoneCard::hideEvent(QHideEvent* event)
{
    if (covered_)
        covered_->show();
    Card::hideEvent(event);
}

// Centred over the view it floats on, as tall as its content allows there,
// clear of the strip at the view's foot where captions and notices appear.
void DoneCard::centre()
{
    const QWidget* view = parentWidget();
    if (!view)
        return;
    // The legend's rows are new widgets: their sizes count only once the layout has taken them in.
    layout()->activate();
    const int wanted = std::max(layout()->heightForWidth(cardWidth), layout()->minimumSize().height());
    const int room = view->height() - footClearance - topGap;
    // Short of room the swarm gives up height first; only then does the card reach into the foot.
    const int height = wanted <= room ? wanted : std::min(std::max(room, layout()->minimumSize().height()), view->height());
    const int top = height <= room ? topGap + (room - height) / 2 : std::max(view->height() - height, 0) / 2;
    setGeometry((view->width() - cardWidth) / 2, top, cardWidth, height);
}

void DoneCard::resizeEvent(QResizeEvent* event)
{
    Card::resizeEvent(event);
    const int x = layoutDirection() == Qt::RightToLeft ? closeInset : width() - closeInset - close_->width();
    close_->move(x, closeInset);
    close_->raise();
}

QString DoneCard::detail() const { return detail_->text(); }

void DoneCard::present(const TidyRun::SortResult& result, const std::vector<Bucket>& buckets)
{
    if (!result.headline.isEmpty())
        title_->setText(result.headline);
    detail_->setText(result.detail);

    std::vector<std::pair<QString, int>> pairs;
    for (const Bucket& bucket : buckets)
        pairs.emplace_back(FolderMapLayout::shortName(bucket, buckets), result.counts.value(bucket.id));
    swarm_->show(SwarmView::groups(pairs));
    // As tall as its clusters need: a few small clusters leave no empty band
    // between them and the words below.
    const int fitting = swarm_->fittingHeight();
    swarm_->setMinimumHeight(std::min(swarmLeast, fitting));
    swarm_->setMaximumHeight(std::clamp(fitting, 0, swarmMost));

    score_->setText(L::n(result.before));
    score_->setAccessibleDescription(L::t(L::n(result.after) + QStringLiteral(" out of 100"), L::n(result.after) + QStringLiteral(" من 100")));
    VKMotion::countUp(score_, result.after, [](double value) { return L::n(qRound(value)); }, 1.1);

    const int perDot = swarm_->perDot();
    const QString legendWord = perDot == 1
        ? L::t(QStringLiteral("Each dot is a file"), QStringLiteral("كل نقطة ملف"))
        : L::t(QStringLiteral("Each dot is ") + L::n(perDot) + QStringLiteral(" files"), QStringLiteral("كل نقطة ") + L::files(perDot));
    scoreNote_->setText(result.before < result.after
            ? L::t(QStringLiteral("Your organising score after this sort, up from ") + QString::number(result.before) + QStringLiteral(". ") + legendWord
                      + QStringLiteral(", moving from where it was into its folder."),
                  QStringLiteral("نتيجة الترتيب بعد هذا الترتيب، ارتفعت من ") + L::n(result.before) + QStringLiteral(". ") + legendWord
                      + QStringLiteral("، تنتقل من مكانها إلى مجلدها."))
            : L::t(QStringLiteral("Your organising score after this sort. ") + legendWord + QStringLiteral(", moving from where it was into its folder."),
                  QStringLiteral("نتيجة الترتيب بعد هذا الترتيب. ") + legendWord + QStringLiteral("، تنتقل من مكانها إلى مجلدها.")));
    fillLegend();

    // A sort that left files behind is not a success: it carries the warning mark.
    const bool partly = !result.trouble.isEmpty();
    const VKColor& mood = partly ? VK::warn() : VK::ok();
    const QString symbol = partly ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill");
    check_->setProperty("shownMark", symbol);
    {
        VK::Drawing drawing(this);
        const auto mark = VKSymbol::image(symbol, 40, QFont::Bold);
        check_->setPixmap(mark ? mark->pixmap(mood, devicePixelRatioF()) : QPixmap());
    }
    show();
    if (!VKMotion::isStill()) {
        VKMotion::enter(this);
        VKMotion::flash(this, mood);
    }
}

// Three entries a row, in the swarm's order and colours, so each name sits
// beside the colour of its cluster.
void DoneCard::fillLegend()
{
    auto* grid = static_cast<QGridLayout*>(legend_->layout());
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(6);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto& groups = swarm_->shownGroups();
    for (size_t i = 0; i < groups.size(); ++i) {
        auto* entry = new QWidget(legend_);
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto* swatch = new QWidget(entry);
        swatch->setFixedSize(10, 10);
        swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(swarm_->colour(int(i)).name()));
        auto* name = new VKText(groups[i].name, VKType::label(), VK::text(), entry);
        name->setObjectName(QStringLiteral("doneLegendName"));
        name->setTextFormat(Qt::PlainText);
        // One line beside its swatch: a long name gives way in its middle.
        name->setElideMode(Qt::ElideMiddle);
        name->setMaximumWidth(120);
        auto* count = new VKText(L::n(groups[i].files), VKType::number(12, QFont::DemiBold), VK::text2(), entry);
        count->setTextFormat(Qt::PlainText);
        row->addWidget(swatch, 0, Qt::AlignVCenter);
        row->addWidget(name, 0, Qt::AlignVCenter);
        row->addWidget(count, 0, Qt::AlignVCenter);
        row->addStretch(1);
        entry->setToolTip(groups[i].name + QStringLiteral(": ") + L::files(groups[i].files));
        grid->addWidget(entry, int(i) / legendColumns, int(i) % legendColumns);
    }
}

void DoneCard::dismiss()
{
    if (isHidden())
        return;
    const QPointer<DoneCard> self(this);
    VKMotion::fade(this, 0, VKMotion::isStill() ? 0 : 0.25, [self] {
        if (!self)
            return;
        self->hide();
        VKMotion::fade(self, 1, 0);
        Q_EMIT self->closed();
    });
}
