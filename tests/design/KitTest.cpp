// Toast placement, the menu builder, sheets, alerts and the suite's words.
#include "DesignTestSupport.h"
#include "core/L.h"
#include "design/VKAlert.h"
#include "design/VKButton.h"
#include "design/VKField.h"
#include "design/VKMainMenu.h"
#include "design/VKSheet.h"
#include "design/VKToast.h"
#include "design/VKType.h"
#include "design/VKWords.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QFocusEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace DesignTest;

namespace {

// deleteLater() only posts an event, and a plain processEvents() in a test does not deliver it.
// Sending the DeferredDelete events for all objects here makes the deletions happen now, so a test
// can check that a panel or an alert is really gone.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// "Title\tCtrl+Z" for an item, "-" for a separator.
QStringList items(QMenu* menu)
{
    // Flattens a menu into strings, so that order, separators and shortcuts can be compared in one
    // go. PortableText writes shortcuts the same way on each platform and in each language, for
    // example "Ctrl+Shift+Z".
    QStringList out;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            out << QStringLiteral("-");
        else if (action->shortcut().isEmpty())
            out << action->text();
        else
            out << action->text() + u'\t' + action->shortcut().toString(QKeySequence::PortableText);
    }
    return out;
}

} // namespace

TEST(Toast, FloatingPanelGrowsWithTheTextWithinItsBounds)
{
    // 260 is the floor and 520 the ceiling. Texts of 0, 10 and 24 characters all stay at the
    // floor, 40 characters land between the two at 380, and 100 and 300 both stop at the ceiling.
    const std::pair<int, int> widths[] = {{0, 260}, {10, 260}, {24, 260}, {40, 380}, {100, 520}, {300, 520}};
    for (const auto& [characters, width] : widths)
        EXPECT_EQ(VKToast::panelWidth(QString(characters, u'a')), width) << characters;
}

TEST(Toast, AHiddenWindowFloatsTheToastWhileAnotherWindowIsShown)
{
    MotionScope motion;
    // Only the first window is shown. The toast is sent to the other one, which could not display
    // it, so it has to appear in a floating panel of its own.
    QWidget shown, hidden;
    shown.resize(300, 200);
    shown.show();
    const QString text(40, u'x');
    VKToast::show(text, VKTone::ok, &hidden);
    // Toasts are counted for the widget that carries them: the hidden window has none, and the
    // panel has one.
    EXPECT_EQ(VKToast::showing(&hidden), 0);
    QWidget* panel = VKToast::panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    // The text has 40 characters, which panelWidth() turns into 380.
    EXPECT_EQ(panel->width(), 380);
    EXPECT_EQ(panel->height(), 64);
    EXPECT_EQ(VKToast::showing(panel), 1);

    // A second floating toast replaces the first panel at once.
    VKToast::show(QStringLiteral("Second"), VKTone::info, &hidden);
    // Lets a panel that is waiting for deletion go before panel() is asked again. The pointer kept
    // from before is only compared from here on, never followed.
    flushDeletes();
    EXPECT_NE(VKToast::panel(), panel);
    ASSERT_TRUE(VKToast::panel());
    EXPECT_EQ(VKToast::panel()->width(), 260);

    // It leaves after its time and the fade.
    motion.clock.advance(2600 + 380);
    flushDeletes();
    EXPECT_FALSE(VKToast::panel());
}

