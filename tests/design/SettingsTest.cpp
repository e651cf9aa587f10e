// The kit's settings window, its sections and rows, and the small kit views.
#include "DesignTestSupport.h"
#include "design/VKButton.h"
#include "design/VKDivider.h"
#include "design/VKLabel.h"
#include "design/VKNotice.h"
#include "design/VKPaintedView.h"
#include "design/VKPopoverPanel.h"
#include "design/VKSectionHeader.h"
#include "design/VKSettingRow.h"
#include "design/VKSettingsSection.h"
#include "design/VKSettingsSidebarItem.h"
#include "design/VKSettingsWindow.h"
#include "design/VKStatTile.h"
#include "design/VKToolbar.h"
#include "core/Defaults.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace DesignTest;

namespace {

// Delivers the pending deleteLater() deletions of all objects at once. Plain event processing
// inside a test may leave such deletions waiting, so a QPointer check for a deleted view comes
// after this call.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The page builder captures `this`, so a Pages object must outlive each window made from its list.
// The count runs on across windows built from the same object.
struct Pages {
    int generalMade = 0;
    QList<VKSettingsPage> list()
    {
        // std::nullopt stands where the second page has its help text; the window then hides its
        // help line.
        return {{QStringLiteral("general"), QStringLiteral("General"), QStringLiteral("gearshape"), std::nullopt,
                    [this] {
                        ++generalMade;
                        auto* section = new VKSettingsSection(QStringLiteral("Sorting"), QStringLiteral("How files move."));
                        section->add(new VKSettingRow(QStringLiteral("Ask first"), QStringLiteral("Before every move"),
                            VKSettingRow::toggle(true, QStringLiteral("Ask first"), {})));
                        // A second row, with neither detail nor control, gives the section the two
                        // rows between which its single divider stands.
                        section->add(new VKSettingRow(QStringLiteral("Keep copies")));
                        return QList<QWidget*> {section};
                    }},
            {QStringLiteral("privacy"), QStringLiteral("Privacy"), QStringLiteral("lock"),
                QStringLiteral("What stays on this computer."), [] {
                    auto* tall = new QWidget;
                    // Far taller than the window's view, so that the scroll bar has a range to
                    // move in.
                    tall->setMinimumHeight(2000);
                    return QList<QWidget*> {tall};
                }}};
    }
};

} // namespace

TEST(SettingsWindow, RemembersTheLastPageAndIgnoresUnknownPages)
{
    MotionScope motion;
    Defaults defaults;
    Pages pages;
    {
        // The inner block destroys this window before the next one opens, so only `defaults` can
        // carry the page over.
        VKSettingsWindow window(QStringLiteral("Dossa"), pages.list(), defaults);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Dossa Settings"));
        EXPECT_EQ(window.current(), QStringLiteral("general")) << "nothing stored: the first page";
        // Opening already stores the page, before anything is clicked.
        EXPECT_EQ(defaults.string(VKSettingsWindow::rememberKey), QStringLiteral("general"));
        EXPECT_TRUE(window.item(QStringLiteral("general"))->isSelected());
        EXPECT_TRUE(window.pageHelp()->isHidden()) << "a page without help has no help line";

        click(window.item(QStringLiteral("privacy")));
        EXPECT_EQ(window.current(), QStringLiteral("privacy"));
        EXPECT_FALSE(window.item(QStringLiteral("general"))->isSelected());
        EXPECT_TRUE(window.item(QStringLiteral("privacy"))->isSelected());
        EXPECT_FALSE(window.pageHelp()->isHidden());
        EXPECT_EQ(window.pageHelp()->text(), QStringLiteral("What stays on this computer."));

        // An id that no page has changes neither the current page nor the stored one.
        window.showPage(QStringLiteral("gone"));
        EXPECT_EQ(window.current(), QStringLiteral("privacy"));
        EXPECT_EQ(defaults.string(VKSettingsWindow::rememberKey), QStringLiteral("privacy"));

        // A press released outside the item does not switch pages.
        VKSettingsSidebarItem* general = window.item(QStringLiteral("general"));
        // A fixed height of 32 puts y 10 inside the item and y 300 well below it, whatever size
        // the layout had given it.
        general->resize(200, 32);
        click(general, QPoint(10, 10), QPoint(10, 300));
        EXPECT_EQ(window.current(), QStringLiteral("privacy"));
    }
    VKSettingsWindow again(QStringLiteral("Dossa"), pages.list(), defaults);
    EXPECT_EQ(again.current(), QStringLiteral("privacy")) << "reopens on the last page";

    // A stored id may name a page that is no longer in the list; the window then falls back to the
    // first page, as it does with nothing stored.
    defaults.setString(VKSettingsWindow::rememberKey, QStringLiteral("removed"));
    VKSettingsWindow stale(QStringLiteral("Dossa"), pages.list(), defaults);
    EXPECT_EQ(stale.current(), QStringLiteral("general"));
}

