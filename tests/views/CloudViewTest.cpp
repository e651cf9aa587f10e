/*
 * Shows a CloudView six files sorted into five folders and checks what it reports about its
 * counts, folder boxes and ball of file cells. A test edits the fixture's plan, hands it over
 * again through showAll or refresh, and reads the result back by file or folder id. Later tests
 * also click on cells, and hide, regrow and reveal them as a sort and its undo do.
 */
#include "views/BucketBox.h"
#include "views/CloudView.h"

#include "MapFixture.h"
#include "ViewsFixture.h"

#include "core/L.h"

#include <cmath>

namespace {

// The first five files each sit alone in a folder, f.zip is in none, and the last folder is off.
// The numbers expected in the tests rest on this.
struct BoxViewTest : ::testing::Test {
    MapClock time {true};
    CloudView view;
    std::vector<DariVado> files;
    VizeVuzi plan;

    BoxViewTest()
    {
        // The seed is shared by all views and one test changes it, so it is set again for each
        // test, before the first show.
        CloudView::setOrderSeed(7);
        files.push_back(fileNamed(QStringLiteral("a.jpeg"), DariVado::Kind::photo));
        files.push_back(fileNamed(QStringLiteral("b.png"), DariVado::Kind::image));
        files.push_back(fileNamed(QStringLiteral("c.png"), DariVado::Kind::screenshot));
        files.push_back(fileNamed(QStringLiteral("d.pdf"), DariVado::Kind::pdf));
        files.push_back(fileNamed(QStringLiteral("e.xlsx"), DariVado::Kind::spreadsheet));
        files.push_back(fileNamed(QStringLiteral("f.zip"), DariVado::Kind::archive));
        for (int i = 0; i < 5; ++i)
            plan.buckets.push_back(folderOf(QStringLiteral("Folder %1").arg(i), {files[size_t(i)]}));
        plan.buckets[4].isEnabled = false;
        view.resize(1100, 700);
        view.QWidget::show();
    }
    // Files in away have left the ball; those in filled keep their place in a folder's box. Edits
    // to the plan must come before the call.
    void showAll(const QSet<QUuid>& away = {}, const QSet<QUuid>& filled = {})
    {
        view.show(QStringLiteral("Downloads"), files, plan, away, filled);
    }
};

} // namespace

TEST_F(BoxViewTest, HeadingAndTheSixCountsInBothLanguages)
{
    showAll();
    EXPECT_EQ(view.headingText(), QStringLiteral("Sorting your Downloads folder"));
    // Photos are a.jpeg and b.png, documents the PDF and the spreadsheet. The screenshot has its
    // own count, f.zip counts only as a file, and the folder that is off is left out.
    const QList<std::pair<QString, QString>> expected {{QStringLiteral("FILES"), QStringLiteral("6")},
        {QStringLiteral("PHOTOS"), QStringLiteral("2")}, {QStringLiteral("SCREENSHOTS"), QStringLiteral("1")},
        {QStringLiteral("DOCUMENTS"), QStringLiteral("2")}, {QStringLiteral("FOLDERS"), QStringLiteral("4")},
        {QStringLiteral("DUPLICATES"), QStringLiteral("0")}};
    EXPECT_EQ(view.stats(), expected);

    // The language is put back before the checks, so they also prove that the view keeps the words
    // and digits it chose while being shown.
    L::fixLanguageForRun(true);
    showAll();
    L::fixLanguageForRun(false);
    EXPECT_EQ(view.headingText(), QStringLiteral("يرتّب مجلد Downloads"));
    EXPECT_EQ(view.stats().front(), std::pair(QStringLiteral("الملفات"), QStringLiteral("٦")));
    EXPECT_EQ(view.stats().back().first, QStringLiteral("النسخ المكررة"));

    view.show(QStringLiteral("Empty"), {}, VizeVuzi(), {}, {});
    for (const auto& [title, count] : view.stats())
        EXPECT_EQ(count, QStringLiteral("0")) << title.toStdString();
}

