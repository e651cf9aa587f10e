#include "platform/LoopTurn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void busyFor(qint64 ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
    }
}

} // namespace

// Two calls posted together run in one turn: the second sees the first's
// time spent. A timer that fires after the loop went idle starts a fresh turn.
TEST(LoopTurn, CallsOfOneTurnShareItsTimeAndALaterTurnStartsAfresh)
{
    LoopTurn::follow();
    bool spentAfter = false;
    qint64 elapsedLater = -1;
    QEventLoop loop;
    QObject* app = QCoreApplication::instance();
    QMetaObject::invokeMethod(app, [] { busyFor(25); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(app, [&] { spentAfter = LoopTurn::spent(); }, Qt::QueuedConnection);
    QTimer::singleShot(60, app, [&] {
        elapsedLater = LoopTurn::elapsedMs();
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(spentAfter);
    // Counted from the first turn it would be over 85 ms.
    EXPECT_GE(elapsedLater, 0);
    EXPECT_LT(elapsedLater, 50);
}
