/*
 * Checks the loader that delivers thumbnails for files: pictures, drawn text pages, type icons and
 * the desktop's previews. Requests are worked on in a thread pool and their results come back
 * through the event loop, while what is already in memory is delivered before the call returns.
 * The fixture collects deliveries in a list, and the tests pump events until enough have come.
 * Many tests swap in a scripted preview source, which shows both what was asked for and what was
 * delivered.
 */
#include "reading/Thumbnails.h"

#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <functional>
#include <mutex>
#include <gtest/gtest.h>

namespace {

using Look = Thumbnails::Look;
using Kind = Thumbnails::Representation::Kind;

// One delivery as a callback received it, for whole pictures and squares alike.
struct Delivered {
    QImage picture;
    Look look;
    qint64 square = 0; // the square's key, for a square request
};

class ThumbnailsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::vector<Delivered> delivered;
    std::vector<QString> previewed;
    // Counts over the whole test and is not reset when the loader is replaced, so a second round
    // waits for 2.
    int previewsDone = 0;

    // Declared before the loader that refers to it, so it is destroyed after it.
    QThreadPool pool;
    std::unique_ptr<Thumbnails> thumbnails = std::make_unique<Thumbnails>(pool);

    // Lets running work end while the folder and the lists it may use still exist.
    void TearDown() override { pool.waitForDone(); }

    Thumbnails::Done collect()
    {
        return [this](const QImage& picture, Look look) { delivered.push_back({picture, look}); };
    }
    Thumbnails::SquareDone collectSquares()
    {
        // The square is read back at once, so the tests compare the pixels a caller would see.
        return [this](const SquareShelf::Square& square, Look look) { delivered.push_back({square.image(), look, square.cacheKey()}); };
    }

    void waitUntil(const std::function<bool()>& done, qint64 mostMs = 10000)
    {
        // Results arrive as events, so sleeping alone would not bring them; the loop has to
        // process them. Running out of time is not reported here, which is why callers check the
        // count afterwards. The last pass lets surplus deliveries in, so that an exact count can
        // catch them.
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < mostMs) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        QCoreApplication::processEvents();
    }
    void waitFor(size_t count)
    {
        // Counts all deliveries since the list was last cleared, not just new ones.
        waitUntil([&] { return delivered.size() >= count; });
    }
    void waitForPreviews(int count)
    {
        waitUntil([&] { return previewsDone >= count; });
    }

    // A stand-in for the desktop's previews: reports the given pictures in order.
    void previewsReport(std::vector<Thumbnails::Representation> reports)
    {
        // Replacing the loader also drops the pictures the old one remembered. The preview source
        // may be called on a worker, so it posts its notes to the application's thread, and the
        // two members are touched only there. The reports are captured by value, so each request
        // replays the whole list.
        thumbnails = std::make_unique<Thumbnails>(pool, [this, reports](const QString& path, QSize, double, auto report) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [this, path] { previewed.push_back(path); });
            for (const Thumbnails::Representation& shown : reports)
                report(shown);
            // Posted after every delivery of this preview, so it arrives after them.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [this] { ++previewsDone; });
        });
    }

    static QImage filled(int w, int h, QColor colour = Qt::red)
    {
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(colour);
        return image;
    }
};

TEST_F(ThumbnailsTest, FramesInOneBandShareTheirPicture)
{
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(filled(300, 200).save(path));
    thumbnails->load(path, DariVado::Kind::photo, QSizeF(30, 30), collect());
    waitFor(1);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].look, Look::fill);

    // 30 and 100 fall in the same band, so the picture already made serves both.
    thumbnails->load(path, DariVado::Kind::photo, QSizeF(100, 100), collect());
    ASSERT_EQ(delivered.size(), 2u); // at once, before load returned
    EXPECT_EQ(delivered[1].picture, delivered[0].picture);

    thumbnails->load(path, DariVado::Kind::photo, QSizeF(120, 120), collect());
    // Nothing has pumped events since the request, so an unchanged count shows that memory had no
    // picture for this band.
    EXPECT_EQ(delivered.size(), 2u); // band 1: a new request
    waitFor(3);
    EXPECT_EQ(delivered.size(), 3u);
    // The key is the path and the band number; 119.9 is still band 0, as band 1 starts at 120
    // itself.
    EXPECT_EQ(Thumbnails::key(path, QSizeF(119.9, 10)), path + QStringLiteral("|0"));
}

