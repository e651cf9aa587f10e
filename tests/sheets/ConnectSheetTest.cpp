/*
 * Checks the sheet that asks to connect a sibling app and the list of siblings that may connect.
 * The sheet tests build it with or without an account, read its parts, and collect what onAnswer
 * receives from keys and buttons. The list tests read and change VKTrust, which works on a static
 * defaults pointer, so each of them first sets up a TrustStore. Look, language and layout
 * direction are shared by the whole process too, and the code that renders every variant puts them
 * back afterwards.
 */
#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "design/VK.h"
#include "design/VKButton.h"
#include "design/VarnokOrb.h"
#include "sheets/VKConnectSheet.h"
#include "sheets/VKTrustedAppsList.h"
#include "suite/VKTrust.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// The language is read at the time of the call, so it has to be fixed before the sheet is built.
// The last entry has no detail line, which covers a permission with a title alone.
std::vector<VKPermission> samplePermissions()
{
    if (L::isArabic())
        return {{"folder", "قراءة المجلدات التي تختارها", QString("المجلد الذي تختاره فقط، ولا شيء غيره.")},
            {"doc.text.magnifyingglass", "معرفة ما في ملفاتها", QString("الأنواع والتواريخ والنصوص، لاقتراح أماكنها.")},
            {"link", "الرد عليه بالنتيجة", std::nullopt}};
    return {{"folder", "Read the folders you choose", QString("Only the folder you pick, nothing else.")},
        {"doc.text.magnifyingglass", "Learn what's in their files", QString("Kinds, dates and text, to suggest where they go.")},
        {"link", "Answer it with the result", std::nullopt}};
}

// The caller owns the returned sheet. Passing false for verified stands for an app whose signature
// was not confirmed.
VKConnectSheet* sheetWith(const std::optional<VKConnectAccount>& account, bool verified = true)
{
    return new VKConnectSheet(VKConnectApp::installed("com.varnok.glimra"), VKConnectApp::thisProgram(), samplePermissions(), account, verified);
}

// Each window in both looks and both languages, as <name>-<look>-<language>.png.
void everyLook(const QString& name, const std::function<QWidget*()>& make)
{
    for (const bool arabic : {false, true}) {
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            VK::apply(look);
            L::fixLanguageForRun(arabic);
            QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            // The window is made only after look, language and direction are set, because its
            // texts are chosen while it is being built. A window made once and reused would keep
            // the first language.
            std::unique_ptr<QWidget> window(make());
            window->show();
            QApplication::processEvents();
            const QString path = QStringLiteral("%1/%2-%3-%4.png")
                                     .arg(TestSupport::screenshotFolder("suite"), name, look == VK::Look::dark ? "dark" : "light", arabic ? "ar" : "en");
            EXPECT_TRUE(window->grab().toImage().save(path)) << path.toStdString();
        }
    }
    // These settings outlive the function, so they are put back for the tests that run after it.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    L::fixLanguageForRun(false);
    VK::apply(VK::Look::system);
}

// Points VKTrust at a fresh store for as long as this object lives, so no test sees another's
// trust settings. The destructor body runs before the store member is destroyed, so the pointer is
// cleared while the store still exists. Create it before the first use of VKTrust.
struct TrustStore {
    Defaults store;
    TrustStore() { VKTrust::defaults = &store; }
    ~TrustStore() { VKTrust::defaults = nullptr; }
};

} // namespace

TEST(ConnectSheet, TheAccountDecidesTheBadgeAndTheButton)
{
    L::fixLanguageForRun(false);
    {
        std::unique_ptr<VKConnectSheet> sheet(sheetWith(std::nullopt));
        EXPECT_FALSE(sheet->badge());
        EXPECT_EQ(sheet->connectButton()->text(), "Connect");
        EXPECT_EQ(TestSupport::seen(sheet->title()), "Connect Varnok Glimra to Varnok Dossa");
    }
    // The program shows its own orb, not a stock folder, even before a window icon is set.
    ASSERT_TRUE(QApplication::windowIcon().isNull());
    EXPECT_EQ(VKConnectApp::thisProgram().icon.pixmap(QSize(32, 32)).toImage(), VarnokOrb::appIcon().pixmap(QSize(32, 32)).toImage());
    // A missing name and an empty one must act alike: the address takes the name's place on the
    // button, and the badge is 42 high instead of the 48 it has with both lines.
    for (const std::optional<QString>& noName : {std::optional<QString>(), std::optional<QString>("")}) {
        std::unique_ptr<VKConnectSheet> sheet(sheetWith(VKConnectAccount {noName, "sam@example.com"}));
        ASSERT_TRUE(sheet->badge());
        EXPECT_EQ(sheet->badge()->height(), 42);
        EXPECT_EQ(TestSupport::seen(sheet->connectButton()->text()), "Continue as sam@example.com");
    }
    std::unique_ptr<VKConnectSheet> named(sheetWith(VKConnectAccount {"Sam Rivers", "sam@example.com"}));
    ASSERT_TRUE(named->badge());
    EXPECT_EQ(named->badge()->height(), 48);
    EXPECT_EQ(TestSupport::seen(named->connectButton()->text()), "Continue as Sam Rivers");
    EXPECT_TRUE(named->signatureLine());
    std::unique_ptr<VKConnectSheet> unchecked(sheetWith(std::nullopt, false));
    EXPECT_FALSE(unchecked->signatureLine());
}

