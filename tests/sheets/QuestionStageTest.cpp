/*
 * Checks the little animated scenes shown with a question, mostly by moving a hand-driven clock
 * and looking at the pieces of the current frame. A play call starts a scene and replaces the one
 * before; stage.frame() then gives positions, scales and opacities for the clock's present time,
 * with no real waiting. Some tests grab the drawn picture instead, where colours matter. Times add
 * up over a test, so changing one advance shifts every later check in it.
 */
#include "QuestionFixtures.h"
#include "SheetShots.h"

#include "design/VKType.h"
#include "reading/Thumbnails.h"
#include "sheets/ChoicePill.h"
#include "sheets/QuestionStage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

using namespace QuestionFixtures;
using Piece = QuestionStage::Piece;
using Kind = Piece::Kind;

namespace {

class QuestionStageTest : public QuestionsTest {
protected:
    // The fixed size puts the middle at (290, 56), and the positions expected in the tests are
    // worked out from it. The events are processed so that showing and resizing have taken effect
    // before a scene starts.
    void show(QuestionStage& stage)
    {
        stage.resize(580, 112);
        stage.show();
        QApplication::processEvents();
    }
};

// Pieces that have faded out may still be in the frame, so an empty result means that none can be
// seen. The order of the frame is kept, which lets the tests pick a piece by index.
std::vector<Piece> only(const std::vector<Piece>& frame, Kind kind)
{
    std::vector<Piece> found;
    for (const Piece& piece : frame)
        if (piece.kind == kind && piece.opacity > 0.01)
            found.push_back(piece);
    return found;
}

std::vector<DariVado> files(int count)
{
    std::vector<DariVado> found;
    for (int i = 0; i < count; ++i)
        found.push_back(file(QStringLiteral("page %1.pdf").arg(i)));
    return found;
}

} // namespace

// With reduced motion every scene rests in its final state and nothing replays.
TEST_F(QuestionStageTest, StillScenesRestAndNeverReplay)
{
    // Declared before the stage and so destroyed after it: the clock outlives the stage that is
    // driven by it.
    SheetShots::Motion motion(defaults, true);
    QuestionStage stage;
    show(stage);

    stage.playMerge({"Docs", "Documents", "documents old"}, "Documents");
    std::vector<Piece> frame = stage.frame();
    EXPECT_TRUE(only(frame, Kind::bubble).empty()) << "the names rest unseen in the folder";
    ASSERT_EQ(only(frame, Kind::label).size(), 1u);
    EXPECT_EQ(only(frame, Kind::label)[0].text, "Documents");
    EXPECT_FALSE(stage.isLooping());

    stage.playJoin(files(6), "Acme");
    frame = stage.frame();
    const auto cards = only(frame, Kind::card);
    ASSERT_EQ(cards.size(), 4u) << "a join shows at most four cards";
    // Cards start at 0.26 of the width, 150.8 points from the left. The first sits 16 above the
    // middle, at y 40, and the second 22 further right, on the middle line.
    EXPECT_EQ(cards[0].at, QPointF(0.26 * 580, 56 - 16));
    EXPECT_EQ(cards[1].at, QPointF(0.26 * 580 + 22, 56));

    stage.playSplit("Acme", {"Invoices", "Contracts", "Photos", "Design", "Notes"});
    frame = stage.frame();
    EXPECT_TRUE(only(frame, Kind::connector).empty());
    const auto parts = only(frame, Kind::bubble);
    ASSERT_EQ(parts.size(), 5u);
    // The parts are laid out around a point 12 above the middle, (290, 44).
    const QPointF centre(290, 56 - 12);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(parts[size_t(i)].at.x() < centre.x(), i % 2 == 0) << "parts alternate left and right: " << i;
    // That is (165, 18), the top part on the left.
    EXPECT_EQ(parts[0].at, QPointF(centre.x() - 125, centre.y() - 26));
    // Part 4 is the third on the left, after 0 and 2. It lies 80 lower, at y 98, and 68 further
    // out, at x 97.
    EXPECT_EQ(parts[4].at.y() - parts[0].at.y(), 80);
    EXPECT_EQ(parts[4].at.x(), centre.x() - 125 - 68);

    stage.playNames("IMG_2044.JPG", "Beach in Spain.jpg");
    frame = stage.frame();
    ASSERT_EQ(frame.size(), 3u);
    // The old name stays visible but faint beside the arrow, and the new one has full strength.
    EXPECT_DOUBLE_EQ(frame[0].opacity, 0.4);
    EXPECT_EQ(frame[1].kind, Kind::arrow);
    EXPECT_DOUBLE_EQ(frame[2].opacity, 1);

    motion.clock.advance(10000);
    EXPECT_EQ(motion.clock.pending(), 0) << "no frames are drawn for a still scene";
}

