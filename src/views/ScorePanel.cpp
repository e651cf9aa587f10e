/*
 * Fills a panel with a score, a sentence and a scrolling column of finding cards. show() is the
 * way in: it sets the ring and the texts, throws the old cards away and builds new ones through
 * card(), keeping each finding's action at the same index as its card. A click travels back by
 * that index through pressed() to onAction. Delayed entrances carry the run number they were
 * started under, so those left over from an earlier show() do nothing.
 */
#include "views/ScorePanel.h"

#include "core/Clock.h"
#include "core/L.h"
#include "design/VKScrollFade.h"
#include "design/VK.h"
#include "design/VKButton.h"
#include "design/VKCard.h"
#include "design/VKMotion.h"
#include "design/VKScoreRing.h"
#include "design/VKLabel.h"
#include "design/VKType.h"

#include <QGraphicsOpacityEffect>
#include <QResizeEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A plain-text label whose colour follows the appearance.
QLabel* scoreLabel(const QString& text, const QFont& font, const VKColor& color, bool wraps = false)
{
    auto* label = new VKText(text, font, color);
    // Folder names and findings end up in these labels; as plain text, characters such as < are
    // shown and not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wraps);
    return label;
}

// The bounds belong to the stronger colour: 10 is danger, 5 to 9 warn, and 4 or less stays quiet.
const VKColor& costColor(int cost)
{
    if (cost >= 10)
        return VK::danger();
    if (cost >= 5)
        return VK::warn();
    return VK::text3();
}

} // namespace

ScorePanel::ScorePanel(QWidget* parent)
    : QWidget(parent)
    , ring_(new VKScoreRing)
{
    ring_->setFixedSize(84, 84);
    heading_ = scoreLabel(QString(), VKType::display(QString(), 24), VK::text());
    words_ = scoreLabel(QString(), VKType::body(), VK::text2(), true);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(heading_);
    column->addWidget(words_);
    auto* header = new QHBoxLayout;
    header->setSpacing(16);
    header->addWidget(ring_, 0, Qt::AlignVCenter);
    header->addLayout(column);
    header->addStretch(1);

    auto* document = new QWidget;
    list_ = new QVBoxLayout(document);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(8);
    // The stretch stays last and pushes the cards to the top. It is an item without a widget, so
    // cards() passes over it and show() inserts in front of it.
    list_->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(document);
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget() turns background filling on for the document, so this has to come after it for
    // the panel behind to show through.
    document->setAutoFillBackground(false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);
    outer->addLayout(header);
    outer->addWidget(scroll, 1);
    // A finding cut by the foot of the side pane fades into it: more below.
    VKScrollFade::install(scroll, VK::panel());
}

QString ScorePanel::heading() const { return heading_->text(); }
QString ScorePanel::words() const { return words_->text(); }

QList<QWidget*> ScorePanel::cards() const
{
    QList<QWidget*> shown;
    for (int i = 0; i < list_->count(); ++i)
        if (QWidget* widget = list_->itemAt(i)->widget())
            shown << widget;
    return shown;
}

QLabel* ScorePanel::titleOf(QWidget* card) { return card->findChild<QLabel*>(QStringLiteral("title")); }
QLabel* ScorePanel::costOf(QWidget* card) { return card->findChild<QLabel*>(QStringLiteral("cost")); }
// Finds the button by type alone, which works while a card holds a single VKButton.
VKButton* ScorePanel::buttonOf(QWidget* card) { return card->findChild<VKButton*>(); }

void ScorePanel::show(int score, const std::vector<TidyScore::Finding>& findings, const QString& folderName)
{
    // Raised before anything is rebuilt, so entrances still waiting from the last call see a
    // different number and return.
    ++shownRun_;
    ring_->setScore(score);
    const QString band = TidyScore::words(score);
    // The font is chosen from the text it will draw, so it is set again with every band.
    heading_->setFont(VKType::display(band, int(VKType::Display::card)));
    heading_->setText(band);
    const QString folder = L::name(folderName);
    if (findings.empty())
        words_->setText(folder + QStringLiteral(" is tidy. Nothing to improve."));
    else
        words_->setText(L::t(QStringLiteral("Here's what would make ") + folder + QStringLiteral(" tidier, biggest first."),
            QStringLiteral("هذا ما سيجعل ") + folder + QStringLiteral(" أكثر ترتيبًا، الأكبر أولًا.")));

    // cards() returns a list of its own, so the layout can shrink during the loop. Deletion waits
    // for the event loop, which keeps a card alive while its button is still handling a click.
    for (QWidget* old : cards()) {
        list_->removeWidget(old);
        old->deleteLater();
    }
    actions_.clear();
    const int shown = std::min<int>(maxFindings, int(findings.size()));
    for (int i = 0; i < shown; ++i) {
        QWidget* made = card(findings[size_t(i)], i);
        list_->insertWidget(i, made);
        // Card i and action i must stay paired, since the button only remembers its index.
        actions_.push_back(findings[size_t(i)].action);
        if (VKMotion::isStill())
            continue;
        // Keeps the card invisible but in its place in the layout until its turn comes: card 0
        // after 0 ms, card 3 after 150 ms.
        auto* fade = new QGraphicsOpacityEffect(made);
        fade->setOpacity(0);
        made->setGraphicsEffect(fade);
        const int run = shownRun_;
        QPointer<QWidget> guarded(made);
        Clock::shared().after(qint64(i) * 50, this, [this, guarded, run] {
            if (!guarded || run != shownRun_)
                return;
            guarded->setGraphicsEffect(nullptr);
            VKMotion::fade(guarded, 1.0);
            VKMotion::enter(guarded, 0);
        });
    }
}

QWidget* ScorePanel::card(const TidyScore::Finding& finding, int index)
{
    auto* card = new VKCard(VKRadius::small);
    auto* title = scoreLabel(finding.title, VKType::bodyStrong(), VK::text());
    title->setObjectName(QStringLiteral("title"));
    auto* detail = scoreLabel(finding.detail, VKType::small(), VK::text2(), true);
    // A cost below 1 leaves the label empty, but it still exists for costOf() to find. A cost of 7
    // reads as minus 7 in the warn colour.
    auto* cost = scoreLabel(finding.cost >= 1 ? QStringLiteral("\u2212") + L::n(finding.cost) : QString(),
        VKType::number(12, QFont::DemiBold), costColor(finding.cost));
    cost->setObjectName(QStringLiteral("cost"));
    auto* button = new VKButton(finding.button, VKButton::Kind::secondary, VKButton::Size::small);
    button->setToolTip(finding.button);
    button->setAccessibleName(finding.button);
    connect(button, &QAbstractButton::clicked, this, [this, index] { pressed(index); });

    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addStretch(1);
    top->addWidget(cost);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    column->addLayout(top);
    column->addWidget(detail);
    column->addWidget(button, 0, Qt::AlignLeading);
    return card;
}

// The 16 repeats the header's spacing. With the ring at 84, a panel 300 wide leaves 200 for the
// sentence; one 400 wide would leave 300, which is cut to 230.
void ScorePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The sentence takes the room beside the ring, up to 230 points: left to
    // its own measure, a wrapping label squeezes into a narrow column of
    // short lines.
    words_->setFixedWidth(std::max(0, std::min(230, width() - ring_->width() - 16)));
}

void ScorePanel::pressed(int index)
{
    // Calling an empty std::function throws, so a panel without a handler ignores the click.
    if (index < 0 || index >= int(actions_.size()) || !onAction)
        return;
    onAction(actions_[size_t(index)]);
}