TEST_F(ThumbnailsTest, NothingArrivesAfterItsOwnerIsGone)
{
    const QString path = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(filled(300, 200).save(path));
    thumbnails->load(path, DariVado::Kind::photo, QSizeF(30, 30), collect());
    // The loader goes while its request may still be running. Waiting for the pool and then
    // processing events gives a late delivery its chance, without which the empty list would prove
    // nothing.
    thumbnails.reset();
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered.empty());
}

// A type's icon is made on a later turn of the event loop than the request
// that needs it; every request held for it goes on, and none outlives its owner.
TEST_F(ThumbnailsTest, RequestsWaitingForTheirTypesIconGoOnOrDieWithTheirOwner)
{
    const QString gone = dir.filePath(QStringLiteral("first.qzvone"));
    TestSupport::writeFile(gone, "first line");
    thumbnails->load(gone, DariVado::Kind::text, QSizeF(60, 60), collect());
    thumbnails.reset();
    pool.waitForDone();
    // The condition is never met, so this pumps events for the full 200 ms, long enough for a
    // later turn of the loop to try a delivery.
    waitUntil([] { return false; }, 200);
    EXPECT_TRUE(delivered.empty());

    thumbnails = std::make_unique<Thumbnails>(pool);
    std::vector<QString> paths;
    // Two files share a type and the third has another, so one icon has more than one request
    // waiting for it.
    for (const char* name : {"a.qzvtwo", "b.qzvtwo", "c.md"}) {
        paths.push_back(dir.filePath(QString::fromLatin1(name)));
        TestSupport::writeFile(paths.back(), "a line of text");
        thumbnails->loadSquare(paths.back(), DariVado::Kind::text, QSizeF(60, 60), 32, collectSquares());
    }
    waitFor(3);
    ASSERT_EQ(delivered.size(), 3u);
    for (const Delivered& each : delivered) {
        EXPECT_EQ(each.look, Look::card); // the first page, drawn
        EXPECT_EQ(std::max(each.picture.width(), each.picture.height()), 32);
    }
}

TEST_F(ThumbnailsTest, TextLikeFilesGetAPageAndBlankOnesAPreview)
{
    // The upper-case ending and the kind "other" show that the page is chosen by the file's
    // ending, whatever its case.
    const QString notes = dir.filePath(QStringLiteral("NOTES.MD"));
    TestSupport::writeFile(notes, "## Notes\n# second\na,b\n");
    const QString blank = dir.filePath(QStringLiteral("blank.txt"));
    TestSupport::writeFile(blank, "   \n\n  ");
    previewsReport({{Kind::thumbnail, filled(100, 100)}});

    thumbnails->load(notes, DariVado::Kind::other, QSizeF(60, 80), collect());
    waitFor(1);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].look, Look::card);
    // A text page is made without asking the preview source at all.
    EXPECT_TRUE(previewed.empty());

    // White space alone gives nothing to draw, so the request goes on to the preview source.
    thumbnails->load(blank, DariVado::Kind::text, QSizeF(60, 80), collect());
    waitForPreviews(1);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].look, Look::fill);
    EXPECT_EQ(previewed, std::vector<QString> {blank});
    EXPECT_FALSE(Thumbnails::textPage(dir.filePath(QStringLiteral("missing.txt")), QSizeF(60, 80), 2));
}