TEST_F(QuestionStageTest, MergeNamesFlyIntoTheFolderAndReplayUnderItsNewName)
{
    SheetShots::Motion motion(defaults, false);
    QuestionStage stage;
    show(stage);
    stage.playMerge({"Docs"}, "Documents");
    ASSERT_TRUE(stage.isLooping());

    // A single name starts at mid-x, 24 points above the middle; the folder is not there yet.
    motion.clock.advance(300);
    auto bubbles = only(stage.frame(), Kind::bubble);
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_EQ(bubbles[0].at, QPointF(290, 56 - 24));
    EXPECT_TRUE(only(stage.frame(), Kind::folder).empty());

    // Half-way through its flight it is on the arc, smaller; gone once landed.
    motion.clock.advance(480);
    // The clock stands at 780 ms here, 300 + 480.
    bubbles = only(stage.frame(), Kind::bubble);
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_LT(bubbles[0].scale, 1);
    EXPECT_LT(bubbles[0].at.y(), 56 - 24) << "the arc rises above both ends";
    motion.clock.advance(500);
    EXPECT_TRUE(only(stage.frame(), Kind::bubble).empty());
    EXPECT_EQ(only(stage.frame(), Kind::folder).size(), 1u);

    // The label changes at once, without the clock moving; the bounce checked below needs time to
    // show.
    stage.rename("Papers");
    EXPECT_EQ(only(stage.frame(), Kind::label)[0].text, "Papers");
    motion.clock.advance(100);
    EXPECT_GT(only(stage.frame(), Kind::label)[0].scale, 1) << "the renamed folder bounces";

    // The next cycle, 4 s after the first, flies the name again into the renamed folder.
    motion.clock.advance(4000 - 1380 + 300);
    // The advances so far were 300 + 480 + 500 + 100 = 1380 ms, so the clock now stands at 4300.
    // That is 300 ms into the second cycle, the same point at which the first one was checked.
    EXPECT_EQ(only(stage.frame(), Kind::bubble).size(), 1u);
    motion.clock.advance(1500);
    EXPECT_EQ(only(stage.frame(), Kind::label)[0].text, "Papers");
}

TEST_F(QuestionStageTest, JoinCardsFlyAndComeBackEachRound)
{
    SheetShots::Motion motion(defaults, false);
    QuestionStage stage;
    show(stage);
    stage.playJoin(files(2), "Acme");
    const QPointF start = only(stage.frame(), Kind::card)[0].at;
    motion.clock.advance(400); // card 0 is on its way
    auto cards = only(stage.frame(), Kind::card);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_NE(cards[0].at, start);
    EXPECT_EQ(cards[1].at, QPointF(0.26 * 580 + 22, 56)) << "the second card waits its turn";
    motion.clock.advance(800); // card 0 landed, unseen until it fades back; card 1 flies
    cards = only(stage.frame(), Kind::card);
    ASSERT_EQ(cards.size(), 1u);
    // The filter drops the landed card, so position 0 of the result is no longer card 0. The
    // piece's own index tells which one is left.
    EXPECT_EQ(cards[0].index, 1);
    // At 2200 ms the first card has faded in again at its starting place, ready for another round.
    motion.clock.advance(1000);
    EXPECT_EQ(only(stage.frame(), Kind::card).size(), 2u);
    EXPECT_EQ(only(stage.frame(), Kind::card)[0].at, start);
}

TEST_F(QuestionStageTest, SplitPartsDimAndANewSceneStopsTheOldOne)
{
    SheetShots::Motion motion(defaults, false);
    QuestionStage stage;
    show(stage);
    stage.playMerge({"Docs", "Documents"}, "Documents");
    stage.playSplit("Acme", {"Invoices", "Contracts"});
    EXPECT_FALSE(stage.isLooping()) << "a split plays once";
    motion.clock.advance(2000);
    EXPECT_EQ(only(stage.frame(), Kind::connector).size(), 2u);

    stage.dimPart("Invoices", false);
    // A name that no part has is ignored: the second part is still at full opacity below.
    stage.dimPart("Nothing such", false);
    motion.clock.advance(300);
    const auto parts = only(stage.frame(), Kind::bubble);
    ASSERT_EQ(parts.size(), 2u);
    // A dimmed part stays in the scene, small and faint, and its connector fades with it. The
    // values come out of an animation, hence the tolerance.
    EXPECT_NEAR(parts[0].opacity, 0.15, 1e-6);
    EXPECT_NEAR(parts[0].scale, 0.85, 1e-6);
    EXPECT_NEAR(only(stage.frame(), Kind::connector)[0].opacity, 0.15, 1e-6);
    EXPECT_DOUBLE_EQ(parts[1].opacity, 1);
    EXPECT_FALSE(stage.isPartOn("Invoices"));
    stage.dimPart("Invoices", true);
    motion.clock.advance(300);
    EXPECT_DOUBLE_EQ(only(stage.frame(), Kind::bubble)[0].opacity, 1);

    // Neither the merge's replays nor the split's frames go on once it has settled.
    motion.clock.advance(10000);
    EXPECT_EQ(stage.scene(), QuestionStage::Scene::split);
    EXPECT_EQ(motion.clock.pending(), 0);
}

