#include "DesignTestSupport.h"

#include "design/KitStyle.h"
#include "design/VKOverlayScroller.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A list of `rows` rows 30 high in a 300 × 200 scroll area.
struct OverlayList {
    explicit OverlayList(int rows, Qt::LayoutDirection direction = Qt::LeftToRight)
    {
        area.setLayoutDirection(direction);
        area.resize(300, 200);
        area.setFrameShape(QFrame::NoFrame);
        area.setWidgetResizable(true);
        auto* document = new QWidget;
        auto* column = new QVBoxLayout(document);
        for (int i = 0; i < rows; ++i) {
            auto* row = new QWidget;
            row->setFixedHeight(30);
            column->addWidget(row);
        }
        area.setWidget(document);
        scroller = VKOverlayScroller::install(&area);
        area.show();
        QApplication::processEvents();
        // The window may open under the pointer; these lists start without it.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&area, &leave);
    }
    QScrollArea area;
    VKOverlayScroller* scroller = nullptr;
};

} // namespace

// At rest a long list shows no scroller and gives its rows the whole width;
// scrolling brings the slim scroller over the trailing edge for a moment.
TEST(OverlayScroller, ShowsWhileTheListMovesAndFloatsOverItsTrailingEdge)
{
    KitStyle::take();
    DesignTest::MotionScope motion;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        OverlayList list(30, direction);
        EXPECT_FALSE(list.scroller->isVisible()) << "a list at rest";
        EXPECT_EQ(list.area.viewport()->width(), 300) << "no strip is kept for the scroller";

        list.area.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        ASSERT_TRUE(list.scroller->isVisible());
        EXPECT_EQ(list.scroller->value(), list.area.verticalScrollBar()->value());
        EXPECT_GT(list.scroller->value(), 0);
        const QRect bar = list.scroller->geometry();
        EXPECT_LE(bar.width(), 10);
        EXPECT_EQ(bar.height(), 200);
        if (direction == Qt::LeftToRight)
            EXPECT_EQ(bar.right(), 299);
        else
            EXPECT_EQ(bar.left(), 0);

        motion.clock.advance(VKOverlayScroller::lingerMs - 100);
        EXPECT_TRUE(list.scroller->isVisible());
        motion.clock.advance(200);
        EXPECT_FALSE(list.scroller->isVisible()) << "gone once the list is still";

        // Moved by the program, the list stays at rest; dragging the scroller moves it.
        list.area.verticalScrollBar()->setValue(0);
        EXPECT_FALSE(list.scroller->isVisible());
        list.scroller->setValue(60);
        EXPECT_EQ(list.area.verticalScrollBar()->value(), 60);
    }
}

// A list that fits never shows one, even while the pointer is over it.
TEST(OverlayScroller, AListThatFitsHasNone)
{
    KitStyle::take();
    DesignTest::MotionScope motion;
    OverlayList list(3);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&list.area, &enter);
    list.area.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_FALSE(list.scroller->isVisible());
    OverlayList longer(30);
    QApplication::sendEvent(&longer.area, &enter);
    EXPECT_TRUE(longer.scroller->isVisible()) << "the pointer over a long list shows where it stands";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&longer.area, &leave);
    EXPECT_FALSE(longer.scroller->isVisible());
}