TEST_F(BoxViewTest, BoxesStandInTwoColumnsLargerHalfFirst)
{
    showAll();
    // A box takes 26 per cent of the view's width, kept between 170 and 250. Here 0.26 * 1100 is
    // 286, so w is 250 and the right column starts at 1100 - 250 - 18 = 832.
    const double w = std::clamp(0.26 * 1100, 170.0, 250.0);
    std::vector<int> left, right;
    for (int i = 0; i < 5; ++i) {
        const QRect frame = view.box(plan.buckets[size_t(i)].id)->geometry();
        EXPECT_EQ(frame.width(), int(w));
        (frame.x() == 18 ? left : right).push_back(frame.y());
        if (frame.x() != 18) {
            EXPECT_EQ(frame.x(), int(1100 - w - 18));
        }
    }
    EXPECT_EQ(left.size(), 3u);
    EXPECT_EQ(right.size(), 2u);
    EXPECT_EQ(left.front(), 118);
    EXPECT_EQ(left[1], 118 + view.box(plan.buckets[0].id)->height() + 10);

    // A view too short for its boxes: every box keeps 58 and the column runs past the bottom.
    view.resize(1100, 150);
    for (const Bucket& bucket : plan.buckets)
        EXPECT_EQ(view.box(bucket.id)->height(), 58);
    // One row of slots needs a height of 67, as neededHeight gives for an empty folder, so a box
    // of 58 shows none.
    EXPECT_FALSE(view.box(plan.buckets[0].id)->slotShown(files[0].id));

    // One box: left column only.
    plan.buckets.erase(plan.buckets.begin() + 1, plan.buckets.end());
    view.resize(1100, 700);
    showAll();
    EXPECT_EQ(view.box(plan.buckets[0].id)->geometry().x(), 18);
}

TEST_F(BoxViewTest, TheBallIsASunflowerRoundTheHubInASeededOrder)
{
    showAll();
    const QRectF ball = view.ballSquare();
    const double d = ball.width();
    EXPECT_NEAR(view.hubGeometry().width(), 0.34 * d, 1);
    EXPECT_NEAR(QRectF(view.hubGeometry()).center().x(), ball.center().x(), 1);
    const double R = d / 2;
    // Six files share the ring between the radii 0.2 * d and 0.95 * R. The root of one share is a
    // square's side, and 0.78 of it leaves gaps. With d = 400 the radii are 80 and 190, a share is
    // about 15551, its root 124.7, and 0.78 of that 97.3, which the upper limit cuts to 56.
    const double share = std::clamp(0.78 * std::sqrt(M_PI * (std::pow(0.95 * R, 2) - std::pow(0.2 * d, 2)) / 6), 9.0, 56.0);
    const auto first = view.cell(view.inBall()[0]);
    ASSERT_TRUE(first);
    const double c = first->frame.width();
    EXPECT_LE(c, share + 1e-6) << "the ring's share, or less where cells would meet";
    for (size_t i = 0; i < view.inBall().size(); ++i) {
        const auto look = view.cell(view.inBall()[i]);
        ASSERT_TRUE(look);
        EXPECT_NEAR(look->frame.width(), c, 1e-6);
        const QPointF offset = look->frame.center() - ball.center();
        const double r = std::hypot(offset.x(), offset.y());
        // Half a cell is kept free at both rims, so the cell, taken as a circle, stays inside the
        // ring. With d = 400 and c = 56 its centre lies between 108 and 162.
        EXPECT_GE(r, 0.2 * d + c / 2 - 1e-6);
        EXPECT_LE(r, 0.95 * R - c / 2 + 1e-6);
        EXPECT_EQ(look->z, int(6 - i));
    }
    // The same seed gives the same order; another seed another.
    const std::vector<QUuid> order = view.inBall();
    showAll();
    EXPECT_EQ(view.inBall(), order);
    CloudView::setOrderSeed(12345);
    showAll();
    EXPECT_NE(view.inBall(), order);
    EXPECT_EQ(QSet<QUuid>(view.inBall().begin(), view.inBall().end()), QSet<QUuid>(order.begin(), order.end()));

    // A view as narrow as the main window's centre leaves a thin ring: its
    // few cells still stand clear of one another.
    for (const int width : {690, 800, 1100}) {
        view.resize(width, 730);
        showAll();
        for (size_t i = 0; i < view.inBall().size(); ++i)
            for (size_t j = i + 1; j < view.inBall().size(); ++j) {
                const QRectF a = view.cell(view.inBall()[i])->frame, b = view.cell(view.inBall()[j])->frame;
                // Cells are measured as circles here: two cells 56 wide need centres at least 56
                // apart, in whatever direction.
                EXPECT_GE(std::hypot(a.center().x() - b.center().x(), a.center().y() - b.center().y()), a.width())
                    << "cells " << i << " and " << j << " meet at width " << width;
            }
    }

    // Width 0 lays nothing out.
    CloudView narrow;
    narrow.resize(0, 500);
    narrow.show(QStringLiteral("x"), files, plan, {}, {});
    EXPECT_FALSE(narrow.cellFrame(files[0].id));
}