TEST(SettingsWindow, BuildsAPageAnewEachTimeAndScrollsToItsTop)
{
    Defaults defaults;
    Pages pages;
    VKSettingsWindow window(QStringLiteral("Dossa"), pages.list(), defaults);
    window.show();
    EXPECT_EQ(pages.generalMade, 1);
    // The QPointer turns null once the view is deleted, which shows that the old page is not kept
    // beside the new one.
    QPointer<QWidget> first = window.pageViews().value(0);
    // Asking for the page that is already open still runs its builder again, so the count goes
    // from 1 to 2.
    window.showPage(QStringLiteral("general"));
    EXPECT_EQ(pages.generalMade, 2);
    flushDeletes();
    EXPECT_FALSE(first) << "only the second set of views stays";
    ASSERT_EQ(window.pageViews().size(), 1);
    auto* section = qobject_cast<VKSettingsSection*>(window.pageViews()[0]);
    ASSERT_TRUE(section);
    EXPECT_EQ(section->rowCount(), 2);
    EXPECT_EQ(section->card()->findChildren<VKDivider*>().size(), 1) << "one hairline between two rows";
    EXPECT_LE(section->maximumWidth(), VKSettingsWindow::pageWidth);

    window.showPage(QStringLiteral("privacy"));
    // The new page has to be laid out first: a scroll bar clamps its value to its range, and
    // before layout that range may not reach 500.
    QCoreApplication::processEvents();
    window.scroll()->verticalScrollBar()->setValue(500);
    window.showPage(QStringLiteral("privacy"));
    EXPECT_EQ(window.scroll()->verticalScrollBar()->value(), 0);
}

TEST(SettingsSection, RowsLabelTheirControlsAndAnEmptySectionHasNoDivider)
{
    VKSettingsSection empty(QStringLiteral("Sorting"));
    EXPECT_EQ(empty.rowCount(), 0);
    // Dividers stand between rows only, so the first row brings none; the two-row section above
    // has one.
    empty.add(new VKSettingRow(QStringLiteral("First")));
    EXPECT_TRUE(empty.card()->findChildren<VKDivider*>().isEmpty());

    // This checkbox goes into no row and gets no parent, so the test deletes it itself at the end.
    QCheckBox* toggle = VKSettingRow::toggle(false, QStringLiteral("Sounds"), {});
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Sounds"));
    // Made without an accessible name on purpose: the row gives its own title to a control that
    // has none.
    auto* unnamed = new QCheckBox;
    VKSettingRow row(QStringLiteral("Play sounds"), std::nullopt, unnamed);
    EXPECT_EQ(unnamed->accessibleName(), QStringLiteral("Play sounds"));
    EXPECT_FALSE(row.detailLabel());
    EXPECT_GE(row.minimumHeight(), 44);
    delete toggle;
}

TEST(Notice, ActsClosesAndAnnouncesTitleAndMessage)
{
    MotionScope motion;
    LookScope light(VK::Look::light);
    QWidget host;
    // On the heap, because a closed notice deletes itself; the host as parent would delete one
    // that was still open.
    auto* notice = new VKNotice(QStringLiteral("3 files were skipped."), VKTone::warn, QStringLiteral("Almost done"),
        QStringLiteral("Show"), true, &host);
    EXPECT_EQ(notice->accessibleName(), QStringLiteral("Almost done. 3 files were skipped."));
    EXPECT_EQ(notice->fillColor(), VKTones::wash(VKTone::warn).resolved(false));
    std::vector<QString> heard;
    notice->onAction = [&] { heard.push_back(QStringLiteral("action")); };
    // Called at the click on the close button, not at the end of the fade: both entries are in
    // `heard` while the notice still exists.
    notice->onClose = [&] { heard.push_back(QStringLiteral("close")); };
    notice->actionButton()->click();
    EXPECT_EQ(host.findChildren<VKNotice*>().size(), 1) << "an action leaves the notice";
    QPointer<VKNotice> guard(notice);
    notice->closeButton()->click();
    EXPECT_EQ(heard, (std::vector<QString> {QStringLiteral("action"), QStringLiteral("close")}));
    EXPECT_TRUE(guard) << "still fading";
    // Runs the clock past the end of the fade. The deletion is then still only posted, so the
    // flush has to follow.
    motion.clock.advance(400);
    flushDeletes();
    EXPECT_FALSE(guard);

    // Message alone: the tone defaults to info, and the accessible name has no title or full stop
    // put before it.
    VKNotice plain(QStringLiteral("Saved."));
    EXPECT_EQ(plain.accessibleName(), QStringLiteral("Saved."));
    EXPECT_FALSE(plain.actionButton());
    EXPECT_FALSE(plain.closeButton());
    // The look changes after the notice was made, so its fill must be resolved anew and not kept
    // from construction.
    VK::apply(VK::Look::dark);
    EXPECT_EQ(plain.fillColor(), VKTones::wash(VKTone::info).resolved(true));
}

