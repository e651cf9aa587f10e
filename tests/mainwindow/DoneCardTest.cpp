/*
 * Checks the card shown after a finished sort: its legend, score, warning mark, buttons and its
 * place over the view. The fixture floats one card over a plain view, and its present helper makes
 * up a result with matching buckets, hands both to the card and lets the events run, so tests read
 * a settled layout. Parts of the card are found by object name. The same card is presented again
 * within a test, which also shows that nothing from an earlier result stays behind.
 */
#include "mainwindow/DoneCard.h"

#include "core/Bucket.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKMotion.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

class DoneCardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Motion is reduced in the test's own settings before the card is placed, so geometry can
        // be read without waiting for an animation.
        Defaults::replaceStandard(&defaults);
        defaults.set(VKMotion::reduceMotionKey, true);
        view.resize(900, 760);
        card.floatOver(&view);
        view.show();
    }
    void TearDown() override { Defaults::replaceStandard(nullptr); }

    // A finished sort into `filled` folders, the first getting the most files.
    void present(int filled, int before = 60, int after = 90, const QString& trouble = {})
    {
        buckets.clear();
        TidyRun::SortResult result;
        for (int i = 0; i < filled; ++i) {
            // The result refers to folders by bucket id, so the bucket must exist before its count
            // can be entered. Folder 0 gets 10 files, folder 1 gets 9 and so on.
            buckets.emplace_back(QStringLiteral("Folder %1").arg(i), std::vector<QUuid>{}, QStringLiteral("folder"), i * 40, QString());
            result.counts.insert(buckets.back().id, 10 - i);
        }
        result.before = before;
        result.after = after;
        result.detail = QStringLiteral("Some files moved.");
        result.trouble = trouble;
        card.present(result, buckets);
        // Layout happens in posted events; without this the tests would read positions from before
        // the new content.
        QApplication::processEvents();
    }
    template <typename T> T* find(const QString& name) { return card.findChild<T*>(name); }

    Defaults defaults;
    QWidget view;
    // Declared after the view and so destroyed before it. In Qt a parent that goes first deletes
    // its children itself, which must not happen to a member.
    DoneCard card;
    std::vector<Bucket> buckets;
};

// The legend gives three folders a row, in the swarm's order.
TEST_F(DoneCardTest, LegendHasThreeEntriesARow)
{
    struct Case {
        int filled;
        int rows;
        int lastRow;
    };
    // The counts go down from 6 to 2 on one card, so entries left over from a fuller legend would
    // be counted too.
    for (const Case c : {Case{6, 2, 3}, Case{4, 2, 1}, Case{2, 1, 2}}) {
        present(c.filled);
        auto* grid = static_cast<QGridLayout*>(find<QWidget>(QStringLiteral("doneLegend"))->layout());
        // Full rows hold three entries, and the last row holds the rest: for four folders (2 - 1)
        // * 3 + 1 = 4.
        EXPECT_EQ(grid->count(), (c.rows - 1) * 3 + c.lastRow) << c.filled;
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        // Asks for the place of the last entry. With four folders it is row 1, column 0, counted
        // from zero.
        grid->getItemPosition(grid->count() - 1, &row, &column, &rowSpan, &columnSpan);
        EXPECT_EQ(row, c.rows - 1) << c.filled;
        EXPECT_EQ(column, c.lastRow - 1) << c.filled;
        EXPECT_EQ(grid->itemAtPosition(0, 0)->widget()->toolTip(), QStringLiteral("Folder 0: 10 files"));
    }
}

// Every legend name keeps one line beside its swatch, short or long.
TEST_F(DoneCardTest, LegendNamesKeepOneLine)
{
    // Filled by hand because the present helper makes only short names, and this test needs one
    // too long for its place.
    buckets.clear();
    TidyRun::SortResult result;
    for (const char* name : {"Grib / 2", "Invoices and receipts of the whole household", "Photos", "Rome"}) {
        buckets.emplace_back(QString::fromUtf8(name), std::vector<QUuid>{}, QStringLiteral("folder"), 0, QString());
        result.counts.insert(buckets.back().id, 5);
    }
    card.present(result, buckets);
    QApplication::processEvents();
    const auto names = find<QWidget>(QStringLiteral("doneLegend"))->findChildren<VKText*>(QStringLiteral("doneLegendName"));
    ASSERT_EQ(names.size(), 4);
    for (const VKText* name : names) {
        // Two lines of text would be about twice the font height, so 2 points of slack still catch
        // a wrapped name.
        EXPECT_LE(name->height(), name->fontMetrics().height() + 2) << name->text().toStdString();
        // The text as shown is measured, not the full one, so a shortened name passes as long as
        // what is left fits its label.
        EXPECT_LE(name->fontMetrics().horizontalAdvance(name->shownText()), name->width()) << name->text().toStdString();
    }
}

TEST_F(DoneCardTest, ShowsTheScoreOutOfAHundredAndSaysHowItWasReached)
{
    present(2, 60, 90);
    EXPECT_TRUE(card.isShown());
    EXPECT_EQ(find<QLabel>(QStringLiteral("doneTitle"))->text(), QStringLiteral("All tidy"));
    auto* score = find<QLabel>(QStringLiteral("doneScore"));
    EXPECT_EQ(score->text(), QStringLiteral("90"));
    EXPECT_EQ(score->accessibleName(), QStringLiteral("Organising score"));
    EXPECT_EQ(score->accessibleDescription(), QStringLiteral("90 out of 100"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("doneOutOf"))->text(), QStringLiteral("/100"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("doneScoreNote"))->text().toStdString(),
        "Your organising score after this sort, up from 60. Each dot is a file, moving from where it was into its folder.");
    EXPECT_EQ(card.detail(), QStringLiteral("Some files moved."));
    // Floating centred over the view, at its own width.
    EXPECT_EQ(card.width(), 580);
    // With the view 900 wide and the card 580, the card runs from 160 to 739, and both centres
    // come out at 449 in whole numbers.
    EXPECT_EQ(card.geometry().center().x(), view.rect().center().x());
}