TEST_F(BoxViewTest, CellsAndHeadersSendTheirToggles)
{
    showAll();
    QList<QUuid> toggledFiles, checked, toggledFolders;
    view.onToggleItem = [&](const QUuid& id) { toggledFiles.append(id); };
    view.onCheckItems = [&](const QList<QUuid>& ids) { checked += ids; };
    view.onToggleBucket = [&](const QUuid& id) { toggledFolders.append(id); };
    const QUuid target = view.inBall().front();
    const QRectF frame = *view.cellFrame(target);
    clickAt(&view, Qt::LeftButton, frame.center());
    // The buttons report apart: left sends one id to onToggleItem, right a list to onCheckItems,
    // and neither sets off the other.
    clickAt(&view, Qt::RightButton, frame.center());
    EXPECT_EQ(toggledFiles, QList<QUuid> {target});
    EXPECT_EQ(checked, QList<QUuid> {target});
    // One point outside still hits; a click on empty space does nothing.
    clickAt(&view, Qt::LeftButton, QPointF(frame.right() + 0.9, frame.center().y()));
    EXPECT_EQ(toggledFiles.size(), 2);
    clickAt(&view, Qt::LeftButton, QPointF(view.width() / 2.0, 60));
    EXPECT_EQ(toggledFiles.size(), 2);

    // A disabled folder's header still toggles; its slot area does nothing.
    BucketBox* off = view.box(plan.buckets[4].id);
    EXPECT_DOUBLE_EQ(off->alpha(), 0.45);
    EXPECT_FALSE(off->isTicked());
    clickAt(off, Qt::LeftButton, QPointF(60, 12));
    clickAt(off, Qt::LeftButton, QPointF(60, 40));
    EXPECT_EQ(toggledFolders, QList<QUuid> {plan.buckets[4].id});
}

TEST_F(BoxViewTest, RefreshRecoloursAndSpotlightLightsOneFolder)
{
    showAll();
    plan.unticked.insert(files[1].id);
    view.refresh(plan, {}, {});
    // Two causes give the same dimming: b.png is unticked itself, while e.xlsx is ticked but its
    // folder is off.
    EXPECT_DOUBLE_EQ(view.cell(files[1].id)->opacity, 0.3);
    EXPECT_DOUBLE_EQ(view.cell(files[4].id)->opacity, 0.3); // in the folder that is off
    EXPECT_TRUE(view.cell(files[0].id)->accentBorder);
    EXPECT_FALSE(view.cell(files[5].id)->accentBorder);
    EXPECT_EQ(view.box(plan.buckets[1].id)->countText(), QStringLiteral("0")); // its one file is unticked

    view.spotlight(plan.buckets[4].id);
    EXPECT_DOUBLE_EQ(view.cell(files[4].id)->opacity, 1.0); // the spotlight does not dim a disabled folder
    EXPECT_DOUBLE_EQ(view.cell(files[4].id)->borderWidth, 1.5);
    // The spotlight overrides the plan's dimming: the lit folder's file goes to full opacity, and
    // a ticked file of another folder drops to 0.18, below the 0.3 of an unticked one.
    EXPECT_DOUBLE_EQ(view.cell(files[0].id)->opacity, 0.18);
    EXPECT_TRUE(view.box(plan.buckets[4].id)->isLit());
    EXPECT_FALSE(view.box(plan.buckets[0].id)->isLit());
    view.spotlight(QUuid::createUuid()); // no such folder: cells as with none
    EXPECT_DOUBLE_EQ(view.cell(files[0].id)->opacity, 1.0);
    EXPECT_DOUBLE_EQ(view.cell(files[0].id)->borderWidth, 0.5);
    view.spotlight(std::nullopt);
    EXPECT_DOUBLE_EQ(view.cell(files[1].id)->opacity, 0.3);
}