TEST(SmallViews, ToolbarHeaderDividerAndStatTile)
{
    MotionScope motion;
    EXPECT_EQ(VKDivider(true).maximumWidth(), 1);
    EXPECT_EQ(VKDivider().maximumHeight(), 1);

    VKToolbar plain({new QLabel(QStringLiteral("Files"))}, {new VKButton(QStringLiteral("Zuro"))});
    EXPECT_EQ(plain.maximumHeight(), 46);
    VKToolbar spaced({}, {}, true);
    // Reads the left margin of the first layout nested in the bar's own. It is 16 normally and 80
    // when the third constructor argument is true.
    const auto margin = [](VKToolbar& bar) {
        return bar.layout()->itemAt(0)->layout()->contentsMargins().left();
    };
    EXPECT_EQ(margin(plain), 16);
    EXPECT_EQ(margin(spaced), 80);

    VKSectionHeader bare(QStringLiteral("Folders"));
    EXPECT_EQ(bare.layout()->count(), 1);
    EXPECT_EQ(bare.titleLabel()->text(), QStringLiteral("FOLDERS"));
    VKSectionHeader withEnd(QStringLiteral("Folders"), new VKButton(QStringLiteral("Add")));
    // The title alone is one layout item; a trailing view brings the count to three, so the layout
    // holds one more item besides those two.
    EXPECT_EQ(withEnd.layout()->count(), 3);

    LookScope light(VK::Look::light);
    VKStatTile tile(QStringLiteral("0"), QStringLiteral("files"), QStringLiteral("doc"), VKTone::ok);
    EXPECT_EQ(tile.value()->resolvedColor(), VK::okText().resolved(false));
    // The figure counts up through fractional values, so the formatter rounds each one. The
    // accessible name takes the final 120 straight away, while the visible text reaches it only
    // after the clock has run.
    tile.set(120, [](double v) { return QString::number(qRound(v)); });
    EXPECT_EQ(tile.accessibleName(), QStringLiteral("120 files")) << "spoken at once, while the figure counts";
    motion.clock.advance(1000);
    EXPECT_EQ(tile.value()->text(), QStringLiteral("120"));
    // Without a symbol and tone the figure has the plain text colour, and no symbol label is
    // created.
    VKStatTile quiet(QStringLiteral("4"), QStringLiteral("folders"));
    EXPECT_EQ(quiet.value()->resolvedColor(), VK::text().resolved(false));
    EXPECT_FALSE(quiet.findChild<QLabel*>(QStringLiteral("vk.statSymbol")));
}

TEST(SmallViews, PopoverStaysInsideTheScreensFreeArea)
{
    const QRect free(0, 0, 1000, 800);
    // The panel keeps 8 from each edge and moves without shrinking: its left becomes 1000 - 8 -
    // 200 = 792, while its top of 100 already fits.
    EXPECT_EQ(VKPopoverPanel::clamp(QRect(950, 100, 200, 100), free), QRect(792, 100, 200, 100));
    EXPECT_EQ(VKPopoverPanel::clamp(QRect(-50, -20, 200, 100), free), QRect(8, 8, 200, 100));
    EXPECT_EQ(VKPopoverPanel::clamp(QRect(100, 100, 200, 100), free), QRect(100, 100, 200, 100));

    MotionScope motion;
    VKPopoverPanel panel(QSize(240, 160));
    // Compared with the free area of whichever screen the panel lands on, so the check holds for
    // any arrangement of screens.
    panel.showAt(QRect(100000, 100000, 240, 160));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.size(), QSize(240, 160));
    EXPECT_TRUE(panel.screen()->availableGeometry().contains(panel.geometry())) << "a frame on no screen lands on one";

    int painted = 0;
    VKPaintedView view([&](QPainter&, const QRect&) { ++painted; });
    view.resize(20, 20);
    // Grabbing renders the view without showing it, which calls the paint callback exactly once.
    view.grab();
    EXPECT_EQ(painted, 1);
}