// A part on its way out of the folder covers the folder: the folder's ink
// never shows through the part's bubble around its words.
TEST_F(QuestionStageTest, PartsLeavingTheFolderCoverIt)
{
    SheetShots::Motion motion(defaults, false);
    // Both looks are drawn, because the colours of the folder and the bubbles depend on the look.
    for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
        VK::apply(look);
        QuestionStage stage;
        show(stage);
        stage.playSplit("Acme", {"Invoices", "Contracts", "Photos"});
        // At this moment some parts still overlap the folder, which is the situation under test.
        // The count at the end of the loop fails if a change of timing makes it go away.
        motion.clock.advance(700);
        const auto frame = stage.frame();
        const auto folders = only(frame, Kind::folder);
        ASSERT_EQ(folders.size(), 1u);
        // The folder is taken as a square of 46 points around its position.
        const QRectF folderBox(folders[0].at - QPointF(23, 23), QSizeF(46, 46));
        const QImage shot = stage.grab().toImage();
        const QColor accent = VK::accent().resolved();
        // Compares the sum of the three channel differences, so slight blending still counts as
        // accent: 19 off in each channel gives 57 and matches, 20 off gives 60 and does not.
        const auto isAccent = [&](QColor c) {
            return std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) + std::abs(c.blue() - accent.blue()) < 60;
        };
        int covering = 0;
        for (const Piece& part : only(frame, Kind::bubble)) {
            const qreal s = part.scale;
            // A piece's position is its centre and its size is unscaled, so half of the scaled
            // size is taken off to reach the corner.
            const QRectF box(part.at - QPointF(part.size.width() * s / 2, part.size.height() * s / 2), part.size * s);
            // The bubble's padding, 13 at the sides and 7 above and below, shrinks with it. Pixels
            // inside the words are skipped, since the text has ink of its own.
            const QRectF words = box.adjusted(13 * s, 7 * s, -13 * s, -7 * s);
            // Two points are taken off each side to stay clear of the bubble's softened edge.
            const QRectF shared = box.adjusted(2, 2, -2, -2).intersected(folderBox);
            if (shared.isEmpty())
                continue;
            ++covering;
            // Rounding the start up keeps the scan to pixels that begin inside the shared area;
            // the test on the words then uses the middle of a pixel, hence the 0.5.
            for (int y = int(std::ceil(shared.top())); y < int(shared.bottom()); ++y)
                for (int x = int(std::ceil(shared.left())); x < int(shared.right()); ++x) {
                    if (!words.contains(QPointF(x + 0.5, y + 0.5))) {
                        EXPECT_FALSE(isAccent(shot.pixelColor(x, y))) << part.text.toStdString() << " at " << x << "," << y;
                    }
                }
        }
        EXPECT_GE(covering, 1) << "a part is still leaving the folder";
    }
    // The look holds for the whole process and would otherwise carry over into later tests.
    VK::apply(VK::Look::system);
}

TEST_F(QuestionStageTest, LongBubblesWrapAtThreeHundredPoints)
{
    const QSizeF shortOne = QuestionStage::bubbleSize("Docs", 13);
    EXPECT_EQ(shortOne.height(), 29);
    EXPECT_LT(shortOne.width(), 326);
    // The text may be 300 points wide and the padding adds 13 on each side, which gives 326.
    const QSizeF longOne = QuestionStage::bubbleSize(
        "Quarterly planning notes for the northern warehouse refit and the second office move", 13);
    EXPECT_EQ(longOne.width(), 326);
    EXPECT_GE(longOne.height(), 29 + 17) << "a second line of 17 points";
    // Beyond the single-line height of 29, the bubble grows by whole lines of 17: 46, 63 and so
    // on.
    EXPECT_EQ(std::fmod(longOne.height() - 29, 17.0), 0);
}

TEST_F(QuestionStageTest, ArabicSceneFlowsFromTheRight)
{
    SheetShots::Motion motion(defaults, true);
    QuestionStage stage;
    // With the direction turned round, the cards begin to the right of the folder instead of the
    // left.
    stage.setLayoutDirection(Qt::RightToLeft);
    show(stage);
    stage.playJoin(files(1), "Acme");
    const auto frame = stage.frame();
    EXPECT_GT(only(frame, Kind::card)[0].at.x(), only(frame, Kind::folder)[0].at.x());
}

