/*
 * Checks the sheet that shows groups of duplicate files, lets one copy of each be kept and hands
 * the groups over for moving. The fixture writes six real files in two groups, so the sheet starts
 * with one copy kept and two to move in each. Tests find the cards as child widgets, click them
 * with synthetic mouse events and read back the groups, the button's label and the callback's
 * argument. The rest measure the layout: scrolling, fading edges, growth with the window, and rows
 * in both reading directions.
 */
#include "QuestionFixtures.h"
#include "SheetShots.h"

#include "common/TestSupport.h"
#include "design/Glass.h"
#include "design/VKScrollFade.h"
#include "sheets/CopyCard.h"
#include "sheets/DuplicatesSheet.h"
#include "reading/Thumbnails.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <map>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace QuestionFixtures;

namespace {

// Two groups of three real files each.
class DuplicatesSheetTest : public QuestionsTest {
protected:
    // The order of items matters, as the tests refer to them by position: 0 to 2 are the identical
    // PDFs and 3 to 5 the photos. The first file of each group is the one kept at the start. The
    // sizes of the photos are read from disk, since they depend on the JPEG encoder.
    void SetUp() override
    {
        QuestionsTest::SetUp();
        for (const char* name : {"scan.pdf", "scan (1).pdf", "scan copy.pdf"}) {
            const QString path = folder.filePath(name);
            ASSERT_TRUE(TestSupport::writeFile(path, QByteArray(1200, 'x')));
            items.emplace_back(path, DariVado::kindOf(path), 1200, std::nullopt, std::nullopt);
        }
        // Three shots of one beach, the sun a little further along in each.
        int shot = 0;
        for (const char* name : {"beach.jpg", "beach 2.jpg", "beach 3.jpg"}) {
            const QString path = folder.filePath(name);
            ASSERT_TRUE(beach(shot++).save(path, "JPG")) << name;
            items.emplace_back(path, DariVado::kindOf(path), QFileInfo(path).size(), std::nullopt, std::nullopt);
        }
        groups.emplace_back(DuplicateGroup::Kind::exact, std::vector<QUuid> {items[0].id, items[1].id, items[2].id}, items[0].id);
        groups.emplace_back(DuplicateGroup::Kind::lookAlike, std::vector<QUuid> {items[3].id, items[4].id, items[5].id},
                            items[3].id);
    }

    // Only the sun moves: its centre is at x = 70, 130 and 190 for shots 0, 1 and 2. The pictures
    // are therefore alike but not identical, as the second group needs.
    static QImage beach(int shot)
    {
        QImage picture(300, 200, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient sky(0, 0, 0, 110);
        sky.setColorAt(0, QColor(0x5a, 0x9b, 0xd8));
        sky.setColorAt(1, QColor(0xbf, 0xdf, 0xf2));
        painter.fillRect(0, 0, 300, 110, sky);
        painter.fillRect(0, 110, 300, 40, QColor(0x2f, 0x7f, 0xa8));
        painter.fillRect(0, 150, 300, 50, QColor(0xe6, 0xcf, 0x9c));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xff, 0xd8, 0x6b));
        painter.drawEllipse(QPointF(70 + 60 * shot, 55), 20, 20);
        return picture;
    }
    // Runs the events until every photo's card holds its picture.
    static bool picturesArrive(QWidget* sheet)
    {
        // Pictures arrive some time after the sheet is built, so this waits until three cards have
        // one, the number of photos in the fixture. It returns false if they do not come in time.
        return TestSupport::waitFor([sheet] {
            int photos = 0;
            for (const CopyCard* card : sheet->findChildren<CopyCard*>())
                photos += card->hasPicture() ? 1 : 0;
            return photos >= 3;
        });
    }

