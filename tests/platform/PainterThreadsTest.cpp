#include "platform/PainterThreads.h"

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>

// Qt's shared pool is held by a task until this thread has drawn: a big fill,
// a thick line, a smooth scaling and a conversion would each have waited for
// that pool, so the task would have given up waiting first.
TEST(PainterThreads, BigDrawingNeverWaitsForQtsSharedPool)
{
    PainterThreads::keepOnCallingThread();
    QThreadPool& shared = *QThreadPool::globalInstance();
    const int threads = shared.maxThreadCount();
    shared.setMaxThreadCount(1);
    QSemaphore holding, drawn;
    std::atomic<bool> releasedByDrawing {false};
    shared.start([&] {
        holding.release();
        releasedByDrawing = drawn.tryAcquire(1, 20000);
    });
    holding.acquire();

    QImage image(1600, 1200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(0, 0, 0, 128));
        painter.setPen(QPen(Qt::red, 40));
        painter.drawLine(0, 0, 1600, 1200);
    }
    const QImage scaled = image.scaled(800, 600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
    drawn.release();
    shared.waitForDone();
    shared.setMaxThreadCount(threads);

    EXPECT_TRUE(releasedByDrawing.load());
    // Drawn whole: the dimmed white far from the line, the line's red on it.
    EXPECT_NEAR(qRed(image.pixel(1500, 100)), 127, 1);
    EXPECT_EQ(image.pixel(800, 600), qRgb(255, 0, 0));
    EXPECT_NEAR(qGreen(scaled.pixel(750, 50)), 127, 1);
}

// Every other pool still knows its own threads.
TEST(PainterThreads, OtherPoolsKnowTheirThreads)
{
    PainterThreads::keepOnCallingThread();
    QThreadPool pool;
    std::atomic<bool> ownThread {false};
    pool.start([&] { ownThread = pool.contains(QThread::currentThread()); });
    pool.waitForDone();
    EXPECT_TRUE(ownThread.load());
    EXPECT_FALSE(pool.contains(QThread::currentThread()));
}
