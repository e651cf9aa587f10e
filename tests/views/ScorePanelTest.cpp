/*
 * Feeds the score panel made-up findings and checks what a reader would see and press: the cards,
 * their costs and buttons, the heading and the sentence beside the ring. Each test hands a score,
 * findings and a folder name to show(), then reads the widgets back. The action tests set onAction
 * and click a card's button to learn which finding it carries. Language and layout direction
 * belong to the whole process, so the tests that change them set them back at the end.
 */
#include "MapFixture.h"

#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKScoreRing.h"
#include "views/ScorePanel.h"

#include <QApplication>
#include <QLabel>

namespace {

// Only index 2 carries a review action, with a fresh random id, so it differs from the other
// actions in its list and from those of another call.
std::vector<TidyScore::Finding> findings(int count)
{
    std::vector<TidyScore::Finding> made;
    // Not in falling order on purpose of the check: 3 and 2 come after 0, so a panel that sorted
    // for itself or skipped the zero would show a different six cards.
    const int costs[] = {12, 9, 5, 4, 1, 0, 3, 2};
    for (int i = 0; i < count; ++i) {
        TidyScore::Finding finding;
        finding.title = QStringLiteral("Finding %1").arg(i + 1);
        finding.detail = QStringLiteral("Detail %1").arg(i + 1);
        finding.cost = costs[i % 8];
        finding.action = i == 2 ? TidyScore::Action::review({QUuid::createUuid()}) : TidyScore::Action {TidyScore::Action::Kind::sort, {}};
        finding.button = QStringLiteral("Fix %1").arg(i + 1);
        made.push_back(finding);
    }
    return made;
}

} // namespace

TEST(ScorePanel, ShowsTheFirstSixFindingsWithTheirCostsAndButtons)
{
    MapClock time(true);
    ScorePanel panel;
    panel.resize(420, 640);
    const auto given = findings(8);
    panel.show(64, given, QStringLiteral("Downloads"));
    EXPECT_EQ(panel.ring()->score(), 64);
    EXPECT_EQ(panel.heading(), QStringLiteral("Getting messy"));
    EXPECT_EQ(TestSupport::seen(panel.words()), QStringLiteral("Here's what would make Downloads tidier, biggest first."));

    const auto cards = panel.cards();
    ASSERT_EQ(cards.size(), 6);
    // The colour follows the cost: 12 is danger, 9 and 5 are warn, 4 and below are text3. A cost
    // of 0 leaves the label empty. The sign is U+2212, not a hyphen.
    struct Cost {
        QString text;
        VKColor color;
    } costs[] = {{QStringLiteral("\u221212"), VK::danger()}, {QStringLiteral("\u22129"), VK::warn()}, {QStringLiteral("\u22125"), VK::warn()},
        {QStringLiteral("\u22124"), VK::text3()}, {QStringLiteral("\u22121"), VK::text3()}, {QString(), VK::text3()}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ScorePanel::titleOf(cards[i])->text(), given[size_t(i)].title);
        EXPECT_EQ(ScorePanel::costOf(cards[i])->text(), costs[i].text) << i;
        // The cast is unchecked, so it holds only while costOf returns a VKText.
        EXPECT_EQ(static_cast<VKText*>(ScorePanel::costOf(cards[i]))->color().light, costs[i].color.light) << i;
        VKButton* button = ScorePanel::buttonOf(cards[i]);
        EXPECT_EQ(button->toolTip(), given[size_t(i)].button);
        EXPECT_FALSE(button->accessibleName().isEmpty());
        EXPECT_EQ(cards[i]->graphicsEffect(), nullptr); // reduced motion: at once
    }

    // With no owner a press does nothing; with one it hears that card's action.
    ScorePanel::buttonOf(cards[2])->click();
    std::vector<TidyScore::Action> heard;
    panel.onAction = [&](const TidyScore::Action& action) { heard.push_back(action); };
    ScorePanel::buttonOf(cards[2])->click();
    // Exactly one: the press made before onAction was set must not be kept and delivered late.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], given[2].action);
}

TEST(ScorePanel, ASecondShowReplacesTheCardsAndTheirActions)
{
    MapClock time;
    ScorePanel panel;
    panel.show(40, findings(4), QStringLiteral("Desktop"));
    auto fresh = findings(2);
    // Card 1 of the first show carried a sort action, so hearing duplicates proves the button
    // belongs to the second show.
    fresh[1].action = TidyScore::Action {TidyScore::Action::Kind::duplicates, {}};
    panel.show(41, fresh, QStringLiteral("Desktop"));
    time.clock.advance(1000);
    // Deferred deletions wait for an event loop, and none runs here, so they are delivered by hand
    // once the clock has passed the animations.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto cards = panel.cards();
    ASSERT_EQ(cards.size(), 2);
    std::optional<TidyScore::Action> heard;
    panel.onAction = [&](const TidyScore::Action& action) { heard = action; };
    ScorePanel::buttonOf(cards[1])->click();
    EXPECT_EQ(heard, fresh[1].action);
}

TEST(ScorePanel, ATidyFolderSaysSoInEnglishInEitherLanguage)
{
    MapClock time(true);
    for (const bool arabic : {false, true}) {
        L::fixLanguageForRun(arabic);
        ScorePanel panel;
        panel.show(92, {}, QStringLiteral("Desktop"));
        EXPECT_TRUE(panel.cards().isEmpty());
        EXPECT_EQ(TestSupport::seen(panel.words()), QStringLiteral("Desktop is tidy. Nothing to improve."));
        EXPECT_EQ(panel.heading(), TidyScore::words(92));
    }
    L::fixLanguageForRun(false);
}

// The sentence about the folder takes the room beside the ring, up to 230
// points, in either language: never a narrow column of short lines.
TEST(ScorePanel, TheSentenceTakesTheRoomBesideTheRing)
{
    for (const bool arabic : {false, true}) {
        L::fixLanguageForRun(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // Both sides of the 230 cap: 300 leaves 300 - 84 - 16 = 200, while 452 and 700 would leave
        // more and stop at 230.
        for (const int width : {300, 452, 700}) {
            ScorePanel panel;
            panel.resize(width, 500);
            panel.show(67, findings(3), QStringLiteral("Downloads"));
            // The qualified name picks the plain widget show, not the panel's own show that takes
            // a score.
            panel.QWidget::show();
            QCoreApplication::processEvents();
            QLabel* words = nullptr;
            for (QLabel* label : panel.findChildren<QLabel*>())
                if (label->text() == panel.words())
                    words = label;
            ASSERT_TRUE(words);
            EXPECT_EQ(words->width(), std::min(230, width - 84 - 16)) << width << (arabic ? " ar" : " en");
            // Beside the ring, on its reading side, within the panel.
            const QRect ring = panel.ring()->geometry();
            const QRect text(words->mapTo(&panel, QPoint(0, 0)), words->size());
            // QRect::right() is the last column inside the rectangle, so the strict comparison
            // lets the two touch but not share a column.
            EXPECT_TRUE(arabic ? text.right() < ring.left() : text.left() > ring.right()) << width;
            EXPECT_TRUE(panel.rect().contains(text)) << width;
        }
    }
    L::fixLanguageForRun(false);
    QApplication::setLayoutDirection(Qt::LeftToRight);
}