TEST_F(BoxViewTest, SlotsFollowMembersAndLandingFallsBackToTheHeader)
{
    EXPECT_EQ(BucketBox::slotsPerRow(30), 1);
    EXPECT_EQ(BucketBox::slotsPerRow(250), 9);
    // The height is rows * 25 + 42. A folder without members still counts one row, which gives 67;
    // 14 members at width 200 take two rows, which gives 92.
    EXPECT_DOUBLE_EQ(BucketBox::neededHeight(200, 0), 67);
    EXPECT_DOUBLE_EQ(BucketBox::neededHeight(200, 14), 2 * 25 + 42);

    plan.buckets[0].itemIDs = {files[0].id, files[5].id};
    showAll();
    // A reference into the plan, so the itemIDs set further down are seen through it. Adding or
    // erasing folders while it is held could leave it dangling.
    const Bucket& first = plan.buckets[0];
    BucketBox* box = view.box(first.id);
    const auto landed = view.landing(files[5].id, first);
    ASSERT_TRUE(landed);
    EXPECT_DOUBLE_EQ(landed->second, 22);
    // slotRect is in the box's own coordinates, so the box's corner in the view is added. f.zip is
    // the second member and lands in slot 1.
    EXPECT_EQ(landed->first, QPointF(box->geometry().topLeft()) + box->slotRect(1)->center());
    const auto outsider = view.landing(files[3].id, first);
    ASSERT_TRUE(outsider);
    // A file that is no member has no slot, so it aims at the middle of the header, 18 below the
    // box's top, and ends at size 6 instead of 22.
    EXPECT_EQ(outsider->first, QPointF(box->geometry().x() + box->width() / 2.0, box->geometry().y() + 18));
    EXPECT_DOUBLE_EQ(outsider->second, 6);
    EXPECT_FALSE(view.landing(files[0].id, folderOf(QStringLiteral("Never built"), {files[0]})));

    // Fill and empty a slot; members that leave lose theirs and come back empty.
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    view.fill(files[5].id, first, picture);
    EXPECT_TRUE(box->slotFilled(files[5].id));
    view.empty(files[5].id, first);
    EXPECT_FALSE(box->slotFilled(files[5].id));
    view.fill(files[5].id, first, picture);
    plan.buckets[0].itemIDs = {files[0].id};
    // The box pointer was taken before this and is used after it, so refresh has to update the box
    // in place.
    view.refresh(plan, {}, {});
    plan.buckets[0].itemIDs = {files[0].id, files[5].id};
    view.refresh(plan, {}, {});
    EXPECT_FALSE(box->slotFilled(files[5].id));
}

TEST_F(BoxViewTest, SortAndUndoChoreography)
{
    MapClock moving {false};
    // With 86 files the cells stay below their upper size limit, so one file fewer can make them
    // larger. With only six they could sit at the limit before and after.
    for (const DariVado& more : manyFiles(80))
        files.push_back(more);
    showAll();
    const QUuid leaving = files[0].id;
    EXPECT_TRUE(view.start(leaving)); // an icon card stands in until the picture arrives
    // Leaving takes two steps: takeFromBall hides the cell but keeps its place, so a flight can
    // still start there; settle then removes it and shares the room out again.
    view.takeFromBall({leaving});
    EXPECT_DOUBLE_EQ(view.cell(leaving)->opacity, 0);
    EXPECT_TRUE(view.start(leaving)); // hidden, still placed

    const double before = view.cellSize(files[1].id);
    view.settle({leaving});
    EXPECT_FALSE(view.start(leaving));
    EXPECT_TRUE(view.cellFrame(leaving)); // its last frame stays on record
    EXPECT_DOUBLE_EQ(view.cellSize(QUuid::createUuid()), 20);
    EXPECT_EQ(view.inBall().size(), 85u);
    EXPECT_GT(view.cellSize(files[1].id), before); // fewer files, bigger cells
    moving.clock.advance(600);

    // Undo: room is made with a hidden cell at its final place, once.
    view.makeRoom({leaving, leaving, files[1].id});
    // One of the three ids is a repeat and files[1] never left the ball, so the count rises only
    // from 85 to 86.
    EXPECT_EQ(view.inBall().size(), 86u);
    EXPECT_DOUBLE_EQ(view.cell(leaving)->opacity, 0);
    EXPECT_TRUE(view.start(leaving));
    plan.unticked.insert(leaving);
    view.refresh(plan, {}, {});
    // The file was unticked while hidden, so reveal must take its opacity from the current plan:
    // 0.3, not 1.0.
    view.reveal(leaving);
    EXPECT_DOUBLE_EQ(view.cell(leaving)->opacity, 0.3);
    view.pulse(files[1].id, std::nullopt);
    moving.clock.advance(1000);
}

TEST_F(BoxViewTest, AsACentreViewItFollowsMovesWithoutFlights)
{
    showAll();
    CentreState state;
    state.folderName = QStringLiteral("Downloads");
    state.items = &files;
    state.plan = &plan;
    state.away = {files[0].id};
    state.filled = {files[0].id};
    view.refresh(state);
    EXPECT_EQ(view.inBall().size(), 5u);
    EXPECT_EQ(view.box(plan.buckets[0].id)->members().size(), 1u); // a filled member stays in its box
    const auto landing = view.flightLanding(files[0].id, plan.buckets[0].id);
    ASSERT_TRUE(landing);
    // Clearing both sets is enough to bring the cell back at full opacity; makeRoom and reveal are
    // not called on this path.
    state.away.clear();
    state.filled.clear();
    view.refresh(state);
    EXPECT_EQ(view.inBall().size(), 6u);
    EXPECT_DOUBLE_EQ(view.cell(files[0].id)->opacity, 1.0);
    EXPECT_TRUE(view.flightStart(files[0].id));
}