// A line longer than the page stops at its last whole word inside the page's
// margin, so no letter runs to the edge or is cut in half.
TEST_F(ThumbnailsTest, ATextPageKeepsItsLinesInsideItsMargins)
{
    const QString report = dir.filePath(QStringLiteral("report.txt"));
    // The first line has spaces to stop at; the second has none, so it cannot be ended at a whole
    // word.
    TestSupport::writeFile(report, "Quarterly report for the board of the company\nsupercalifragilisticexpialidocious-and-more\n");
    const std::optional<QImage> page = Thumbnails::textPage(report, QSizeF(120, 100), 2);
    ASSERT_TRUE(page);
    // This corner lies inside the margin, where no ink is expected, so it gives the paper's
    // colour.
    const QColor paper = page->pixelColor(1, 1);
    bool inked = false;
    for (int y = 0; y < page->height(); ++y) {
        for (int x = 0; x < page->width(); ++x) {
            if (page->pixelColor(x, y) == paper)
                continue;
            inked = true;
            // The margin of 8 doubles to 16 pixels at scale 2; on a page 240 pixels wide, column
            // 223 is the last that may hold ink.
            EXPECT_LT(x, page->width() - 2 * 8) << "ink at " << x << "," << y << " runs into the right margin";
            // One stray pixel is enough to fail, and returning here spares a message for each of
            // the others.
            if (x >= page->width() - 2 * 8)
                return;
        }
    }
    // Without this a blank page would pass.
    EXPECT_TRUE(inked);
}

// A text file's page wears the application's look: dark paper with light ink
// in the dark look, never a white sheet; back in the light look the page is
// drawn again on light paper rather than the dark one being kept.
TEST_F(ThumbnailsTest, ATextPageFollowsTheLook)
{
    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    TestSupport::writeFile(notes, "Agenda for Tuesday\nBudget 2024 -- draft\n");
    const QPalette before = QGuiApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(0x26, 0x27, 0x2B));
    dark.setColor(QPalette::Text, QColor(0xE8, 0xE8, 0xEA));
    // The palette belongs to the whole application, so it must be set before the request and stay
    // until the page is drawn.
    QGuiApplication::setPalette(dark);
    thumbnails->load(notes, DariVado::Kind::text, QSizeF(120, 100), collect());
    waitFor(1);
    // Put back before the first ASSERT, which would otherwise leave the test with the dark palette
    // still set for those that follow.
    QGuiApplication::setPalette(before);
    ASSERT_EQ(delivered.size(), 1u);
    // Finds the lightest pixel, which on dark paper is the ink.
    const auto lightest = [](const QImage& page) {
        int most = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                most = std::max(most, page.pixelColor(x, y).lightness());
        return most;
    };
    const QImage darkPage = delivered[0].picture;
    EXPECT_EQ(darkPage.pixelColor(1, 1).rgb(), QColor(0x26, 0x27, 0x2B).rgb());
    EXPECT_GT(lightest(darkPage), 150) << "the ink is light on the dark page";

    // Same file and same size as before, so only the changed look can keep the remembered dark
    // page from being used.
    thumbnails->load(notes, DariVado::Kind::text, QSizeF(120, 100), collect());
    waitFor(2);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_GT(delivered[1].picture.pixelColor(1, 1).lightness(), 240) << "a light page in the light look";
}

TEST_F(ThumbnailsTest, ACardNeverReplacesARealPicture)
{
    const QString path = dir.filePath(QStringLiteral("film.bin"));
    TestSupport::writeFile(path, "x");
    const QImage icon = filled(64, 64, Qt::blue);
    // The reports get better in order, so each one replaces the last. At 1000x1101 the height is
    // just over 1.1 times the width, which makes the picture a page shown from its top.
    previewsReport({{Kind::icon, icon}, {Kind::lowQuality, filled(50, 50)}, {Kind::thumbnail, filled(1000, 1101)}});
    thumbnails->load(path, DariVado::Kind::other, QSizeF(40, 40), collect());
    waitForPreviews(1);
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[0].look, Look::card);
    EXPECT_EQ(delivered[1].look, Look::fill);
    EXPECT_EQ(delivered[2].look, Look::pageTop);
    thumbnails->load(path, DariVado::Kind::other, QSizeF(40, 40), collect());
    // Checked without waiting: memory holds the last and best picture, not the icon that came
    // first.
    EXPECT_EQ(delivered.back().picture.size(), QSize(1000, 1101));

    delivered.clear();
    thumbnails->clearCache();
    // The order is turned round: an icon after a real picture must be dropped, so one delivery
    // remains. At 1000x1100 the ratio is exactly 1.1, which still counts as an ordinary picture.
    previewsReport({{Kind::thumbnail, filled(1000, 1100)}, {Kind::icon, icon}});
    thumbnails->load(path, DariVado::Kind::other, QSizeF(40, 40), collect());
    waitForPreviews(2);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].look, Look::fill);
}

