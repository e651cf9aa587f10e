/*
 * Gives the settings tests one fixture that builds a real settings window over temporary folders,
 * and helpers that read what the window shows. SetUp points the process-wide settings at the
 * fixture's own members and fills the app's hooks with lambdas over plain fields, which tests set
 * beforehand or inspect afterwards. make() or shown() then builds the window from those parts.
 * TearDown takes the window down first, waits for background work, and only then puts the
 * process-wide state back.
 */
#pragma once

#include "common/TestSupport.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "design/VK.h"
#include "design/VKToast.h"
#include "moves/Journal.h"
#include "moves/Mover.h"
#include "planning/Remembered.h"
#include "settings/AccountLink.h"
#include "settings/SettingsWindowController.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <memory>

// A settings window over a temporary support folder and in-memory settings
// domains, with every hook the app fills counted or answered by the test.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        support = SupportFolder {temp.path() + QStringLiteral("/support"), false};
        ASSERT_TRUE(support.make());
        root = temp.path() + QStringLiteral("/Downloads");
        ASSERT_TRUE(QDir().mkpath(root));
        // From here on, code that asks for the standard or shared settings gets these members, so
        // this has to happen before a window is built.
        Defaults::replaceStandard(&standard);
        Defaults::replaceShared(&shared);
        standard.set(QStringLiteral("reduceMotion"), true);
        // The hooks capture this and read the fields when called, so a test can change login,
        // model or chosenFolder while a window is open. A test that swaps a whole hook does so
        // before make().
        hooks.isDemonstration = [this] { return demonstration; };
        hooks.opensAtLogin = [this] { return login; };
        hooks.setOpensAtLogin = [this](bool on) { login = on; };
        hooks.relaunch = [this] { ++relaunches; };
        hooks.watch = [this](const QStringList& folders) { watched = folders; };
        hooks.refreshTray = [this] { ++trayRefreshes; };
        hooks.modelAvailability = [this] { return model; };
        hooks.chooseFolder = [this](QWidget*) { return chosenFolder; };
        // Title and message are joined with " | " so that one string comparison covers both.
        hooks.alert = [this](QWidget*, const QString& title, const QString& message) { alerts << title + QStringLiteral(" | ") + message; };
        hooks.downloads = [this] { return root; };
    }

    void TearDown() override
    {
        // The window goes first, while the stores, pools and hooks it was given still exist.
        window.reset();
        Clock::replace(nullptr);
        // Work still queued may use the journal or the settings, so both pools must be empty
        // before the settings are put back and the members destroyed.
        moves.waitForDone();
        background.waitForDone();
        // The two settings objects die with the fixture, so the process must not keep pointing at
        // them. Language, direction and look below are process-wide too and would carry over into
        // the next test.
        Defaults::replaceStandard(nullptr);
        Defaults::replaceShared(nullptr);
        L::fixLanguageForRun(false);
        QApplication::setLayoutDirection(Qt::LeftToRight);
        VK::apply(VK::Look::system);
    }

    // Replaces any earlier window, so references to that window or its pages are no longer valid.
    // The new window is built before the assignment destroys the old one; call window.reset()
    // first where the two must not overlap.
    SettingsWindowController& make()
    {
        window = std::make_unique<SettingsWindowController>(
            SettingsWindowController::Stores {support, remembered.projects, moves, background}, account, hooks);
        return *window;
    }

    SettingsWindowController& shown()
    {
        // An existing window is shown again as it is. After changing the language or stored state,
        // reset window first to get a fresh one.
        SettingsWindowController& made = window ? *window : make();
        made.showWindow();
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(TestSupport::waitFor([&] { return made.isVisible(); }));
        return made;
    }

    QString file(const QString& relative, const QByteArray& bytes = "bytes")
    {
        const QString path = root + QLatin1Char('/') + relative;
        EXPECT_TRUE(TestSupport::writeFile(path, bytes));
        return path;
    }

    // A real sort of `count` files of the root into `folder`.
    Batch sort(const QString& title, int count, const QString& folder = QStringLiteral("Documents"))
    {
        // Each pair is a source file and the folder it goes to. sort("One", 1) writes "One 0.txt"
        // in the root and moves it to Documents, and the returned batch is in the journal for the
        // History page to read.
        std::vector<Mover::Pair> pairs;
        for (int i = 0; i < count; ++i)
            pairs.push_back({file(QStringLiteral("%1 %2.txt").arg(title).arg(i)), root + QLatin1Char('/') + folder});
        return Mover::perform(journal, pairs, title, root);
    }

    // Declared before journal, whose initializer already needs its path.
    QTemporaryDir temp;
    SupportFolder support;
    QString root;
    // Names the same folder that SetUp gives to support, so the window and the tests share one
    // history.
    Journal journal {SupportFolder {temp.path() + QStringLiteral("/support"), false}};
    Defaults standard;
    Defaults shared;
    Remembered remembered;
    QThreadPool moves;
    QThreadPool background;
    AccountLink account;
    SettingsHooks hooks;
    FakeClock clock; // in force only where a test puts it in place

    bool demonstration = false;
    bool login = false;
    int relaunches = 0;
    int trayRefreshes = 0;
    // The starting text tells a hook that was never called from one called with an empty list.
    QStringList watched {QStringLiteral("not told")};
    SmartNamer::Availability model {false, QStringLiteral("No local language model is set up. Sorting uses rules and on-device recognition.")};
    // Without a value it stands for a folder chooser that was cancelled.
    std::optional<QString> chosenFolder;
    QStringList alerts;

    // Declared last and so destroyed first, before the members it was built from.
    std::unique_ptr<SettingsWindowController> window;
};

// The interface language for one test.
struct LanguageScope {
    // Text language and layout direction are set together; Arabic needs both.
    explicit LanguageScope(bool arabic)
    {
        L::fixLanguageForRun(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    }
    // Goes back to English and left to right, not to what was set before, so scopes should not be
    // nested.
    ~LanguageScope()
    {
        L::fixLanguageForRun(false);
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

// The texts of every label of a given object name under `parent`, in order.
template <typename Label>
QStringList textsOf(const QWidget* parent, const QString& name)
{
    // isVisibleTo(parent) ignores whether the window itself is showing, so this also works on a
    // page from make(), while labels hidden within the parent are left out.
    QStringList texts;
    for (const Label* label : parent->findChildren<Label*>(name))
        if (label->isVisibleTo(parent))
            texts << TestSupport::seen(label->text());
    return texts;
}

// The text of the toast showing in `window`, if any.
inline QString toastIn(const QWidget* window)
{
    // The text comes from the card's accessible name. Without a card the result is empty, which is
    // how a test checks that no toast appeared.
    const QWidget* toast = window->findChild<QWidget*>(VKToast::cardID);
    return toast ? TestSupport::seen(toast->accessibleName()) : QString();
}