TEST(ConnectSheet, InitialsComeFromTheNameElseTheAddress)
{
    struct Case {
        std::optional<QString> name;
        QString email;
        QString initials;
    };
    // A name of several words gives the first letters of the first two, and a single word gives
    // its first two letters. Without a name, the part of the address before the @ is split the
    // same way, except that a lone "x" can give only "X". Hyphens split words too, so "jo-ann_lee"
    // gives J and A. With no letters at all, as in "@@", the result is empty.
    for (const Case& c : std::vector<Case> {{"first second third", "a@b.c", "FS"}, {"solo", "a@b.c", "SO"},
             {std::nullopt, "first.second@example.com", "FS"}, {std::nullopt, "x@example.com", "X"}, {"", "x@example.com", "X"},
             {std::nullopt, "@@", ""}, {"jo-ann_lee", "", "JA"}})
        EXPECT_EQ((VKConnectAccount {c.name, c.email}).initials(), c.initials) << c.email.toStdString();
}

TEST(ConnectSheet, EscapeDeclinesReturnConnectsAndTheAnswerComesFirst)
{
    for (const auto& [key, expected] : std::vector<std::pair<Qt::Key, bool>> {{Qt::Key_Escape, false}, {Qt::Key_Return, true}}) {
        auto* sheet = sheetWith(std::nullopt);
        std::vector<bool> answers;
        bool dialogStillShown = false;
        // Notes whether the dialog is still visible at the moment of the answer, which is how the
        // test proves that the answer comes before the closing.
        sheet->onAnswer = [&](bool connect) {
            answers.push_back(connect);
            dialogStillShown = sheet->dialog() && sheet->dialog()->isVisible();
        };
        sheet->open();
        // The dialog may delete itself once closed. QPointer then turns null, so the checks below
        // never touch a dead object.
        QPointer<QDialog> dialog = sheet->dialog();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(TestSupport::waitFor([&] { return dialog->isVisible(); }, 5000));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so the answer can be checked on the next
        // line without waiting.
        QApplication::sendEvent(dialog, &press);
        EXPECT_EQ(answers, std::vector<bool> {expected});
        EXPECT_TRUE(dialogStillShown);
        EXPECT_TRUE(TestSupport::waitFor([&] { return !dialog || !dialog->isVisible(); }, 5000));
        // Only a dialog that was hidden but not deleted is left to remove here.
        if (dialog)
            delete dialog;
    }
}

TEST(ConnectSheet, TheButtonsAnswerOnce)
{
    std::unique_ptr<VKConnectSheet> sheet(sheetWith(std::nullopt));
    std::vector<bool> answers;
    sheet->onAnswer = [&](bool connect) { answers.push_back(connect); };
    // The first answer settles it: declining gives false, and the later click on Connect adds
    // nothing.
    sheet->laterButton()->click();
    sheet->connectButton()->click();
    EXPECT_EQ(answers, std::vector<bool> {false});
}