TEST(MainMenu, BuildsTheApplicationEditOwnAndWindowMenusWithDesktopShortcuts)
{
    // Made without a parent, so the caller owns the bar. Without handlers for settings and signing
    // out, the application menu leaves out both items and their separators instead of showing them
    // disabled.
    std::unique_ptr<QMenuBar> plain(VKMainMenu::make(QStringLiteral("Dossa")));
    const QList<QAction*> top = plain->actions();
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0]->text(), QStringLiteral("Dossa"));
    EXPECT_EQ(top[1]->text(), QStringLiteral("Edit"));
    EXPECT_EQ(top[2]->text(), QStringLiteral("Window"));
    EXPECT_EQ(items(top[0]->menu()), (QStringList {QStringLiteral("About Dossa"), QStringLiteral("-"),
                                          QStringLiteral("Quit Dossa\tCtrl+Q")}));
    EXPECT_EQ(items(top[1]->menu()),
        (QStringList {QStringLiteral("Undo\tCtrl+Z"), QStringLiteral("Redo\tCtrl+Shift+Z"), QStringLiteral("-"),
            QStringLiteral("Cut\tCtrl+X"), QStringLiteral("Copy\tCtrl+C"), QStringLiteral("Paste\tCtrl+V"),
            QStringLiteral("Select All\tCtrl+A"), QStringLiteral("-"), QStringLiteral("Find…\tCtrl+F")}));
    EXPECT_EQ(items(top[2]->menu()),
        (QStringList {QStringLiteral("Minimise\tCtrl+M"), QStringLiteral("Zoom"), QStringLiteral("Close\tCtrl+W"),
            QStringLiteral("-"), QStringLiteral("Bring All to Front")}));

    int settings = 0, signOut = 0;
    auto* own = new QMenu(QStringLiteral("Tidy"));
    // With both handlers and a menu of its own, the bar grows from three menus to four, and the
    // application menu gains Settings and Sign Out, each set off by separators.
    std::unique_ptr<QMenuBar> full(VKMainMenu::make(
        QStringLiteral("Dossa"), [&] { ++settings; }, [&] { ++signOut; }, {own}));
    // A menu bar does not take over the menus added to it, so this hands the menu to the bar for
    // deletion. The window flags are passed along because setParent() without them would reset
    // them and turn the popup into an ordinary child widget.
    own->setParent(full.get(), own->windowFlags());
    const QList<QAction*> all = full->actions();
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[2]->menu(), own) << "own menus sit between Edit and Window";
    QMenu* app = all[0]->menu();
    EXPECT_EQ(items(app), (QStringList {QStringLiteral("About Dossa"), QStringLiteral("-"),
                              QStringLiteral("Settings…\tCtrl+,"), QStringLiteral("-"), QStringLiteral("Sign Out"),
                              QStringLiteral("-"), QStringLiteral("Quit Dossa\tCtrl+Q")}));
    // Separators count as actions: About is 0, a separator 1, Settings 2, another separator 3 and
    // Sign Out 4.
    app->actions()[2]->trigger();
    app->actions()[4]->trigger();
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(signOut, 1);
}

TEST(MainMenu, EditCommandsReachTheFocusedField)
{
    QWidget window;
    auto* field = new VKField(QString(), QStringLiteral("hello"), false, &window);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QCoreApplication::processEvents();
    // Some platforms never make a test window active. Without a focused field the command has no
    // target, so the test is skipped rather than failed.
    if (QApplication::focusWidget() != field)
        GTEST_SKIP() << "no keyboard focus on this platform";
    // Both the window and the unique_ptr could delete the bar. It is declared after the window and
    // so goes first, taking itself off the window's list of children.
    std::unique_ptr<QMenuBar> bar(VKMainMenu::make(QStringLiteral("Dossa"), {}, {}, {}, &window));
    // Clears any selection that came with the focus, so the text selected at the end can only come
    // from the menu command.
    field->deselect();
    // Counting separators, the Edit menu runs Undo 0, Redo 1, separator 2, Cut 3, Copy 4, Paste 5,
    // Select All 6.
    bar->actions()[1]->menu()->actions()[6]->trigger(); // Select All
    EXPECT_EQ(field->selectedText(), QStringLiteral("hello"));
}