// A sort that left files behind never wears the success tick, and the same
// card shows the tick again for the next sort that moved everything.
TEST_F(DoneCardTest, APartlySortedFolderCarriesTheWarningMark)
{
    // Looked up before the first present and used for both results, so the mark has to be one
    // lasting label whose picture changes.
    auto* mark = find<QLabel>(QStringLiteral("doneCheck"));
    present(2, 60, 70, QStringLiteral("3 files stayed where they were."));
    // A picture cannot be compared with a symbol name, so the label's property is read; the pixmap
    // check shows that something was really drawn.
    EXPECT_EQ(mark->property("shownMark").toString(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_FALSE(mark->pixmap().isNull());
    present(2);
    EXPECT_EQ(mark->property("shownMark").toString(), QStringLiteral("checkmark.circle.fill"));
}

// Each button only reports; the window decides what undo, show and close do.
TEST_F(DoneCardTest, ButtonsReportWhatWasPressedWithTheirTips)
{
    present(1);
    struct Case {
        const char* name;
        const char* tip;
        // A pointer to the signal lets one loop connect to a different signal for each button.
        void (DoneCard::*signal)();
    };
    for (const Case c : {Case{"doneUndo", "Put every file back where it was", &DoneCard::undoRequested},
             Case{"doneShow", "Show the sorted folder in Finder", &DoneCard::showRequested},
             Case{"doneClose", "Close. Undo stays in the panel and in Activity.", &DoneCard::closeRequested}}) {
        auto* button = find<QAbstractButton>(QString::fromLatin1(c.name));
        ASSERT_NE(button, nullptr) << c.name;
        EXPECT_EQ(button->toolTip().toStdString(), c.tip);
        EXPECT_FALSE(button->accessibleName().isEmpty());
        int heard = 0;
        const auto connection = QObject::connect(&card, c.signal, [&] { ++heard; });
        button->click();
        // The handler holds a reference to heard, which ends with this round of the loop, so the
        // connection must not outlive it.
        QObject::disconnect(connection);
        EXPECT_EQ(heard, 1) << c.name;
    }
}

TEST_F(DoneCardTest, CloseSitsInTheTrailingCornerInEitherDirection)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        card.setLayoutDirection(direction);
        present(1);
        // Qt sends a resize event only when the size differs, so one point more in height makes
        // the card place its parts again after the change of direction.
        card.resize(card.width(), card.height() + 1);
        QApplication::processEvents();
        const QRect close = find<QAbstractButton>(QStringLiteral("doneClose"))->geometry();
        EXPECT_EQ(close.top(), 14);
        // QRect::right() is the last column inside the rectangle, hence the extra 1. On a card 580
        // wide, a right edge at 565 leaves 580 - 565 - 1 = 14.
        if (direction == Qt::LeftToRight)
            EXPECT_EQ(card.width() - close.right() - 1, 14);
        else
            EXPECT_EQ(close.left(), 14);
        // The score and its "/100" share that corner: they must stay clear of the button.
        for (const QString& name : {QStringLiteral("doneScore"), QStringLiteral("doneOutOf")}) {
            const QRect score = find<QLabel>(name)->geometry();
            // The button is widened by 4 points on either side, so the score has to keep that
            // distance and not merely avoid touching it.
            EXPECT_FALSE(score.intersects(close.adjusted(-4, 0, 4, 0))) << name.toStdString() << " " << int(direction);
        }
    }
}

TEST_F(DoneCardTest, DismissHidesOnceAndLeavesAHiddenCardAlone)
{
    int closed = 0;
    QObject::connect(&card, &DoneCard::closed, [&] { ++closed; });
    // Nothing has been presented yet, so this must not report a closing. Only the dismiss after
    // present may count.
    card.dismiss();
    QApplication::processEvents();
    EXPECT_EQ(closed, 0);
    present(1);
    card.dismiss();
    QApplication::processEvents();
    EXPECT_FALSE(card.isShown());
    EXPECT_EQ(closed, 1);
}

} // namespace

// The view may change size while the card is hidden; it is centred for the
// size it shows at, over the view above its foot (the last 128 points, where
// the caption and notices appear, 16 points left free at the top), and
// follows each resize while shown.
TEST_F(DoneCardTest, CentresForTheViewItShowsOverAndFollowsItsResizes)
{
    // The middle between 16 points from the top and 128 from the foot: a view 820 high gives (16 +
    // 692) / 2 = 354, one of 700 gives 294. The height is read at each call, so it follows the
    // resizes below.
    const auto band = [this] { return (16 + view.height() - 128) / 2.0; };
    present(2);
    card.dismiss();
    QApplication::processEvents();
    // Resized while the card is hidden. A place remembered from the first showing would now be off
    // centre.
    view.resize(1200, 820);
    present(2);
    EXPECT_EQ(card.geometry().center().x(), view.rect().center().x());
    EXPECT_NEAR(card.geometry().center().y(), band(), 1);
    EXPECT_LE(card.geometry().bottom(), view.height() - 128);
    // This time the card is visible and present is not called again, so it has to move by itself.
    view.resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(card.geometry().center().x(), view.rect().center().x());
    EXPECT_NEAR(card.geometry().center().y(), band(), 1);
}
