#include "ActivityFixture.h"

#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "design/Backdrop.h"
#include "design/VKLabel.h"
#include "design/VKOrbLoader.h"
#include "design/VKType.h"
#include "panels/ActivityFeed.h"
#include "panels/NowDoingLine.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFontMetricsF>

namespace {

// The fake clock, in-memory settings with motion on, English.
class FeedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Clock::replace(&clock);
        Defaults::replaceStandard(&defaults);
        defaults.set(QStringLiteral("reduceMotion"), false);
    }
    void TearDown() override
    {
        Defaults::replaceStandard(nullptr);
        Clock::replace(nullptr);
    }
    FakeClock clock;
    Defaults defaults;
};

} // namespace

TEST_F(FeedTest, LinesComeOutOnePerTickAndABurstIsCutBack)
{
    ActivityFeed feed;
    feed.say(QStringLiteral("line 1"), QStringLiteral("doc.text.fill"), VK::text2(), false);
    ASSERT_EQ(feed.rowCount(), 1); // shown before say returns
    for (int i = 2; i <= 20; ++i)
        feed.say(QStringLiteral("line %1").arg(i), QStringLiteral("doc.text"), VK::text2(), false);
    // At the 16th line 14 plain lines waited: all of them went, 17 to 20 wait.
    EXPECT_EQ(feed.waiting(), 4);
    clock.advance(159);
    EXPECT_EQ(feed.rowCount(), 1);
    clock.advance(1);
    EXPECT_EQ(feed.rowCount(), 2);
    EXPECT_EQ(feed.rowText(1), "line 17");
    clock.advance(3 * 160);
    EXPECT_EQ(feed.rowText(4), "line 20");
    EXPECT_TRUE(feed.isFeeding());
    clock.advance(160);
    EXPECT_FALSE(feed.isFeeding()); // the first empty tick ends the pace
}

TEST_F(FeedTest, NineRowsAtMostTheOlderOnesFainter)
{
    ActivityFeed feed;
    for (int i = 1; i <= 10; ++i)
        feed.say(QStringLiteral("line %1").arg(i), QStringLiteral("folder"));
    clock.advance(10 * 160);
    ASSERT_EQ(feed.rowCount(), 9);
    EXPECT_EQ(feed.rowText(0), "line 2");
    const double expected[] = {0.18, 0.23, 0.34, 0.45, 0.56, 0.67, 0.78, 0.89, 1.0};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(feed.rowOpacity(i), expected[i], 1e-9) << i;

    // The secondary ink reads as the main text colour; any other colour marks the line.
    VK::Drawing light(false);
    EXPECT_EQ(feed.rowTextColor(8).rgb(), VK::text().light.rgb());
    feed.say(QStringLiteral("copies"), QStringLiteral("square.on.square"), VK::warn());
    clock.advance(160);
    EXPECT_EQ(feed.rowTextColor(8).rgb(), VK::warn().light.rgb());

    feed.clear();
    EXPECT_EQ(feed.rowCount(), 0);
}

TEST_F(FeedTest, StatusSwitchesTheLoaderOnlyWhenItMust)
{
    ActivityFeed feed;
    EXPECT_EQ(feed.loader()->mode(), VKOrbLoader::Mode::progress);
    feed.status(QStringLiteral("Reading Downloads"), QStringLiteral("12 of 40 files"), 0.3);
    EXPECT_EQ(feed.headline()->text(), "Reading Downloads");
    EXPECT_EQ(feed.detail()->text(), "12 of 40 files");
    EXPECT_DOUBLE_EQ(feed.loader()->progress(), 0.3);
    feed.status(QStringLiteral("Planning"), QStringLiteral("Finding folders"));
    EXPECT_EQ(feed.loader()->mode(), VKOrbLoader::Mode::assemble);
    EXPECT_DOUBLE_EQ(feed.loader()->progress(), 0.3);
    feed.status(QStringLiteral("Reading"), QString(), 0.5);
    EXPECT_EQ(feed.loader()->mode(), VKOrbLoader::Mode::progress);
}