    // Sends press and release straight to the widget, so no real pointer is needed and the click
    // has been handled when this returns. The release reports no button as still held, as Qt does
    // for a real one.
    static void click(QWidget* widget)
    {
        const QPointF at = widget->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
    }
    // Widgets given to deleteLater stay children until their deletion is handled. Doing that first
    // keeps cards the list has already replaced out of the result. Fetch the cards again after a
    // click instead of keeping old pointers.
    std::vector<CopyCard*> cards(DuplicatesSheet& sheet)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<CopyCard*> found = sheet.list()->findChildren<CopyCard*>();
        return {found.begin(), found.end()};
    }

    QTemporaryDir folder;
    std::vector<DariVado> items;
    std::vector<DuplicateGroup> groups;
};

} // namespace

TEST_F(DuplicatesSheetTest, KeepOneCopyOfEachGroupAndMoveTheRest)
{
    int moves = 0;
    bool closedFirst = false;
    std::vector<DuplicateGroup> moved;
    // The callback needs the sheet, but is created before it. The pointer is filled in right after
    // construction, before anything can press the button.
    DuplicatesSheet* shown = nullptr;
    DuplicatesSheet sheet(groups, items, [&](const std::vector<DuplicateGroup>& chosen) {
        ++moves;
        moved = chosen;
        closedFirst = !shown->isVisible();
    });
    shown = &sheet;
    sheet.show();
    // Each of the two groups keeps one of its three copies, so 2 × 2 = 4 move.
    EXPECT_EQ(sheet.moveButton()->label(), "Move 4 copies to Duplicates");
    EXPECT_EQ(sheet.moveButton()->toolTip(), "Move 4 copies to Duplicates");
    ASSERT_EQ(cards(sheet).size(), 6u);

    // A click on another copy makes it the one to keep; the count stays.
    for (CopyCard* card : cards(sheet))
        if (card->accessibleName() == "scan copy.pdf, will move")
            click(card);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sheet.groups()[0].keep, items[2].id);
    EXPECT_EQ(sheet.moveButton()->label(), "Move 4 copies to Duplicates");

    // The button is pressed and its handler then called once more. The second call must not hand
    // the copies over again.
    sheet.moveButton()->click();
    sheet.movePressed();
    EXPECT_EQ(moves, 1);
    EXPECT_TRUE(closedFirst) << "the copies are handed over once the sheet has closed";
    ASSERT_EQ(moved.size(), 2u);
    // The click made the third file the one to keep, so the first two are now the extras.
    EXPECT_EQ(moved[0].extras(), (std::vector<QUuid> {items[0].id, items[1].id}));
}

TEST_F(DuplicatesSheetTest, CancelMovesNothing)
{
    int moves = 0;
    // A group of two leaves one copy to move, which also covers the singular in the label.
    std::vector<DuplicateGroup> one {DuplicateGroup(DuplicateGroup::Kind::lookAlike, {items[3].id, items[4].id}, items[3].id)};
    DuplicatesSheet sheet(one, items, [&](const std::vector<DuplicateGroup>&) { ++moves; });
    EXPECT_EQ(sheet.moveButton()->label(), "Move 1 copy to Duplicates");
    EXPECT_TRUE(sheet.list()->findChildren<QLabel*>().size() > 0);
    sheet.cancelButton()->click();
    EXPECT_EQ(moves, 0);
}

// Two rows of copies run past the list's foot: the cut row fades into the
// sheet at the edge it is cut by, and only there.
TEST_F(DuplicatesSheetTest, AListLongerThanTheSheetFadesAtItsCutEdge)
{
    DuplicatesSheet sheet(groups, items, {});
    sheet.show();
    QCoreApplication::processEvents();
    auto* fade = sheet.findChild<VKScrollFade*>();
    auto* scroll = sheet.findChild<QScrollArea*>();
    ASSERT_TRUE(fade && scroll);
    // If everything fitted there would be no cut edge, and the checks below would say nothing
    // about fading.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the fixture must overflow the sheet";
    EXPECT_EQ(fade->geometry(), scroll->viewport()->geometry());
    EXPECT_FALSE(fade->fadesTop());
    EXPECT_TRUE(fade->fadesBottom());
    // At the end of the list it is the top that is cut, so the fade must change sides.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    EXPECT_TRUE(fade->fadesTop());
    EXPECT_FALSE(fade->fadesBottom());
}