TEST_F(ThumbnailsTest, SquareRequestsKeepOnlyTheirSquare)
{
    // A tall page: its square part is its top, red; the blue bottom is cut away.
    const QString path = dir.filePath(QStringLiteral("page.png"));
    QImage page = filled(200, 400, Qt::blue);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            page.setPixelColor(x, y, Qt::red);
    ASSERT_TRUE(page.save(path));
    previewsReport({{Kind::thumbnail, page}});
    thumbnails->loadSquare(path, DariVado::Kind::other, QSizeF(130, 130), 64, collectSquares());
    waitForPreviews(1);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].look, Look::pageTop);
    EXPECT_EQ(delivered[0].picture.size(), QSize(64, 64));
    // Row 60 of 64 comes from about row 187 of the page, still in the red top half. A centred cut
    // would take rows 100 to 299 and show blue there.
    EXPECT_EQ(delivered[0].picture.pixelColor(32, 60), QColor(Qt::red));

    // From memory: the same copy, made once.
    thumbnails->loadSquare(path, DariVado::Kind::other, QSizeF(130, 130), 64, collectSquares());
    ASSERT_EQ(delivered.size(), 2u);
    // Equal keys mean the very same square, not a second one cut to the same pixels.
    EXPECT_EQ(delivered[1].square, delivered[0].square);
    EXPECT_EQ(delivered[1].picture, delivered[0].picture);
    EXPECT_EQ(previewed.size(), 1u);
    // The whole picture was not kept: a plain load makes it again, and keeps it
    // beside the square, from which another side is then cut without a preview.
    thumbnails->load(path, DariVado::Kind::other, QSizeF(130, 130), collect());
    waitForPreviews(2);
    // The end of the preview and the delivery are separate events, so both are waited for.
    waitFor(3);
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[2].picture.size(), QSize(200, 400));
    thumbnails->loadSquare(path, DariVado::Kind::other, QSizeF(130, 130), 20, collectSquares());
    // Delivered before the call returned, since the whole picture is now in memory and only needs
    // cutting.
    ASSERT_EQ(delivered.size(), 4u);
    EXPECT_EQ(delivered[3].picture.size(), QSize(20, 20));
    EXPECT_EQ(previewed.size(), 2u);
    EXPECT_TRUE(Thumbnails::square(QImage(), Look::fill, 64).isNull());
}

// Where the pictures' memory goes back: a picture with a hook on its bytes
// tells which thread freed it.
struct FreedPictures {
    // Pictures may be freed on several threads at once, so both counts are changed and read under
    // this lock.
    std::mutex mutex;
    int onTheWindow = 0;
    int elsewhere = 0;
};

// Travels with the picture's bytes and is deleted by the picture's own clean-up hook.
struct HookedBytes {
    std::vector<uchar> bytes;
    FreedPictures* freed;
    QThread* window;
};

