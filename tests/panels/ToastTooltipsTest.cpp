/*
 * Checks four small things about toasts and tooltips: how long a message stays up, which symbol
 * names count as a warning, how a newer toast takes the place of an older one, and which controls
 * in a widget tree are reported as lacking a tooltip. Only the test with a real toast needs the
 * fixture, whose clock it moves by hand. The others call static functions and compare what they
 * return.
 */
#include "HomeFixture.h"

#include "design/TabSwitch.h"
#include "design/VKButton.h"
#include "design/VKSegmented.h"
#include "design/VKToast.h"
#include "panels/Toast.h"
#include "panels/Tooltips.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

TEST(ToastTest, DisplayTimeAndTint)
{
    EXPECT_DOUBLE_EQ(Toast::displayTime(QString()), 1.8);
    // The time is the character count divided by 18, but never under 1.8 seconds: 32 / 18 is about
    // 1.78 and is raised to 1.8, while 36 gives 2.0.
    EXPECT_DOUBLE_EQ(Toast::displayTime(QString(32, QLatin1Char('a'))), 1.8);
    EXPECT_DOUBLE_EQ(Toast::displayTime(QString(36, QLatin1Char('a'))), 2.0);
    EXPECT_DOUBLE_EQ(Toast::displayTime(QString(54, QLatin1Char('a'))), 3.0);
    // Characters as a person counts them: an accented letter written in two code points is one.
    EXPECT_DOUBLE_EQ(Toast::displayTime(QString(90, QLatin1Char('e')).replace(QLatin1Char('e'), QStringLiteral("e\u0301"))), 5.0);
    EXPECT_TRUE(Toast::isWarning(QStringLiteral("exclamationmark.triangle.fill")));
    EXPECT_TRUE(Toast::isWarning(QStringLiteral("my.exclamation")));
    EXPECT_FALSE(Toast::isWarning(QStringLiteral("xmark.octagon.fill")));
}

// A toast in a window lives its display time, and a newer one replaces it.
TEST_F(HomeTest, ToastLivesItsDisplayTime)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    const QString text = QString(54, QLatin1Char('a'));
    Toast::show(text, QStringLiteral("checkmark.circle.fill"), &window);
    EXPECT_EQ(VKToast::showing(&window), 1);
    // 54 characters earn 3.0 seconds, so at 2900 ms the toast must still be up.
    clock.advance(2900);
    QCoreApplication::processEvents();
    EXPECT_EQ(VKToast::showing(&window), 1);
    Toast::warn(QStringLiteral("short"), &window);
    EXPECT_EQ(VKToast::showing(&window), 1);
    // Five characters fall under the floor and get 1.8 seconds. The 400 ms on top carry the clock
    // past that end.
    clock.advance(1800 + 400);
    waitUntil([&] { return VKToast::showing(&window) == 0; }, 2000);
    EXPECT_EQ(VKToast::showing(&window), 0);
}

TEST(TooltipsTest, ListsControlsWithoutTips)
{
    QWidget root;
    auto* plain = new QPushButton(QStringLiteral("Save"), &root);
    auto* spaces = new QPushButton(QStringLiteral("Spaces"), &root);
    // A tip of nothing but white space counts as no tip.
    spaces->setToolTip(QStringLiteral("  \t "));
    auto* tipped = new QPushButton(QStringLiteral("Tipped"), &root);
    tipped->setToolTip(QStringLiteral(" ok "));
    auto* named = new QPushButton(&root);
    named->setAccessibleName(QStringLiteral("Close"));
    new QPushButton(&root);
    auto* box = new QCheckBox(QStringLiteral("Tick"), &root);
    auto* label = new QLabel(QStringLiteral("text"), &root);
    label->setToolTip(QString());
    auto* inner = new QWidget(&root);
    new QPushButton(QStringLiteral("Deep"), inner);

    auto* explained = new TabSwitch({QStringLiteral("Map"), QStringLiteral("List")}, std::nullopt, 0, &root);
    // A tip on the whole control covers its segments, so neither Map nor List is expected below.
    explained->QWidget::setToolTip(QStringLiteral("How to look"));
    auto* bare = new VKSegmented({QStringLiteral("One"), QStringLiteral("Two")}, std::nullopt, 0, &root);
    // Only the second segment gets a tip, so segment 0 alone is reported.
    bare->buttons()[1]->setToolTip(QStringLiteral("second"));
    (void)plain, (void)box;

    EXPECT_EQ(Tooltips::missing(&root), (QStringList {
                                            QStringLiteral("QPushButton “Save”"),
                                            QStringLiteral("QPushButton “Spaces”"),
                                            QStringLiteral("QPushButton “Close”"),
                                            QStringLiteral("QPushButton “no title”"),
                                            QStringLiteral("QCheckBox “Tick”"),
                                            QStringLiteral("QPushButton “Deep”"),
                                            QStringLiteral("segment 0 “One” in VKSegmented"),
                                        }));
    EXPECT_TRUE(Tooltips::missing(nullptr).isEmpty());
    EXPECT_TRUE(Tooltips::missing(label).isEmpty());
}