// Over a window with room for them, two groups of copies stand whole: the
// sheet grows past its usual height instead of cutting the second row. Over a
// small window it keeps its usual height and the list scrolls.
TEST_F(DuplicatesSheetTest, TwoGroupsStandWholeWhenTheWindowHasRoom)
{
    // At 820 there is room to grow, but the sheet must stay at least 60 shorter than the window,
    // so 760 at most. At 500 it keeps its usual 560, although that is taller than the window.
    for (const int windowHeight : {820, 500}) {
        QWidget window;
        window.resize(1280, windowHeight);
        DuplicatesSheet sheet(groups, items, {}, nullptr, &window);
        sheet.show();
        QCoreApplication::processEvents();
        auto* scroll = sheet.findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        if (windowHeight == 820) {
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the second row is cut";
            EXPECT_LE(sheet.height(), windowHeight - 60);
        } else {
            EXPECT_EQ(sheet.height(), 560);
        }
    }
}

// Each group's copies share the list's width edge to edge, in either reading
// direction, and each heading sits nearer its own cards than the row above.
TEST_F(DuplicatesSheetTest, CardsFillTheirRowUnderTheirHeading)
{
    for (const bool arabic : {false, true}) {
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        DuplicatesSheet sheet(groups, items, {});
        sheet.show();
        QCoreApplication::processEvents();
        const QWidget* list = sheet.list();
        std::map<int, std::pair<int, int>> rows; // top -> (leftmost, rightmost)
        for (CopyCard* card : cards(sheet)) {
            const QRect box(card->mapTo(list, QPoint()), card->size());
            // Cards with the same top form one row. The first one found starts the row's span and
            // each further one widens it, so the order in which the cards come, and the reading
            // direction, do not matter.
            auto [at, fresh] = rows.try_emplace(box.top(), box.left(), box.right());
            at->second = {std::min(at->second.first, box.left()), std::max(at->second.second, box.right())};
        }
        ASSERT_EQ(rows.size(), 2u);
        for (const auto& [top, span] : rows) {
            EXPECT_LE(span.first, 0) << "row at " << top << (arabic ? " (Arabic)" : "");
            EXPECT_GE(span.second, list->width() - 1) << "row at " << top << (arabic ? " (Arabic)" : "");
        }
        // Group headings are told apart by the " · " in their text. Labels that sit directly in a
        // card are left out, since a card's details may contain the same mark.
        std::vector<QRect> headings;
        for (const QLabel* label : list->findChildren<QLabel*>())
            if (label->text().contains(QStringLiteral(" · ")) && !label->parentWidget()->inherits("CopyCard"))
                headings.push_back(QRect(label->mapTo(list, QPoint()), label->size()));
        ASSERT_EQ(headings.size(), 2u);
        // Sorted from top to bottom, so that the first heading belongs to the first row and the
        // second to the second.
        std::sort(headings.begin(), headings.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
        const int firstRowTop = rows.begin()->first, secondRowTop = std::next(rows.begin())->first;
        const int firstRowBottom = firstRowTop + cards(sheet).front()->height();
        // The gap from the second heading down to its own cards must be smaller than the gap up to
        // the row above it. The first heading has no row above, so its gap is held to the same
        // limit.
        EXPECT_LT(secondRowTop - headings[1].bottom(), headings[1].top() - firstRowBottom);
        EXPECT_LT(firstRowTop - headings[0].bottom(), headings[1].top() - firstRowBottom);
    }
    // The direction belongs to the whole application, so it is put back for later tests.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(DuplicatesSheetTest, Screenshots)
{
    // Over a window of the main window's usual size, as the program shows it.
    QWidget window;
    window.resize(1280, 820);
    QThreadPool pool;
    Thumbnails thumbnails(pool);
    SheetShots::everyLook("duplicates", [&](bool) { return new DuplicatesSheet(groups, items, {}, &thumbnails, &window); },
        [](QWidget* sheet) { EXPECT_TRUE(picturesArrive(sheet)) << "the similar photos show their pictures"; });
    // Thumbnails is destroyed before the pool, as locals go in reverse order. Waiting here makes
    // sure that no job is still running in the pool by then.
    pool.waitForDone();
}