QImage hookedPicture(FreedPictures& freed, int side)
{
    // Four bytes a pixel, so a side of 96 takes 36,864 bytes. The application object's thread
    // stands for the window's.
    auto* held = new HookedBytes {std::vector<uchar>(size_t(side * side * 4), 0x80), &freed, QCoreApplication::instance()->thread()};
    // Qt calls this when the last image sharing the bytes goes, on whichever thread that happens.
    // It captures nothing, so it can be passed as a plain function pointer.
    const auto release = [](void* info) {
        auto* gone = static_cast<HookedBytes*>(info);
        {
            const std::lock_guard lock(gone->freed->mutex);
            ++(QThread::currentThread() == gone->window ? gone->freed->onTheWindow : gone->freed->elsewhere);
        }
        delete gone;
    };
    return QImage(held->bytes.data(), side, side, side * 4, QImage::Format_ARGB32_Premultiplied, release, held);
}

// The map asks a square of every file and keeps only the square: the whole
// pictures, made on the workers, go back there to be freed, not on the window's thread.
TEST_F(ThumbnailsTest, PicturesMadeOnTheWorkersAreFreedThere)
{
    // Each hook keeps a pointer to this local object, so all the pictures must be freed before the
    // test returns.
    FreedPictures freed;
    thumbnails = std::make_unique<Thumbnails>(pool, [&freed](const QString&, QSize, double, auto report) {
        report({Kind::thumbnail, hookedPicture(freed, 96)});
    });
    constexpr int files = 6;
    for (int i = 0; i < files; ++i) {
        const QString path = dir.filePath(QStringLiteral("file %1.bin").arg(i));
        TestSupport::writeFile(path, "x");
        thumbnails->loadSquare(path, DariVado::Kind::other, QSizeF(60, 60), 32, collectSquares());
    }
    waitFor(files);
    ASSERT_EQ(delivered.size(), size_t(files));
    EXPECT_EQ(delivered[0].picture.size(), QSize(32, 32));
    waitUntil([&] {
        // Processing events can hand the pool more work, so each turn drains the pool again before
        // counting.
        pool.waitForDone();
        const std::lock_guard lock(freed.mutex);
        return freed.onTheWindow + freed.elsewhere == files;
    });
    // The lock taken in the condition above is released by now; the mutex is not recursive, so it
    // could not be taken twice.
    const std::lock_guard lock(freed.mutex);
    EXPECT_EQ(freed.elsewhere, files);
    EXPECT_EQ(freed.onTheWindow, 0);
}

TEST(ThumbnailCrop, CentredOrFromTheTop)
{
    struct Case {
        QSize picture;
        bool top;
        QRect expected;
    };
    // The side is the shorter edge, 300, which leaves 100 over. Centred, half of that is cut from
    // each end, so the part starts at 50; from the top it starts at 0.
    for (const Case& c : {Case {{400, 300}, false, {50, 0, 300, 300}}, Case {{300, 400}, true, {0, 0, 300, 300}},
                          Case {{300, 400}, false, {0, 50, 300, 300}}}) {
        QImage picture(c.picture, QImage::Format_RGB32);
        // The colour follows the position, so a part taken from the wrong offset does not match.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x % 256, y % 256, 0));
        const QImage part = Thumbnails::crop(picture, 1.0, c.top);
        EXPECT_EQ(part, picture.copy(c.expected));
    }
}

TEST(ThumbnailCard, IconSitsCentredInASixtyTwoPercentSquare)
{
    QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::red);
    // 40 at scale 2 is 80 pixels, and 62 percent of that is 49.6. Half of the remaining 30.4 is
    // 15.2 on each side.
    const std::optional<QImage> card = Thumbnails::card(icon, DariVado::Kind::other, QSizeF(40, 40), 2);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->size(), QSize(80, 80));
    // The square runs from 15.2 to 64.8.
    EXPECT_EQ(qAlpha(card->pixel(14, 40)), 0);
    EXPECT_EQ(qAlpha(card->pixel(40, 65)), 0);
    // Pixels 16 and 63 are wholly inside the square. Pixels 15 and 64 are only partly covered, so
    // their blended colour is not tested.
    EXPECT_EQ(card->pixel(16, 16), qRgb(255, 0, 0));
    EXPECT_EQ(card->pixel(63, 63), qRgb(255, 0, 0));
}

} // namespace