// Pictures come from the thumbnail cache; one that arrives after the scene
// was replaced has no card left to land on.
TEST_F(QuestionStageTest, CardsTakeTheirPicturesOnlyWhileTheirSceneLasts)
{
    SheetShots::Motion motion(defaults, true);
    QTemporaryDir dir;
    // One flat colour survives scaling, so a single pixel in the middle of the card is enough to
    // recognise the photo.
    QImage red(120, 90, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString photo = dir.filePath("beach.png");
    ASSERT_TRUE(red.save(photo));
    DariVado item(photo, DariVado::Kind::photo, 100, std::nullopt, std::nullopt);

    // Declared outside the block so that the stage and the thumbnails are gone before the pool is
    // waited for and destroyed.
    QThreadPool pool;
    {
        Thumbnails thumbnails(pool);
        QuestionStage stage;
        stage.setThumbnails(&thumbnails);
        show(stage);
        stage.playJoin({item}, "Spain");
        // The first scene's pictures are still on their way when it is replaced.
        stage.playNames("a.png", "b.png");
        // Gives a picture that has already arrived the chance to be delivered. It must not bring
        // the join back.
        QApplication::processEvents();
        EXPECT_EQ(stage.scene(), QuestionStage::Scene::names);

        stage.playJoin({item}, "Spain");
        QElapsedTimer waited;
        waited.start();
        QImage shown;
        // The picture does not follow the hand-driven clock, so this loop waits in real time, for
        // at most ten seconds, and handles events to let it arrive.
        while (waited.elapsed() < 10000) {
            QApplication::processEvents();
            shown = stage.grab().toImage();
            const QPoint card = only(stage.frame(), Kind::card)[0].at.toPoint();
            // The grabbed image is measured in device pixels and the card's position in points, so
            // the position is scaled before the pixel is read.
            if (QColor(shown.pixel(card * shown.devicePixelRatio())) == QColor(Qt::red))
                break;
            QThread::msleep(5);
        }
        // Checked again after the loop, so that running out of time shows as a failed check and
        // not as a silent end.
        const QPoint card = only(stage.frame(), Kind::card)[0].at.toPoint();
        EXPECT_EQ(QColor(shown.pixel(card * shown.devicePixelRatio())), QColor(Qt::red)) << "the card shows its photo";
    }
    pool.waitForDone();
}

// An answer pill with a note draws its title in the pill's ink and the note
// softer beside it, reading from the right in Arabic.
TEST(ChoicePills, TitleAndNoteBothShowInEitherDirection)
{
    // This test does not use the fixture, so it sets the language and the direction itself and
    // puts both back at the end.
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        L::fixLanguageForRun(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        ChoicePill pill(QStringLiteral("Invoices"), L::t(QStringLiteral("was "), QStringLiteral("كان ")) + L::name(QStringLiteral("Halden invoices")),
            true);
        pill.setSelected(true);
        pill.resize(pill.sizeHint());
        const QImage drawn = pill.grab().toImage();
        // Sampled half-way along and two pixels below the top edge, above the text, to get the
        // plain fill as the reference for ink.
        const QColor fill = drawn.pixelColor(drawn.width() / 2, 2);
        // The title's half of the pill and the note's half both carry ink.
        auto inked = [&](int from, int to) {
            // A pixel counts as ink when its lightness is more than 40 away from the fill, lighter
            // or darker, so the count works for either kind of pill colour.
            int count = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = from; x < to; ++x) {
                    const QColor c = drawn.pixelColor(x, y);
                    count += std::abs(c.lightness() - fill.lightness()) > 40 ? 1 : 0;
                }
            return count;
        };
        EXPECT_GT(inked(0, drawn.width() / 2), 20);
        EXPECT_GT(inked(drawn.width() / 2, drawn.width()), 20);
        // Title and note read as one answer: no gap between them wider than the
        // widest gap between words (the pill's text keeps its two spaces).
        int widestGap = 0, gap = 0;
        bool begun = false;
        for (int x = 0; x < drawn.width(); ++x) {
            // A range of one column: the column has ink if a single pixel in it does.
            const bool ink = inked(x, x + 1) > 0;
            // A gap counts once ink follows it, which leaves out the empty margins at both ends.
            // With ink in columns 5 and 10 and none between, the gap is 4.
            if (ink && begun)
                widestGap = std::max(widestGap, gap);
            begun = begun || ink;
            gap = ink ? 0 : gap + 1;
        }
        // Allows for one space in the label font plus three pixels for the room around the
        // letters.
        EXPECT_LE(widestGap, QFontMetrics(VKType::label()).horizontalAdvance(QLatin1Char(' ')) + 3);
        EXPECT_EQ(pill.accessibleName(), QStringLiteral("Invoices  ") + L::t(QStringLiteral("was "), QStringLiteral("كان ")) + L::name(QStringLiteral("Halden invoices")));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    L::fixLanguageForRun(false);
}
