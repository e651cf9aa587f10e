/*
 * Checks the question shown before another app may read a folder: its wording in English and
 * Arabic, the answer each key gives, and its looks. The language, look and layout direction are
 * set for the whole program, so each test fixes the language it needs first, and those that switch
 * put things back for the tests that follow.
 */
#include "common/TestSupport.h"
#include "core/L.h"
#include "design/VK.h"
#include "design/VKAlert.h"
#include "sheets/ScanConsent.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// The question shows neither value as it stands: the path becomes "Downloads" and the id becomes
// "Varnok Mestra".
const ScanLink::Request downloads {QStringLiteral("/home/sam/Downloads"), QStringLiteral("varnok-mestra"), false};

} // namespace

TEST(ScanConsent, TheQuestionNamesTheAppAndTheFolder)
{
    L::fixLanguageForRun(false);
    EXPECT_EQ(TestSupport::seen(ScanConsent::message(downloads)), "Let Varnok Mestra read “Downloads”?");
    EXPECT_TRUE(TestSupport::seen(ScanConsent::detail(downloads)).startsWith("Varnok Dossa reads the files"));
    L::fixLanguageForRun(true);
    EXPECT_EQ(TestSupport::seen(ScanConsent::message(downloads)), "هل تسمح لـ Varnok Mestra بقراءة «Downloads»؟");
    L::fixLanguageForRun(false);
}

TEST(ScanConsent, ReturnAllowsOnceAndEscapeRefuses)
{
    L::fixLanguageForRun(false);
    QWidget window;
    window.show();
    for (const auto& [key, expected] : std::vector<std::pair<Qt::Key, ScanLink::Answer>> {
             {Qt::Key_Return, ScanLink::Answer::once}, {Qt::Key_Escape, ScanLink::Answer::no}}) {
        // Stays empty until the callback runs, so a missing answer can't be mistaken for a no.
        std::optional<ScanLink::Answer> answer;
        ScanConsent::ask(downloads, &window, [&answer](ScanLink::Answer given) { answer = given; });
        auto* alert = window.findChild<QMessageBox*>("scanQuestion");
        ASSERT_TRUE(alert);
        const QList<QAbstractButton*> buttons = VKAlert::buttons(alert);
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_EQ(buttons[0]->text(), "Allow once");
        EXPECT_EQ(buttons[1]->text(), "Don’t allow");
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // Sent straight to the alert, so the test doesn't depend on which window has the focus.
        QApplication::sendEvent(alert, &press);
        ASSERT_TRUE(TestSupport::waitFor([&answer] { return answer.has_value(); }));
        EXPECT_EQ(*answer, expected);
        // Lets the answered alert finish its work before the next round looks one up by the same
        // name.
        QApplication::processEvents();
    }
}

TEST(ScanConsent, Screenshots)
{
    for (const bool arabic : {false, true}) {
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            L::fixLanguageForRun(arabic);
            QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            // Built after the language is set, because its texts are made here.
            std::unique_ptr<QMessageBox> alert(ScanConsent::makeQuestion(downloads));
            alert->show();
            QApplication::processEvents();
            const QString path = QStringLiteral("%1/question-%2-%3.png")
                                     .arg(TestSupport::screenshotFolder("scans"), look == VK::Look::dark ? "dark" : "light",
                                         arabic ? "ar" : "en");
            EXPECT_TRUE(alert->grab().toImage().save(path)) << path.toStdString();
        }
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
    L::fixLanguageForRun(false);
    VK::apply(VK::Look::system);
}