// The cap is counted in whole points: 70 % of 700 is 490, not 489.
TEST(Sheet, HeightCapIsSeventyPercentInWholePoints)
{
    // In floating point 700 * 0.7 comes out just below 490 and would be cut to 489. Fractions are
    // dropped, not rounded: 1001 gives 700.7 and a cap of 700.
    const std::pair<int, int> cases[] {{700, 490}, {1000, 700}, {1001, 700}, {1080, 756}, {900, 630}, {10, 7}, {0, 0}};
    for (const auto& [free, cap] : cases)
        EXPECT_EQ(VKSheet::heightCap(free), cap) << free;
    // The cast gives the null pointer a type, which selects the overload for a screen. The
    // fallback of 630 equals the cap for a free height of 900.
    EXPECT_EQ(VKSheet::heightCap(static_cast<const QScreen*>(nullptr)), 630) << "without a screen";
}

TEST(Sheet, AnswersOnceAndCanBeShownAgain)
{
    QWidget parent;
    parent.resize(700, 500);
    parent.show();
    // The arguments ask for a destructive action, one extra button and a width of 300, which is
    // below the minimum and is raised to 480.
    auto* sheet = new VKSheet(QStringLiteral("Empty the Trash?"), QStringLiteral("Everything in it goes for good."),
        nullptr, QStringLiteral("Empty"), VKSheet::defaultCancel(), true,
        {new VKButton(QStringLiteral("Show files"))}, 300);
    // The sheet outlives each dialog that shows it and belongs to the test. Declared after the
    // parent window, it is destroyed before it.
    std::unique_ptr<VKSheet> owner(sheet);
    EXPECT_EQ(sheet->width(), 480) << "widths are kept within 480 to 720";
    EXPECT_EQ(VKSheet::clampWidth(900), 720);
    // The extra button comes first, then Cancel, and the main action stands last.
    EXPECT_EQ(sheet->buttonTitles(),
        (QStringList {QStringLiteral("Show files"), QStringLiteral("Cancel"), QStringLiteral("Empty")}));
    EXPECT_EQ(sheet->primary()->kind(), VKButton::Kind::danger);
    EXPECT_TRUE(sheet->primary()->shortcut().isEmpty()) << "Return does not destroy";

    std::vector<bool> answers;
    sheet->present(&parent, [&](bool yes) { answers.push_back(yes); });
    ASSERT_TRUE(sheet->sheetWindow());
    EXPECT_EQ(sheet->sheetWindow()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->sheetWindow()->parentWidget(), &parent);
    EXPECT_TRUE(sheet->sheetWindow()->isVisible());
    click(sheet->primary());
    // The sheet's buttons still exist after the dialog has closed, so a second click or a late
    // cancel can arrive. Only the first answer may reach the callback, or a double click would
    // carry out the action twice.
    click(sheet->primary());
    sheet->cancelled();
    EXPECT_EQ(answers, std::vector<bool> {true}) << "pressed twice, answered once";
    EXPECT_FALSE(sheet->sheetWindow());
    // Clears away the first dialog before the sheet is shown in a new one.
    flushDeletes();

    // Shown again, Escape (the dialog's reject) answers no.
    sheet->present(&parent, [&](bool yes) { answers.push_back(yes); });
    sheet->sheetWindow()->reject();
    EXPECT_EQ(answers, (std::vector<bool> {true, false}));
    flushDeletes();
}

TEST(Sheet, FocusesTheFirstFieldAndCapsItsHeight)
{
    QWidget parent;
    parent.show();
    auto* field = new VKField(QStringLiteral("Name"));
    VKSheet sheet(QStringLiteral("Name the folder"), std::nullopt, field, QStringLiteral("Save"));
    // The action is harmless here, so Return triggers it, unlike in the destructive sheet above.
    // Escape belongs to Cancel.
    EXPECT_EQ(sheet.primary()->shortcut(), QKeySequence(Qt::Key_Return));
    EXPECT_EQ(sheet.cancelButton()->shortcut(), QKeySequence(Qt::Key_Escape));
    sheet.present(&parent, [](bool) {});
    QCoreApplication::processEvents();
    // Accepts a platform that gives no focus at all, but not one where some other widget took it.
    EXPECT_TRUE(field->hasFocus() || QApplication::focusWidget() == nullptr);
    EXPECT_LE(sheet.sheetWindow()->height(), int(parent.screen()->availableGeometry().height() * 0.7));
    // Closes the dialog while the sheet on the stack is still alive, and the flush then removes it
    // before the parent window goes.
    sheet.answerForTests(false);
    flushDeletes();
}

