/*
 * Saves pictures of the main window with lock toasts, and of the decide sheet with its Lock
 * button, to be looked at by a person. The fixture swaps in its own settings and builds a TidyRun
 * that the windows work on. For each language and look the test sets the global state first, then
 * makes the window and texts, shows them and saves them through shoot. A few checks guard what is
 * in the picture, such as the toast's place and the enabled button.
 */
#include "mainwindow/MainWindow.h"

#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "design/VK.h"
#include "design/VKButton.h"
#include "design/VKMotion.h"
#include "design/VKToast.h"
#include "mainwindow/Tours.h"
#include "panels/HomeScreen.h"
#include "panels/Toast.h"
#include "panels/VaultLockTexts.h"
#include "planning/Remembered.h"
#include "run/WorkPools.h"
#include "sheets/DecideSheet.h"
#include "sheets/QuestionsSheet.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Lock in Cofra as a person sees it: the decide sheet's Lock button and the
// toasts of a lock over the main window, in both looks and both languages.
class CofraScreenshotsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's own settings take over first, so the keys set below are written there and not
        // into the standard ones.
        Defaults::replaceStandard(&defaults);
        defaults.set(Tours::guidedKey, true);
        defaults.set(VKMotion::reduceMotionKey, true);
        QuestionsSheet::setAsks(false);
        run = std::make_unique<TidyRun>(pools, remembered, SupportFolder::standard());
        // In a folder named as a person's would be: the sheet shows where the file lies.
        ASSERT_TRUE(TestSupport::writeFile(dir.filePath(QStringLiteral("Downloads/Passport scan.pdf")), "scan"));
    }
    void TearDown() override
    {
        // The run was built on the pools, so it goes before they shut down. The rest puts back
        // state shared by the whole process, and the standard settings must stop pointing at the
        // member before it is destroyed.
        run.reset();
        pools.shutdown();
        Defaults::replaceStandard(nullptr);
        QuestionsSheet::setAsks(true);
        L::fixLanguageForRun(false);
        QApplication::setLayoutDirection(Qt::LeftToRight);
        VK::apply(VK::Look::system);
    }
    void shoot(QWidget& widget, const QString& name, VK::Look look, bool arabic)
    {
        // Pending layout and paint work is done before the grab. The name joins its parts, as in
        // "toast-locked-dark-ar.png", so the rounds do not overwrite each other.
        QApplication::processEvents();
        const QString path = QStringLiteral("%1/%2-%3-%4.png")
                                 .arg(TestSupport::screenshotFolder(QStringLiteral("cofra")), name,
                                      look == VK::Look::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                      arabic ? QStringLiteral("ar") : QStringLiteral("en"));
        EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
    }

    QTemporaryDir dir;
    Defaults defaults;
    WorkPools pools;
    Remembered remembered;
    std::unique_ptr<TidyRun> run;
};

} // namespace

TEST_F(CofraScreenshotsTest, TheDecideSheetsLockButtonAndTheToastsOfALock)
{
    const QString file = QStringLiteral("Passport scan.pdf");
    // Two languages and two looks make four rounds, each with four toasts and one sheet: 20
    // pictures in all.
    for (const bool arabic : {false, true}) {
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            L::fixLanguageForRun(arabic);
            QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            // Made anew in each round, after look, language and direction are set, so nothing is
            // left over from the round before.
            MainWindow window(*run);
            window.resize(1200, 800);
            window.show();
            const struct {
                const char* name;
                QString text;
                QString symbol;
            } toasts[] = {
                {"locking", VaultLockTexts::lockingOne(file), QStringLiteral("lock.fill")},
                {"locked", VaultLockTexts::lockedOne(file), QStringLiteral("lock.shield.fill")},
                {"warning", VaultLockTexts::withProblems(2, VaultLockTexts::folder(QStringLiteral("Photos"))),
                 QStringLiteral("exclamationmark.triangle.fill")},
                {"connect", VaultLockTexts::connectAskLong(), QStringLiteral("lock.shield")},
            };
            for (const auto& toast : toasts) {
                Toast::show(toast.text, toast.symbol, &window);
                // Waits until the window has a toast, because the card is searched for right after
                // this.
                ASSERT_TRUE(TestSupport::waitFor([&] { return VKToast::showing(&window) > 0; }));
                // Over the home screen a notice stands on the radar, clear of the folder column's lines.
                const QWidget* card = window.findChild<QWidget*>(VKToast::cardID);
                ASSERT_TRUE(card && window.homeScreen() && window.homeScreen()->isVisible());
                EXPECT_TRUE(window.homeScreen()->noticeRoom(&window).contains(card->geometry())) << toast.name;
                shoot(window, QStringLiteral("toast-") + QLatin1String(toast.name), look, arabic);
            }

            std::vector<DariVado> items {DariVado(dir.filePath(QStringLiteral("Downloads/") + file), DariVado::Kind::pdf, 4, std::nullopt, std::nullopt)};
            DecideSheet sheet(items, [] { return VizeVuzi(); }, {QStringLiteral("Documents")}, remembered, {}, {});
            // The handler does nothing, as nothing is pressed here; it is set before the button is
            // checked and the sheet is shown.
            sheet.setOnLock([](const DariVado&) {});
            ASSERT_TRUE(sheet.lockButton()->isEnabled());
            sheet.show();
            shoot(sheet, QStringLiteral("decide-lock"), look, arabic);
        }
    }
}
