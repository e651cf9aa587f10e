/*
 * Renders the activity window to PNG files, one for each pairing of language and look, and checks
 * a few visible facts before each grab. The first test fills a journal with real moves and
 * put-backs on a fake clock and opens one card; the second shows a window over a journal with no
 * entries. Both swap process-wide state first (settings, look, layout direction, and in the first
 * test the clock), build a new window per picture, and undo the swaps at the end.
 */
#include "ActivityFixture.h"

#include "core/Clock.h"
#include "core/Defaults.h"
#include "moves/PutBack.h"
#include "moves/Savings.h"
#include "design/VKLabel.h"
#include "panels/ActivityWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <QThreadPool>

// The window as a person sees it: a few actions, one partly put back and
// opened, one whole put back, a folder made by hand; light and dark, English
// and Arabic.
TEST_F(ActivityTest, ActivityWindowScreenshots)
{
    FakeClock clock(QDateTime::currentDateTimeUtc());
    Clock::replace(&clock);
    Defaults defaults;
    Defaults::replaceStandard(&defaults);
    // With motion on, a grab could catch a transition halfway, the more so as the fake clock moves
    // only when told to.
    defaults.set(QStringLiteral("reduceMotion"), true);

    // Unlike the fixture's sort(), this names its files .pdf, which the check on shortened names
    // below relies on, and moves the clock on before each batch.
    auto many = [&](const QString& title, const QString& folder, const QString& stem, int count) {
        std::vector<Mover::Pair> pairs;
        for (int i = 0; i < count; ++i)
            pairs.push_back({file(QStringLiteral("%1 %2.pdf").arg(stem).arg(i + 1)), root + QLatin1Char('/') + folder});
        clock.advance(3 * 60 * 1000); // each action a few minutes after the last
        return Mover::perform(journal, pairs, title, root);
    };
    const Batch undone = many(QStringLiteral("Sorted Downloads"), QStringLiteral("Pictures/Holiday"), QStringLiteral("IMG"), 4);
    // Without a second value the whole batch goes back; the later call passes 2 and leaves its
    // batch partly put back.
    PutBack::run(journal, {undone.id, std::nullopt});
    Mover::makeFolder(journal, root, root, QStringLiteral("Receipts"));
    many(QStringLiteral("Duplicates in Downloads"), QStringLiteral("Duplicates"), QStringLiteral("copy of report"), 2);
    const Batch partly = many(QStringLiteral("Sorted Downloads"), QStringLiteral("Documents/Invoices 2025"),
        QStringLiteral("invoice from the electricity company for the quarter"), 6);
    PutBack::run(journal, {partly.id, 2});
    Savings::setBytesFreed(3'450'000'000);

    QThreadPool pool;
    for (const bool arabic : {false, true}) {
        // The scope restores only the language at the end of each pass, so the layout direction is
        // set by hand here and reset after the loops.
        LanguageScope language(arabic);
        qApp->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // Each batch keeps the title the program gave it in the language it ran in.
        const std::pair<QString, QString> titles[] = {{QStringLiteral("Sorted Downloads"), QStringLiteral("رُتّب Downloads")},
            {QStringLiteral("Duplicates in Downloads"), QStringLiteral("النسخ المكررة في Downloads")},
            {QStringLiteral("New folder in Downloads"), QStringLiteral("مجلد جديد في Downloads")}};
        // Titles are matched in both languages, so a batch is found whichever one it was last
        // saved in. Each batch is a copy and only its title changes, so the id in `partly` still
        // names the same action.
        for (Batch batch : journal.all())
            for (const auto& [english, arabicTitle] : titles)
                if (batch.title == english || batch.title == arabicTitle) {
                    batch.title = arabic ? arabicTitle : english;
                    EXPECT_TRUE(journal.save(batch));
                }
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            ActivityWindow window(pool, journal);
            window.present();
            window.toggleFiles(partly.id);
            window.resize(780, 720);
            // The picture waits for the opened card's rows and for the list to take its full height.
            auto* list = window.findChild<QScrollArea*>();
            ASSERT_TRUE(list && list->widget());
            // Six labels are the six invoices of the one opened card. The wait ends after 3
            // seconds even if they are not there.
            waitUntil([&] {
                return window.findChildren<VKText*>(QStringLiteral("activitySource")).size() == 6
                    && list->widget()->height() >= list->widget()->minimumSizeHint().height();
            }, 3000);
            // The condition never holds, so this is a plain pause of about 30 ms with the event
            // loop running.
            waitUntil([] { return false; }, 30);
            // Pictured at rest, with the pointer elsewhere: the list shows no scroller.
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(list, &leave);
            EXPECT_FALSE(window.findChild<QScrollBar*>(QStringLiteral("overlayScroller"))->isVisible());
            EXPECT_FALSE(window.emptyState()->isVisible());
            // A long file name gives up its middle on one line and keeps its extension.
            const auto sources = window.findChildren<VKText*>(QStringLiteral("activitySource"));
            ASSERT_FALSE(sources.isEmpty());
            for (const VKText* source : sources) {
                EXPECT_TRUE(TestSupport::seen(source->shownText()).endsWith(QStringLiteral(".pdf")))
                    << source->shownText().toStdString();
                // The 4 pixels are slack for one line: at a font height of 16 the limit is 20,
                // while two lines would need about 32.
                EXPECT_LE(source->sizeHint().height(), QFontMetrics(source->font()).height() + 4) << "one line";
            }
            const QString name = QStringLiteral("%1/window-%2-%3.png")
                                     .arg(screenshotFolder(QStringLiteral("activity")), look == VK::Look::dark ? "dark" : "light",
                                         arabic ? "ar" : "en");
            EXPECT_TRUE(window.grab().save(name));
        }
    }
    VK::apply(VK::Look::system);
    qApp->setLayoutDirection(Qt::LeftToRight);
    // The settings and the clock are locals of this test, so both are unhooked before they are
    // destroyed.
    Defaults::replaceStandard(nullptr);
    Clock::replace(nullptr);
}

// Before anything was ever sorted: the window says so instead of standing empty.
TEST_F(ActivityTest, EmptyActivityWindowScreenshots)
{
    Defaults defaults;
    Defaults::replaceStandard(&defaults);
    defaults.set(QStringLiteral("reduceMotion"), true);
    const Journal empty {SupportFolder {temp.path() + QStringLiteral("/nothing yet"), false}};
    QThreadPool pool;
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        qApp->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            ActivityWindow window(pool, empty);
            window.present();
            window.resize(780, 560);
            // There are no rows to wait for here; the pause only lets pending events run before
            // the checks.
            waitUntil([] { return false; }, 30);
            EXPECT_TRUE(window.batches().empty());
            EXPECT_TRUE(window.emptyState()->isVisible());
            EXPECT_FALSE(window.findChild<QLineEdit*>()->isEnabled()) << "nothing to search yet";
            EXPECT_FALSE(window.summaryLabel()->isVisible()) << "the empty state says it once";
            // The "window-empty" prefix keeps these pictures from overwriting the first test's,
            // which go to the same folder.
            const QString name = QStringLiteral("%1/window-empty-%2-%3.png")
                                     .arg(screenshotFolder(QStringLiteral("activity")), look == VK::Look::dark ? "dark" : "light",
                                         arabic ? "ar" : "en");
            EXPECT_TRUE(window.grab().save(name));
        }
    }
    VK::apply(VK::Look::system);
    qApp->setLayoutDirection(Qt::LeftToRight);
    Defaults::replaceStandard(nullptr);
}
