#include "SettingsFixture.h"

#include "planning/RuleStore.h"
#include "settings/AccountPage.h"
#include "settings/GeneralPage.h"
#include "settings/HistoryPage.h"

#include <QDialog>
#include <QScrollArea>
#include <QScrollBar>

// Every page and the sign-in sheet as a person sees them, light and dark,
// English and Arabic, over a support folder with a little of everything.
TEST_F(SettingsTest, Screenshots)
{
    remembered.projects.remember(QStringLiteral("Meridar"), QStringLiteral("MRD"));
    remembered.projects.remember(QStringLiteral("Meridar"), QStringLiteral("Meridar Airways"));
    remembered.projects.remember(QStringLiteral("Halden Studio"));
    model = {true, QStringLiteral("A local language model is on. Folder names are improved on this computer.")};
    account.isSignedIn = [] { return true; };
    account.email = [] { return std::optional<QString>(QStringLiteral("sam@example.com")); };
    account.signIn = [] {};
    account.signOut = [] {};
    // What a person has after a few weeks, in the language they used: two
    // rules, watched folders in their home, a sort and a watched folder's rules
    // at work in the history, under the titles the program gives them.
    const auto settleIn = [this](bool arabic) {
        support = SupportFolder {temp.path() + (arabic ? QStringLiteral("/support-ar") : QStringLiteral("/support-en")), false};
        ASSERT_TRUE(support.make());
        RuleStore store(support);
        Rule invoices;
        invoices.pattern = QStringLiteral("invoice");
        invoices.folder = QStringLiteral("Invoices");
        Rule installers;
        installers.pattern = QStringLiteral("*.dmg");
        installers.folder = QStringLiteral("~/Installers");
        installers.isEnabled = false;
        store.setRules({invoices, installers});
        const QString home = QDir::homePath();
        store.setWatchedFolders({home + QStringLiteral("/Downloads"), home + QStringLiteral("/Documents/Scans"),
            home + QStringLiteral("/Pictures/Screenshots")});
        const Journal journal(support);
        const auto sorted = [&](const QString& title, int count) {
            std::vector<Mover::Pair> pairs;
            for (int i = 0; i < count; ++i)
                pairs.push_back({file(QStringLiteral("%1 %2.txt").arg(title).arg(i)), root + QStringLiteral("/Documents")});
            return Mover::perform(journal, pairs, title, root);
        };
        // An older sort already put back, which has nothing left to undo.
        Mover::undo(journal, sorted(L::t(QStringLiteral("Sorted Desktop"), QStringLiteral("رُتّب Desktop")), 4));
        sorted(L::t(QStringLiteral("Sorted Downloads"), QStringLiteral("رُتّب Downloads")), 12);
        sorted(QStringLiteral("Rules in Downloads"), 1);
    };

    const QStringList pages {QStringLiteral("general"), QStringLiteral("projects"), QStringLiteral("rules"), QStringLiteral("watched"),
        QStringLiteral("history"), QStringLiteral("account")};
    const QString folder = TestSupport::screenshotFolder(QStringLiteral("settings"));
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        settleIn(arabic);
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            const QString suffix = QStringLiteral("-%1-%2.png").arg(look == VK::Look::dark ? "dark" : "light", arabic ? "ar" : "en");
            SettingsWindowController& settings = shown();
            ASSERT_TRUE(TestSupport::waitFor([&] { return !settings.history()->isReading(); }));
            for (int i = 0; i < SettingsWindowController::pageCount; ++i) {
                settings.showTab(i);
                // A page shown for the first time settles its wrapped lines over a few layout passes.
                for (int pass = 0; pass < 3; ++pass)
                    QApplication::processEvents();
                EXPECT_TRUE(settings.grab().save(folder + QStringLiteral("/") + pages[i] + suffix));
                // A page at rest shows no scroller: it floats over a list only while it moves.
                for (const QScrollBar* resting : settings.findChildren<QScrollBar*>())
                    EXPECT_FALSE(resting->isVisible()) << pages[i].toStdString() << suffix.toStdString();
            }
            // The General page's lower half: privacy, the sibling apps and the promises.
            settings.showTab(0);
            ASSERT_TRUE(TestSupport::waitFor([&] { return settings.general()->modelAnswered(); }));
            QScrollBar* bar = settings.general()->findChild<QScrollArea*>()->verticalScrollBar();
            bar->setValue(bar->maximum());
            QApplication::processEvents();
            EXPECT_TRUE(settings.grab().save(folder + QStringLiteral("/general-end") + suffix));
            // The sign-in sheet, as it opens over a signed-out page.
            account.isSignedIn = [] { return false; };
            settings.account()->refreshAccount();
            settings.account()->showSignIn();
            QDialog* sheet = settings.account()->signInSheet();
            ASSERT_NE(sheet, nullptr);
            QApplication::processEvents();
            EXPECT_TRUE(sheet->grab().save(folder + QStringLiteral("/signin") + suffix));
            sheet->close();
            account.isSignedIn = [] { return true; };
            window.reset();
        }
    }
}