TEST(Alert, PicksStyleButtonsAndKeysFromToneAndDestructiveness)
{
    struct Case {
        bool destructive;
        VKTone tone;
        QMessageBox::Icon icon;
    };
    // Being destructive outweighs the tone: a neutral but destructive alert is Critical. Otherwise
    // the tone decides, with danger as Critical, warn as Warning and the remaining tones as
    // Information.
    const Case cases[] = {{true, VKTone::neutral, QMessageBox::Critical}, {false, VKTone::danger, QMessageBox::Critical},
        {false, VKTone::warn, QMessageBox::Warning}, {false, VKTone::neutral, QMessageBox::Information},
        {false, VKTone::info, QMessageBox::Information}, {false, VKTone::ok, QMessageBox::Information}};
    for (const Case& c : cases) {
        std::unique_ptr<QMessageBox> alert(
            VKAlert::make(QStringLiteral("Sure?"), std::nullopt, QStringLiteral("Go"), QStringLiteral("Cancel"), c.destructive, c.tone));
        EXPECT_EQ(alert->icon(), c.icon);
    }

    std::unique_ptr<QMessageBox> lone(
        VKAlert::make(QStringLiteral("Delete?"), std::nullopt, QStringLiteral("Delete"), std::nullopt, true));
    ASSERT_EQ(VKAlert::buttons(lone.get()).size(), 1);
    EXPECT_EQ(lone->buttonRole(VKAlert::buttons(lone.get())[0]), QMessageBox::DestructiveRole);
    // With no Cancel to fall back on, the lone destructive button gets no shortcut, so no key
    // combination of its own sets it off.
    EXPECT_TRUE(VKAlert::buttons(lone.get())[0]->shortcut().isEmpty());

    std::unique_ptr<QMessageBox> risky(VKAlert::make(
        QStringLiteral("Delete?"), QStringLiteral("For good."), QStringLiteral("Delete"), QStringLiteral("Cancel"), true));
    // VKAlert::buttons() lists the action first and Cancel second, whatever their places on
    // screen. The other alert tests rely on this order for their indexes.
    const auto buttons = VKAlert::buttons(risky.get());
    ASSERT_EQ(buttons.size(), 2);
    // A destructive action takes a deliberate combination, Ctrl+Backspace, while both Return and
    // Escape lead to Cancel.
    EXPECT_EQ(buttons[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    EXPECT_EQ(static_cast<QAbstractButton*>(risky->defaultButton()), buttons[1]) << "Return cancels";
    EXPECT_EQ(risky->escapeButton(), buttons[1]);
    EXPECT_EQ(risky->informativeText(), QStringLiteral("For good."));
}

// An alert over a window is a card of the kit under the window's header:
// no desktop frame, rounded (its corners see through), centred across the
// window, with its shadow drawn on the window while it stands and gone after.
TEST(Alert, AnAlertOverAWindowIsACardUnderItsHeader)
{
    QWidget window;
    window.resize(900, 600);
    window.show();
    // A QPointer, because an attached box is deleted after its answer. It turns null at that
    // moment, where a plain pointer would dangle and the check at the end could not be made.
    QPointer<QMessageBox> box = VKAlert::make(QStringLiteral("Undo the sort?"), QStringLiteral("6 files go back."),
        QStringLiteral("Undo"), QStringLiteral("Cancel"));
    VKAlert::attach(box, &window);
    // open() returns at once, while exec() would hold the test inside the dialog's own event loop.
    box->open();
    QApplication::processEvents();
    EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    const QPoint at = VKAlert::placeIn(box, &window);
    EXPECT_GE(at.y(), int(VKWindow::toolbarHeight));
    // Whole-number halves of both widths can be off by a pixel or so, hence the tolerance of 3.
    EXPECT_NEAR(at.x() + box->width() / 2, window.width() / 2, 3);
    const QImage card = box->grab().toImage();
    // The corner pixel must be mostly transparent and the middle fully opaque: a rounded card, not
    // a see-through one.
    EXPECT_LT(qAlpha(card.pixel(0, 0)), 128) << "a rounded corner";
    EXPECT_EQ(qAlpha(card.pixel(card.width() / 2, card.height() / 2)), 255);
    // The shadow is a child of the window and not of the box, so it is looked up by its object
    // name, both while the alert stands and after it has gone.
    auto* shade = window.findChild<QWidget*>(QStringLiteral("vk.alertShade"));
    ASSERT_TRUE(shade);
    EXPECT_TRUE(shade->isVisible());
    box->reject();
    flushDeletes();
    EXPECT_TRUE(box.isNull()) << "deleted once answered";
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("vk.alertShade")), nullptr);
}