// In Arabic the sentence and the counter under it both start at the right,
// at the same edge, as the lines of one paragraph.
TEST_F(FeedTest, NowDoingLinesShareTheirReadingEdge)
{
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        L::fixLanguageForRun(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        VK::apply(VK::Look::light);
        NowDoingLine line;
        line.resize(300, 60);
        line.start(7, L::t(QStringLiteral("Putting back"), QStringLiteral("يعيد إلى المكان")));
        QApplication::processEvents();
        const QImage drawn = line.grab().toImage();
        const QColor ground = drawn.pixelColor(drawn.width() / 2, drawn.height() - 1);
        // The reading edge of the ink in a band of rows, past the orb.
        auto edge = [&](int top, int bottom) {
            int found = arabic ? -1 : drawn.width();
            for (int y = top; y < bottom; ++y)
                for (int x = 34; x < drawn.width() - 34; ++x)
                    if (std::abs(drawn.pixelColor(x, y).lightness() - ground.lightness()) > 60)
                        found = arabic ? std::max(found, x) : std::min(found, x);
            return found;
        };
        const VKText* counter = line.findChild<VKText*>();
        ASSERT_TRUE(counter);
        const int split = counter->geometry().top();
        const int sentence = edge(0, split), counted = edge(split, drawn.height());
        ASSERT_TRUE(sentence > 0 && sentence < drawn.width() && counted > 0 && counted < drawn.width()) << "both lines drawn";
        EXPECT_NEAR(sentence, counted, 3);
        // Before the first file is done the orb's place still shows (its empty track),
        // so the block's edge is the orb's, in line with the panel's other rows.
        const QRect orb = line.loader()->geometry();
        int tracked = 0;
        for (int y = orb.top(); y <= orb.bottom(); ++y)
            for (int x = orb.left(); x <= orb.right(); ++x)
                tracked += std::abs(drawn.pixelColor(x, y).lightness() - ground.lightness()) > 12;
        EXPECT_GT(tracked, 20);
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    L::fixLanguageForRun(false);
    VK::apply(VK::Look::system);
}

// A renaming sentence too long for one line wraps into lines of about even
// length, never a long line over a short remainder, in either language.
TEST_F(FeedTest, AWrappedNowDoingSentenceKeepsItsLinesEven)
{
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        L::fixLanguageForRun(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        VK::apply(VK::Look::light);
        for (const int width : {300, 340, 372}) {
            SCOPED_TRACE(width);
            NowDoingLine line;
            line.resize(width, 80);
            line.start(40, L::t(QStringLiteral("Sorting"), QStringLiteral("ترتيب")));
            line.show(NowDoingLine::words(QStringLiteral("IMG_4471.jpg"), QStringLiteral("Pictures"), QStringLiteral("Beach trip 2025.jpg"), false), 18);
            QApplication::processEvents();
            const QImage drawn = line.grab().toImage();
            const QColor ground = drawn.pixelColor(drawn.width() / 2, drawn.height() - 1);
            const VKText* counter = line.findChild<VKText*>();
            ASSERT_TRUE(counter);
            // The sentence is the line's other text child, beside the orb and above the counter.
            const QWidget* words = nullptr;
            for (const QWidget* child : line.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (child != counter && child != line.loader())
                    words = child;
            ASSERT_TRUE(words);
            const int sentence = words->heightForWidth(words->width());
            ASSERT_EQ(qRound(sentence / QFontMetricsF(VKType::body()).lineSpacing()), 2) << "the sentence takes two lines here";
            // Its lines are equally tall: each half's inked width.
            auto inkedWidth = [&](int top, int bottom) {
                int left = drawn.width(), right = -1;
                for (int y = top; y < bottom; ++y)
                    for (int x = 34; x < drawn.width() - 34; ++x)
                        if (std::abs(drawn.pixelColor(x, y).lightness() - ground.lightness()) > 60) {
                            left = std::min(left, x);
                            right = std::max(right, x);
                        }
                return right - left;
            };
            const std::vector<int> widths {inkedWidth(0, sentence / 2), inkedWidth(sentence / 2, sentence)};
            EXPECT_GT(widths.back(), widths.front() / 2) << widths.front() << " over " << widths.back();
        }
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    L::fixLanguageForRun(false);
    VK::apply(VK::Look::system);
}

TEST_F(FeedTest, NowDoingCounterEasesAndJumpsWhenItShould)
{
    NowDoingLine line;
    EXPECT_TRUE(line.isHidden());
    line.start(40, QStringLiteral("Sorting"));
    EXPECT_FALSE(line.isHidden());
    EXPECT_EQ(line.sentence(), "Sorting 40 files");
    EXPECT_EQ(line.counterText(), "0 of 40");

    line.show(NowDoingLine::words("a.pdf", "Docs", std::nullopt, false), 40);
    EXPECT_EQ(TestSupport::seen(line.sentence()), "Moving a.pdf to Docs");
    EXPECT_EQ(TestSupport::seen(line.accessibleName()), "Moving a.pdf to Docs. 40 of 40");
    for (int i = 0; i < 6; ++i)
        clock.advance(NowDoing::CounterEase::tickMs);
    EXPECT_NEAR(double(line.shownCount()), 35, 2); // about 0.2 s in
    clock.advance(400);
    EXPECT_EQ(line.counterText(), "40 of 40");
    EXPECT_EQ(clock.pending(), 0);

    // A show during an easing restarts it from what is shown.
    line.start(100, QStringLiteral("Sorting"));
    line.show(std::nullopt, 50);
    clock.advance(200);
    const qint64 midway = line.shownCount();
    line.show(std::nullopt, 100);
    EXPECT_EQ(line.shownCount(), midway);
    clock.advance(500);
    EXPECT_EQ(line.shownCount(), 100);

    // Steps of one, falls and still motion set the counter at once.
    line.start(10, QStringLiteral("Sorting"));
    line.show(std::nullopt, 1);
    EXPECT_EQ(line.shownCount(), 1);
    line.show(std::nullopt, 0);
    EXPECT_EQ(line.shownCount(), 0);
    defaults.set(QStringLiteral("reduceMotion"), true);
    line.show(std::nullopt, 9);
    EXPECT_EQ(line.shownCount(), 9);

    line.start(0, QStringLiteral("Putting back"));
    line.show(std::nullopt, 0);
    EXPECT_DOUBLE_EQ(line.loader()->progress(), 1.0);
    EXPECT_TRUE(line.accessibleName().endsWith(". 0 of 0"));
    line.stop();
    EXPECT_TRUE(line.isHidden());
}

// The line keeps its size while sentences of one height follow each other,
// but a sentence that wraps still gets its second line, in a column of fixed
// width as in the window, and the widest count is never cut.
TEST_F(FeedTest, NowDoingLineGrowsForLongSentencesAndFitsEveryCount)
{
    defaults.set(QStringLiteral("reduceMotion"), true);
    QWidget column;
    column.setFixedWidth(260);
    auto* layout = new QVBoxLayout(&column);
    auto* line = new NowDoingLine;
    layout->addWidget(line);
    layout->addStretch(1);
    column.show();
    line->start(10000, QStringLiteral("Sorting"));
    auto settledHeight = [&](const QString& file) {
        line->show(NowDoingLine::words(file, "Docs", std::nullopt, false), 10);
        QApplication::processEvents();
        QApplication::processEvents();
        return line->height();
    };
    const int short1 = settledHeight("a.pdf");
    EXPECT_EQ(settledHeight("b.pdf"), short1);
    const QString longName = QStringLiteral("a rather long name that cannot possibly fit on one line of the side column.pdf");
    const int wrapped = settledHeight(longName);
    EXPECT_GT(wrapped, short1);
    for (QWidget* child : line->findChildren<QWidget*>()) {
        if (child->hasHeightForWidth()) {
            EXPECT_GE(child->height(), child->heightForWidth(child->width())) << "the wrapped sentence is cut";
        }
    }
    EXPECT_EQ(settledHeight("c.pdf"), short1);

    line->show(std::nullopt, 9999);
    auto* counter = line->findChild<VKText*>();
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->text(), L::n(9999) + " of " + L::n(10000)); // counted as every window counts
    EXPECT_GE(counter->width(), counter->fontMetrics().horizontalAdvance(counter->text()));
}

// The feed mid-run and the now-doing line renaming a file, light and dark, English and Arabic.
TEST_F(FeedTest, FeedScreenshots)
{
    defaults.set(QStringLiteral("reduceMotion"), true);
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            Backdrop page;
            page.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            page.resize(420, 560);
            auto* column = new QVBoxLayout(&page);
            column->setContentsMargins(24, 24, 24, 24);
            auto* feed = new ActivityFeed;
            auto* line = new NowDoingLine;
            column->addWidget(feed, 1);
            column->addWidget(line);
            feed->status(L::t("Reading Downloads", "قراءة التنزيلات"), L::t("18 of 40 files", "١٨ من ٤٠ ملفًا"), 0.45);
            const char* said[][2] = {{"Read IMG_4471.jpg", "قُرئ IMG_4471.jpg"}, {"A receipt from the pharmacy", "إيصال من الصيدلية"},
                {"Found a face in holiday.jpg", "وُجد وجه في holiday.jpg"}, {"Scanned invoice, March 2025", "فاتورة ممسوحة، مارس ٢٠٢٥"},
                {"2 copies of report.pdf", "نسختان من report.pdf"}};
            for (const auto& text : said)
                feed->say(L::t(text[0], text[1]), QStringLiteral("doc.text.fill"));
            feed->say(L::t("Places named: Lisbon", "أماكن مسماة: لشبونة"), QStringLiteral("mappin.and.ellipse"), VK::accentText());
            clock.advance(6 * 160);
            line->start(40, L::t("Sorting", "ترتيب"));
            line->show(NowDoingLine::words("IMG_4471.jpg", "Pictures", QStringLiteral("Beach trip 2025.jpg"), false), 18);
            page.show();
            const QString name = QStringLiteral("%1/feed-%2-%3.png")
                                     .arg(screenshotFolder(QStringLiteral("activity")), look == VK::Look::dark ? "dark" : "light",
                                         arabic ? "ar" : "en");
            EXPECT_TRUE(page.grab().save(name));
        }
    }
    VK::apply(VK::Look::system);
}
