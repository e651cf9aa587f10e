/*
 * Checks a shelf that parks pictures in a scratch file and hands back small handles from which
 * they can be read again. The tests compare pixels after the round trip and watch the file's size
 * to see when a place is shared, reused or not used at all. A handle keeps its place taken for as
 * long as a copy of it lives, even past the shelf itself.
 */
#include "reading/SquareShelf.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A picture whose every pixel differs, so a square read back from the wrong
// place, or a row out of step, cannot pass for it.
QImage pattern(int side, int seed, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    // 7 and 11 are odd, so neither channel repeats within 256 steps. Alpha is full, so the
    // premultiplied format stores the colours exactly.
    QImage picture(side, side, format);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            picture.setPixel(x, y, qRgba((x * 7 + seed) % 256, (y * 11 + seed) % 256, (x + y + seed) % 256, 255));
    return picture;
}

// Changes where the scratch folder is for as long as it lives.
struct CacheHome {
    // The old value is saved in the initialiser, before the body overwrites it.
    explicit CacheHome(const QByteArray& path)
        : old(qgetenv("XDG_CACHE_HOME"))
    {
        qputenv("XDG_CACHE_HOME", path);
    }
    ~CacheHome() { qputenv("XDG_CACHE_HOME", old); }
    QByteArray old;
};

} // namespace

TEST(SquareShelf, SquaresComeBackAsTheyWereParkedAndTakeNoMemoryOfTheirOwn)
{
    SquareShelf shelf;
    QImage scaled = pattern(64, 3);
    scaled.setDevicePixelRatio(2);
    const QImage pictures[] = {pattern(64, 1), pattern(20, 2), scaled, pattern(1, 9)};
    std::vector<SquareShelf::Square> squares;
    qint64 bytes = 0;
    for (const QImage& picture : pictures) {
        squares.push_back(shelf.put(picture));
        bytes += picture.sizeInBytes();
    }
    // 4096 + 400 + 4096 + 1 pixels of 4 bytes make 34,372 bytes, so nothing is lost to padding
    // between squares.
    EXPECT_EQ(shelf.fileBytes(), bytes); // every one on disk
    for (size_t i = 0; i < squares.size(); ++i) {
        const QImage back = squares[i].image();
        EXPECT_EQ(back, pictures[i]) << i;
        // Image equality compares pixels, so the device pixel ratio needs a check of its own.
        EXPECT_EQ(back.devicePixelRatio(), pictures[i].devicePixelRatio()) << i;
        EXPECT_EQ(squares[i].size(), pictures[i].size()) << i;
        // The handle carries the key of the picture that was parked, not of the copy read back.
        EXPECT_EQ(squares[i].cacheKey(), pictures[i].cacheKey()) << i;
    }
    EXPECT_TRUE(shelf.put(QImage()).isNull());
}

TEST(SquareShelf, OnePictureIsKeptOnceAndThePlaceOfAGoneSquareIsTakenAgain)
{
    SquareShelf shelf;
    const QImage card = pattern(64, 5);
    SquareShelf::Square first = shelf.put(card);
    const SquareShelf::Square again = shelf.put(card);
    EXPECT_EQ(again.cacheKey(), first.cacheKey());
    EXPECT_EQ(shelf.fileBytes(), card.sizeInBytes());

    // Both copies of the card gone: its place goes to the next square of its size.
    first = {};
    // One handle to the card is left, so its place is still taken and this square needs a new one.
    SquareShelf::Square other = shelf.put(pattern(64, 6));
    EXPECT_EQ(shelf.fileBytes(), 2 * card.sizeInBytes()); // `again` still holds the card
    EXPECT_EQ(again.image(), card);
    const qint64 held = shelf.fileBytes();
    // This was the only handle to that square, so its place is free and the file need not grow for
    // the next.
    other = {};
    const SquareShelf::Square third = shelf.put(pattern(64, 7));
    EXPECT_EQ(shelf.fileBytes(), held);
    EXPECT_EQ(third.image(), pattern(64, 7));
    EXPECT_EQ(again.image(), card);
}

TEST(SquareShelf, SquaresOutliveTheirShelfAndWorkersParkWhileTheWindowReads)
{
    // Sized in advance, so the workers assign to separate elements and the vector never moves
    // under them.
    std::vector<SquareShelf::Square> squares(400);
    {
        SquareShelf shelf;
        std::vector<QThread*> workers;
        for (int w = 0; w < 4; ++w)
            workers.push_back(QThread::create([&, w] {
                // Each worker takes every fourth index from its own start, so worker 1 parks 1, 5,
                // 9 up to 397 and no index is shared.
                for (int i = w; i < 400; i += 4)
                    squares[size_t(i)] = shelf.put(pattern(16, i));
            }));
        for (QThread* worker : workers)
            worker->start();
        // The workers hold a reference to the shelf, so all must finish before it leaves this
        // scope.
        for (QThread* worker : workers) {
            worker->wait();
            delete worker;
        }
    }
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(squares[size_t(i)].image(), pattern(16, i)) << i;
}

TEST(SquareShelf, WithoutAScratchFolderSquaresStayInMemory)
{
    QTemporaryDir dir;
    // A plain file stands where a folder is needed, so no folder can be made below it.
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    QFile(notAFolder).open(QIODevice::WriteOnly);
    struct Case {
        const char* what;
        QByteArray cacheHome;
        QImage picture;
    };
    const Case cases[] = {
        {"no scratch folder", notAFolder.toUtf8() + "/cache", pattern(32, 1)},
        {"a picture with a colour table", qgetenv("XDG_CACHE_HOME"), pattern(32, 2).convertToFormat(QImage::Format_Indexed8)},
    };
    for (const Case& c : cases) {
        // Set before the shelf is built and, being declared first, put back only after the shelf
        // is gone.
        const CacheHome home(c.cacheHome);
        SquareShelf shelf;
        const SquareShelf::Square square = shelf.put(c.picture);
        EXPECT_EQ(shelf.fileBytes(), 0) << c.what;
        EXPECT_EQ(square.image(), c.picture) << c.what;
    }
    // A picture stands in for a square without a shelf.
    const QImage picture = pattern(8, 4);
    // The picture converts to a square by itself, so callers can pass either.
    const SquareShelf::Square held = picture;
    EXPECT_EQ(held.cacheKey(), picture.cacheKey());
    EXPECT_EQ(held.image(), picture);
}
