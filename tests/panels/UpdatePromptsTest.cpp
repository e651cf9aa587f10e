/*
 * Builds the updater's dialogs one by one and checks their words, their buttons and what a click
 * sets off. The fixture gives a real updater its own defaults, clock and thread pool, and counts
 * install requests through onInstalling. Language, layout direction and look belong to the whole
 * application, so each test or TearDown has to put back what it changed. The last test saves a
 * picture of every dialog in each mix of language and look.
 */
#include "ActivityFixture.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "design/VK.h"
#include "design/VKAlert.h"
#include "panels/UpdatePrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThreadPool>

namespace {

const UpdatePrompts::About about {QStringLiteral("Varnok Dossa"), QStringLiteral("2.1"), QStringLiteral("300")};

// An offer one step above the installed 2.1. The checksum is only filler of the right length, 64
// hex digits for SHA-256.
VarnokUpdate::Feed feed22()
{
    VarnokUpdate::Feed feed;
    feed.version = QStringLiteral("2.2");
    feed.sha256 = QString(64, QLatin1Char('a'));
    return feed;
}

// An updater whose answers the test reads; nothing it starts reaches the network.
class UpdatePromptsTest : public testing::Test {
protected:
    void SetUp() override
    {
        Updater::Setup setup;
        setup.defaults = &defaults;
        setup.clock = &clock;
        setup.pool = &pool;
        updater = std::make_unique<Updater>(setup);
        updater->onInstalling = [this] { ++installs; };
    }
    // Work in the pool ends first, then the events it may have posted are delivered while the
    // updater and the counter still exist. Direction and look are reset last, for the next test.
    void TearDown() override
    {
        pool.waitForDone();
        QApplication::processEvents();
        qApp->setLayoutDirection(Qt::LeftToRight);
        VK::apply(VK::Look::light);
    }

    // These three stand before the updater, which is given their addresses: members are destroyed
    // in reverse order, so the updater goes first.
    Defaults defaults;
    FakeClock clock;
    QThreadPool pool;
    std::unique_ptr<Updater> updater;
    int installs = 0;
};

// Keeps the order of VKAlert::buttons, which the offer test also clicks by: 0 is Update Now, 1 is
// Later.
QStringList buttonTexts(QMessageBox* alert)
{
    QStringList texts;
    for (QAbstractButton* button : VKAlert::buttons(alert))
        texts << button->text();
    return texts;
}

} // namespace

TEST_F(UpdatePromptsTest, TheOfferHandsItsAnswerBack)
{
    for (const bool updateNow : {false, true}) {
        QMessageBox* alert = UpdatePrompts::offer(*updater, feed22(), about, nullptr);
        EXPECT_EQ(TestSupport::seen(alert->text()), QStringLiteral("Varnok Dossa 2.2 is ready"));
        EXPECT_EQ(alert->informativeText(), QStringLiteral("A newer version is available. You have 2.1."));
        EXPECT_EQ(buttonTexts(alert), (QStringList {QStringLiteral("Update Now"), QStringLiteral("Later")}));
        EXPECT_EQ(alert->defaultButton(), VKAlert::buttons(alert).first());
        // Later is clicked in the first pass and must leave the count at 0; Update Now in the
        // second raises it to 1. The counter is not reset between passes, so the order matters.
        VKAlert::buttons(alert)[updateNow ? 0 : 1]->click();
        QApplication::processEvents();
        EXPECT_EQ(installs, updateNow ? 1 : 0);
    }
}

TEST_F(UpdatePromptsTest, ThePackageManagerAlertAndTheFailureSayWhy)
{
    // The language is switched before each alert is built. TearDown does not restore it, so the
    // test ends by switching it back itself.
    L::fixLanguageForRun(true);
    QMessageBox* alert = UpdatePrompts::notice(Updater::Notice::packageManager, about, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("التحديثات تأتي من مدير الحزم"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("ثُبّتت هذه النسخة من Varnok Dossa بمدير الحزم في نظامك. حدّثها من هناك."));
    alert->close();
    L::fixLanguageForRun(false);
    // The outcome's second value is the system's own reason, which the alert puts after the colon.
    alert = UpdatePrompts::failure(UpdateInstall::Outcome {VarnokUpdate::Failure::replace, QStringLiteral("No space left on device"), {}}, nullptr);
    EXPECT_EQ(alert->text(), QStringLiteral("The update didn't install"));
    EXPECT_EQ(TestSupport::seen(alert->informativeText()), QStringLiteral("Couldn't replace the app: No space left on device"));
    alert->close();
    // In Arabic the system's reason reads in Arabic too.
    L::fixLanguageForRun(true);
    alert = UpdatePrompts::failure(UpdateInstall::Outcome {VarnokUpdate::Failure::replace, QStringLiteral("No space left on device"), {}}, nullptr);
    EXPECT_EQ(TestSupport::seen(alert->informativeText()), QStringLiteral("تعذّر استبدال التطبيق: لا توجد مساحة كافية على القرص"));
    alert->close();
    L::fixLanguageForRun(false);
}

// Every window of the updater as a person sees it: light and dark, English and Arabic.
TEST_F(UpdatePromptsTest, Screenshots)
{
    // The window is built only when show is called, so it is made under the language, direction
    // and look set just before.
    struct Shot {
        const char* name;
        std::function<QWidget*()> show;
    };
    const Shot shots[] {
        {"offer", [this] { return UpdatePrompts::offer(*updater, feed22(), about, nullptr); }},
        {"up-to-date", [] { return UpdatePrompts::notice(Updater::Notice::upToDate, about, nullptr); }},
        {"updating", [] { return UpdatePrompts::progress(about.appName, nullptr); }},
        {"install-failed", [] {
             return UpdatePrompts::failure(UpdateInstall::Outcome {VarnokUpdate::Failure::replace, QStringLiteral("No space left on device"), {}}, nullptr);
         }},
        {"package-manager", [] { return UpdatePrompts::notice(Updater::Notice::packageManager, about, nullptr); }},
    };
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        qApp->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            for (const Shot& shot : shots) {
                // The condition of the wait below never holds, so it runs for its full 900 ms.
                QWidget* shown = shot.show();
                // The spinner assembles before it turns: the picture shows it turning.
                TestSupport::waitFor([] { return false; }, 900);
                // The offer in dark Arabic becomes offer-dark-ar.png.
                const QString name = QStringLiteral("%1-%2-%3.png").arg(QString::fromLatin1(shot.name), look == VK::Look::dark ? "dark" : "light", arabic ? "ar" : "en");
                // Each picture is saved in two folders: 5 windows, 2 looks and 2 languages make 20
                // pictures and 40 files.
                for (const char* area : {"update", "updates"})
                    EXPECT_TRUE(shown->grab().save(screenshotFolder(QString::fromLatin1(area)) + QLatin1Char('/') + name));
                shown->close();
                QApplication::processEvents();
            }
        }
    }
}