TEST(TrustedAppsList, ShowsEverySiblingButThisOneAndUntickingTurnsItOff)
{
    TrustStore trust;
    // An installed sibling shows its own icon: a small drawn one stands in for it.
    const QString sarnetIcon = TestSupport::home() + "/data/sarnet.png";
    QImage drawn(64, 64, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is saved below.
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2f, 0x9e, 0x6e));
        painter.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(32, 32), 12, 12);
    }
    ASSERT_TRUE(drawn.save(sarnetIcon));
    // The desktop entry names the picture by its full path. It is written before the list is
    // built, so that this one sibling counts as installed and has an icon to show.
    ASSERT_TRUE(TestSupport::writeFile(TestSupport::home() + "/data/applications/com.varnok.sarnet.desktop",
        "[Desktop Entry]\nType=Application\nName=Varnok Sarnet\nIcon=" + sarnetIcon.toUtf8() + "\n"));
    VKTrust::setTurnedOff("com.varnok.cofra", true);
    VKTrustedAppsList list(QString("com.varnok.tresk"));
    // The app passed to the constructor is left out. The order matters below, as box() and icon()
    // use the same positions: 1 is sarnet, 2 is cofra and 5 is pember.
    EXPECT_EQ(list.ids(), (QStringList {"com.varnok.glimra", "com.varnok.sarnet", "com.varnok.cofra", "com.varnok.korvel",
                              "com.varnok.mestra", "com.varnok.pember"}));
    EXPECT_EQ(list.box(0)->text(), "Varnok Glimra");
    EXPECT_TRUE(list.icon(0)->isHidden()) << "an app that is not installed shows an icon";
    EXPECT_FALSE(list.icon(1)->isHidden());
    EXPECT_FALSE(list.box(2)->isChecked());
    EXPECT_TRUE(list.box(5)->isChecked());

    // The connection is recorded first so that unticking has something to undo: it must both turn
    // the app off and forget that it connected.
    VKTrust::setConnected("com.varnok.pember", true);
    list.box(5)->click();
    EXPECT_TRUE(VKTrust::isTurnedOff("com.varnok.pember"));
    EXPECT_FALSE(VKTrust::hasConnected("com.varnok.pember"));
    // Ticking works the other way: cofra was turned off before the list was built, and one click
    // lifts that.
    list.box(2)->click();
    EXPECT_FALSE(VKTrust::isTurnedOff("com.varnok.cofra"));
    // Without an app to leave out, the list has all seven, the six above and tresk.
    EXPECT_EQ(VKTrustedAppsList(std::nullopt).ids().size(), 7);
}

// A tick in the list shows the focus ring only when the keyboard brought the
// focus to it, not when it took the focus as the list opened or was clicked.
TEST(TrustedAppsList, TheFocusRingShowsOnlyForTheKeyboard)
{
    TrustStore trust;
    VKTrustedAppsList list(QString("com.varnok.tresk"));
    list.show();
    ASSERT_TRUE(TestSupport::waitFor([&] { return list.isVisible(); }));
    // A widget has the keyboard focus only while its window is active, so the focus checks below
    // would fail without this wait.
    list.activateWindow();
    ASSERT_TRUE(TestSupport::waitFor([&] { return list.isActiveWindow(); }));
    QCheckBox* first = list.box(0);
    first->clearFocus();
    // The reference picture, taken without focus. Equal pixels later mean that no ring was drawn.
    const QImage plain = first->grab().toImage();
    first->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(TestSupport::waitFor([&] { return first->hasFocus(); }));
    EXPECT_EQ(first->grab().toImage(), plain) << "no ring for a focus the keyboard did not bring";
    first->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(first->grab().toImage(), plain) << "no ring after a click";
    // The focus is dropped first, so that the Tab reason arrives with a fresh gain of focus.
    first->clearFocus();
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(first->hasFocus());
    EXPECT_NE(first->grab().toImage(), plain) << "the ring shows for the keyboard";
}

TEST(ConnectSheet, Screenshots)
{
    TrustStore trust;
    // An installed sibling shows its own icon: a small drawn one stands in for it.
    const QString sarnetIcon = TestSupport::home() + "/data/sarnet.png";
    QImage drawn(64, 64, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2f, 0x9e, 0x6e));
        painter.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
        // An app icon carries its mark: Sarnet's initial.
        QFont mark = painter.font();
        mark.setPixelSize(36);
        mark.setBold(true);
        painter.setFont(mark);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(4, 4, 56, 56), Qt::AlignCenter, QStringLiteral("S"));
    }
    ASSERT_TRUE(drawn.save(sarnetIcon));
    ASSERT_TRUE(TestSupport::writeFile(TestSupport::home() + "/data/applications/com.varnok.sarnet.desktop",
        "[Desktop Entry]\nType=Application\nName=Varnok Sarnet\nIcon=" + sarnetIcon.toUtf8() + "\n"));
    // Gives the pictures one unticked box among the ticked ones.
    VKTrust::setTurnedOff("com.varnok.korvel", true);
    everyLook("connect-sheet", [] { return sheetWith(std::nullopt); });
    everyLook("connect-sheet-account", [] { return sheetWith(VKConnectAccount {"Sam Rivers", "sam@example.com"}); });
    everyLook("trusted-apps", [] {
        auto* list = new VKTrustedAppsList(QString("com.varnok.tresk"));
        list->setContentsMargins(20, 20, 20, 20);
        // A child widget normally lets its parent's background show through. Here the list is a
        // window of its own, so it fills itself with the palette's Window colour, which is set to
        // the panel colour below.
        list->setAutoFillBackground(true);
        VK::follow(list, [list] {
            VK::Drawing drawing(list);
            QPalette palette = list->palette();
            palette.setColor(QPalette::Window, VK::panel());
            list->setPalette(palette);
        });
        return list;
    });
}