// The focus ring of an alert's button marks travel by the keyboard, not the
// focus an alert hands its default button as it opens.
TEST(Alert, TheFocusRingShowsOnlyForTheKeyboard)
{
    std::unique_ptr<QMessageBox> alert(VKAlert::make(QStringLiteral("Allow once?"), std::nullopt, QStringLiteral("Allow once"), QStringLiteral("Don't allow")));
    alert->show();
    QApplication::processEvents();
    QAbstractButton* button = VKAlert::buttons(alert.get()).first();
    const auto picture = [button] { return button->grab().toImage(); };
    // The focus events are sent straight to the button, so the reason can be chosen freely and the
    // test does not depend on the platform making the window active.
    const auto focusEvent = [button](QEvent::Type type, Qt::FocusReason reason) {
        QFocusEvent event(type, reason);
        QApplication::sendEvent(button, &event);
        QApplication::processEvents();
    };
    focusEvent(QEvent::FocusOut, Qt::OtherFocusReason); // lets the alert settle its layout first
    const QImage plain = picture();
    focusEvent(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    EXPECT_EQ(picture(), plain) << "the focus an opening alert gives draws no ring";
    // Takes the focus away before the next try, so each picture starts from an unfocused button
    // and only the reason differs.
    focusEvent(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    focusEvent(QEvent::FocusIn, Qt::TabFocusReason);
    EXPECT_NE(picture(), plain) << "tabbing to it does";
    focusEvent(QEvent::FocusOut, Qt::TabFocusReason);
    // Once the focus leaves, the button must match the first picture exactly, with no trace of the
    // ring.
    EXPECT_EQ(picture(), plain);
}

TEST(Alert, ConfirmProblemAndTextQuestionAnswerFromTheChosenButton)
{
    QWidget window;
    window.show();
    auto last = [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); };
    // Looks for a visible message box among the window's children, so one already answered but not
    // yet deleted is passed over. If there is none, the active modal widget is taken.
    auto alertIn = [&] {
        for (QMessageBox* box : window.findChildren<QMessageBox*>())
            if (box->isVisible())
                return box;
        return last();
    };

    std::vector<bool> confirmed;
    // The call does not wait for the answer; it arrives through the callback once a button is
    // clicked. That lets the test find the box and press the button itself.
    VKAlert::confirm(QStringLiteral("Move 3 files?"), std::nullopt, QStringLiteral("Move"), QStringLiteral("Cancel"),
        false, &window, [&](bool yes) { confirmed.push_back(yes); });
    QMessageBox* box = alertIn();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    VKAlert::buttons(box)[0]->click();
    EXPECT_EQ(confirmed, std::vector<bool> {true});
    flushDeletes();

    int retries = 0;
    VKAlert::problem(QStringLiteral("Could not move"), std::nullopt, &window);
    box = alertIn();
    ASSERT_TRUE(box);
    // Without a retry handler a problem offers only OK. With one, as in the second call, the first
    // button becomes "Try again" and runs the handler.
    ASSERT_EQ(VKAlert::buttons(box).size(), 1);
    EXPECT_EQ(VKAlert::buttons(box)[0]->text(), QStringLiteral("OK"));
    VKAlert::buttons(box)[0]->click();
    flushDeletes();
    VKAlert::problem(QStringLiteral("Could not move"), std::nullopt, &window, [&] { ++retries; });
    box = alertIn();
    ASSERT_TRUE(box);
    EXPECT_EQ(VKAlert::buttons(box)[0]->text(), QStringLiteral("Try again"));
    VKAlert::buttons(box)[0]->click();
    EXPECT_EQ(retries, 1);
    flushDeletes();

    std::vector<std::optional<QString>> typed;
    // The text passed in prefills the field, so clicking Save at once answers with it. The spaces
    // around it are trimmed: "  Invoices " becomes "Invoices", and "   " leaves nothing and counts
    // as no answer.
    for (const QString& text : {QStringLiteral("   "), QStringLiteral("  Invoices ")}) {
        VKAlert::askForText(QStringLiteral("Name"), std::nullopt, QStringLiteral("Folder name"), text,
            QStringLiteral("Save"), &window, [&](std::optional<QString> answer) { typed.push_back(answer); });
        box = alertIn();
        ASSERT_TRUE(box);
        ASSERT_TRUE(box->findChild<VKField*>());
        VKAlert::buttons(box)[0]->click();
        flushDeletes();
    }
    ASSERT_EQ(typed.size(), 2u);
    EXPECT_FALSE(typed[0].has_value()) << "only spaces answer with no text";
    EXPECT_EQ(typed[1], QStringLiteral("Invoices"));
}

TEST(Words, FindsAmericanFormsAsWholeWordsAndKnowsCutShortTexts)
{
    using A = VKWords::Americanism;
    // Pins the size of the word table, so a word added or dropped by accident shows up here.
    EXPECT_EQ(VKWords::british().size(), 53u);
    // A find keeps the spelling and capitals of the text, while its replacement comes in lower
    // case: "Color" is paired with "colour".
    EXPECT_EQ(VKWords::americanisms(QStringLiteral("The Color of the center")),
        (std::vector<A> {{QStringLiteral("Color"), QStringLiteral("colour")}, {QStringLiteral("center"), QStringLiteral("centre")}}));
    // "dialog" is let through by default. Passing an empty list of exceptions brings it back as a
    // find.
    EXPECT_TRUE(VKWords::americanisms(QStringLiteral("Open the dialog")).empty());
    EXPECT_EQ(VKWords::americanisms(QStringLiteral("Open the dialog"), {}),
        (std::vector<A> {{QStringLiteral("dialog"), QStringLiteral("dialogue")}}));
    EXPECT_EQ(VKWords::americanisms(QStringLiteral("Utilize it")),
        (std::vector<A> {{QStringLiteral("Utilize"), QStringLiteral("use")}}));
    EXPECT_TRUE(VKWords::americanisms(QStringLiteral("colorful, grayish")).empty());
    // Exceptions ignore case: "color" in the list also covers "Color" in the text.
    EXPECT_TRUE(VKWords::americanisms(QStringLiteral("Color"), {QStringLiteral("color")}).empty());

    // Only an ellipsis or three dots at the very end count as cut short; two dots do not, and
    // neither do three followed by a space. The type is written out because the compiler cannot
    // deduce it from nested braces.
    for (const auto& [text, cut] : std::initializer_list<std::pair<QString, bool>> {{QStringLiteral("Reading…"), true},
             {QStringLiteral("Reading..."), true}, {QStringLiteral("Reading.."), false}, {QStringLiteral("Reading."), false},
             {QStringLiteral("Reading... "), false}})
        EXPECT_EQ(VKWords::isCutShort(text), cut) << text.toStdString();

    EXPECT_EQ(VKWords::synced(0), QStringLiteral("Up to date"));
    EXPECT_EQ(VKWords::synced(1), QStringLiteral("Synced 1 document"));
    EXPECT_EQ(VKWords::synced(2), QStringLiteral("Synced 2 documents"));
    // An irregular plural is passed in; the count decides which of the two forms is used.
    EXPECT_EQ(VKWords::count(3, QStringLiteral("copy"), QStringLiteral("copies")), QStringLiteral("3 copies"));
    EXPECT_EQ(VKWords::count(1, QStringLiteral("file")), QStringLiteral("1 file"));
}

TEST(Alert, FollowsTheProgramsAppearanceNotTheDesktops)
{
    LookScope light(VK::Look::light);
    std::unique_ptr<QMessageBox> alert(VKAlert::make(QStringLiteral("Sure?"), std::nullopt, QStringLiteral("Go"), QStringLiteral("Cancel")));
    EXPECT_EQ(alert->palette().color(QPalette::Window), VK::raised().resolved(false));
    // The alert was built in the light look and is not touched again, so its palette has to follow
    // the switch by itself.
    VK::apply(VK::Look::dark);
    EXPECT_EQ(alert->palette().color(QPalette::Window), VK::raised().resolved(true));
    EXPECT_EQ(alert->palette().color(QPalette::ButtonText), VK::text().resolved(true));
    EXPECT_EQ(alert->palette().color(QPalette::Button).alpha(), 255) << "styles get an opaque button colour";
}

// An alert's Cancel stands before its action, as in every sheet of the
// program: at the leading side, the action at the trailing end.
TEST(Alert, CancelStandsBeforeTheActionAsInTheSheets)
{
    LookScope light(VK::Look::light);
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        // The direction holds for the whole application and is set before the alert is made, so
        // its layout starts out with it. It is put back after the loop for the tests that follow.
        QApplication::setLayoutDirection(direction);
        std::unique_ptr<QMessageBox> alert(
            VKAlert::make(QStringLiteral("Undo “Sorted”?"), std::nullopt, QStringLiteral("Undo"), QStringLiteral("Cancel")));
        alert->show();
        // The buttons have their final places only after the alert is shown and its pending layout
        // events are handled.
        QApplication::processEvents();
        const auto buttons = VKAlert::buttons(alert.get());
        ASSERT_EQ(buttons.size(), 2);
        // mapTo() gives both buttons' positions within the alert, so they can be compared even if
        // they sit in a nested box. Reading from the left, Cancel has the smaller x; from the
        // right, the larger.
        const int action = buttons[0]->mapTo(alert.get(), QPoint()).x();
        const int cancel = buttons[1]->mapTo(alert.get(), QPoint()).x();
        if (direction == Qt::LeftToRight)
            EXPECT_LT(cancel, action);
        else
            EXPECT_GT(cancel, action);
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// An Arabic alert whose sentence begins with a Latin name still reads from
// the right: the name stands at the right end, the Arabic word after it to
// its left.
TEST(Alert, AnArabicSentenceThatBeginsWithANameReadsFromTheRight)
{
    L::fixLanguageForRun(true);
    // The sentence starts with Latin letters. Plain text takes its direction from its first strong
    // letter, so a bare name would turn the whole line left to right.
    const QString message = L::name(QStringLiteral("Varnok Dossa")) + QStringLiteral(" ٢٫٢ جاهز");
    std::unique_ptr<QMessageBox> alert(VKAlert::make(message, std::nullopt, QStringLiteral("حسنًا"), std::nullopt));
    L::fixLanguageForRun(std::nullopt);
    // The alert's label lays its text out as a document does.
    QTextDocument document;
    document.setPlainText(alert->text());
    // The document's own reading of the text decides here: no direction was set on it, so right to
    // left has to follow from the characters of the message alone.
    EXPECT_EQ(document.firstBlock().textDirection(), Qt::RightToLeft);
}
