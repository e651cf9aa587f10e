/*
 * Tests the dialog that asks whether a downloaded file may be moved to a suggested folder under a
 * suggested name. A fixed request goes through FileLink::question into FileConsent, first as a
 * live question answered by key presses and then as a bare message box for screenshots. The answer
 * arrives through a callback, so the first test waits for it instead of reading a return value.
 * Language, look and layout direction are set for the whole application, so they are set before a
 * dialog is built and put back at the end of the screenshots.
 */
#include "common/TestSupport.h"
#include "core/L.h"
#include "design/VK.h"
#include "design/VKAlert.h"
#include "sheets/FileConsent.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

// The file name carries markup and a line break on purpose, so the checks below can tell whether
// either one reaches the screen unchanged.
const FileLink::Request lease {QStringLiteral("/home/sam/Downloads/scan <b>0001\n.pdf"), QStringLiteral("varnok-mestra")};

FileLink::Question leaseQuestion()
{
    return FileLink::question(lease, QStringLiteral("Downloads / Documents / Home"), QStringLiteral("Tenancy Agreement.pdf"));
}

} // namespace

TEST(FileConsent, MoveIsReturnAndLeavingIsEscape)
{
    // The expected texts below are English, so the language must not depend on the machine that
    // runs the test.
    L::fixLanguageForRun(false);
    QWidget window;
    window.show();
    for (const auto& [key, expected] : std::vector<std::pair<Qt::Key, bool>> {{Qt::Key_Return, true}, {Qt::Key_Escape, false}}) {
        // Empty means no answer yet, which a plain bool could not tell apart from "leave it".
        std::optional<bool> answer;
        FileConsent::ask(leaseQuestion(), &window, [&answer](bool move) { answer = move; });
        auto* alert = window.findChild<QMessageBox*>("fileQuestion");
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        const QList<QAbstractButton*> buttons = VKAlert::buttons(alert);
        ASSERT_EQ(buttons.size(), 2);
        EXPECT_EQ(buttons[0]->text(), "Move");
        EXPECT_EQ(buttons[1]->text(), "Leave it where it is");
        // Names from outside are shown as plain text, markup included; a line break
        // inside a name reads as a space, so the name stays on one line.
        EXPECT_EQ(alert->textFormat(), Qt::PlainText);
        for (const QLabel* label : alert->findChildren<QLabel*>()) {
            // Labels without text show nothing, so their format does not matter.
            if (!label->text().isEmpty()) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
            }
        }
        EXPECT_EQ(TestSupport::seen(alert->text()).toStdString(), "Varnok Mestra asks Varnok Dossa to file “scan <b>0001 .pdf”");
        EXPECT_EQ(TestSupport::seen(alert->informativeText()).toStdString(),
            "Move it to Downloads / Documents / Home as “Tenancy Agreement.pdf”? It goes in Tresk's history, so Undo puts it back.");
        // The event goes straight to the alert, so the test does not depend on the window having
        // keyboard focus.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(alert, &press);
        // The callback may run later than the key press. The assertion also guards the dereference
        // below, since reading an empty optional is undefined.
        ASSERT_TRUE(TestSupport::waitFor([&answer] { return answer.has_value(); }));
        EXPECT_EQ(*answer, expected);
        // Lets events queued by the answer run before the next round asks again on the same
        // window.
        QApplication::processEvents();
    }
}

TEST(FileConsent, Screenshots)
{
    for (const bool arabic : {false, true}) {
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            L::fixLanguageForRun(arabic);
            QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            // A box from makeQuestion has no window as parent here, so the test owns it and
            // deletes it after each picture.
            std::unique_ptr<QMessageBox> alert(FileConsent::makeQuestion(leaseQuestion()));
            alert->show();
            QApplication::processEvents();
            EXPECT_EQ(alert->layoutDirection(), arabic ? Qt::RightToLeft : Qt::LeftToRight);
            // The look and language are part of the name, as in file-question-dark-ar.png, so the
            // four pictures do not overwrite each other.
            const QString path = QStringLiteral("%1/file-question-%2-%3.png")
                                     .arg(TestSupport::screenshotFolder("links"), look == VK::Look::dark ? "dark" : "light",
                                         arabic ? "ar" : "en");
            EXPECT_TRUE(alert->grab().toImage().save(path)) << path.toStdString();
            // Every button stands whole in the row that holds it, the default one too.
            for (const QAbstractButton* button : alert->findChildren<QAbstractButton*>())
                EXPECT_LE(button->geometry().bottom(), button->parentWidget()->rect().bottom()) << button->text().toStdString();
        }
    }
    // These settings outlive the test, so later tests in the same run would otherwise start in the
    // last combination, dark and right to left.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    L::fixLanguageForRun(false);
    VK::apply(VK::Look::system);
}
