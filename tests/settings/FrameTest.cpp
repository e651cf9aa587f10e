/*
 * Tests the settings window as a whole: titles, sidebar, page switching, the history after
 * reopening, and the layout of text in both languages. The fixture builds the window through make
 * or shown and keeps it in window. Tests that go through languages set a LanguageScope first and
 * drop the window at the end of each round, so that the next is built anew. The layout tests let
 * Qt handle its events before measuring, as sizes are not settled straight after a page is shown.
 */
#include "SettingsFixture.h"

#include "design/VKRow.h"
#include "design/VKLabel.h"
#include "design/VKType.h"
#include "settings/GeneralPage.h"
#include "settings/HistoryPage.h"
#include "settings/WatchedPage.h"

#include <QLayout>
#include <QScrollArea>
#include <QStackedWidget>

// The window's frame: its title and rows in both languages, switching pages
// from the sidebar, and what a number that names no page does.
TEST_F(SettingsTest, FrameTitlesAndRowsInBothLanguages)
{
    struct Case {
        bool arabic;
        QString title;
        QStringList rows;
    };
    const std::vector<Case> cases {
        {false, QStringLiteral("Varnok Dossa Settings"),
            {QStringLiteral("General"), QStringLiteral("Projects"), QStringLiteral("Rules"), QStringLiteral("Watched Folders"),
                QStringLiteral("History"), QStringLiteral("Varnok Account")}},
        {true, QStringLiteral("إعدادات Varnok Dossa"),
            {QStringLiteral("عام"), QStringLiteral("المشاريع"), QStringLiteral("القواعد"), QStringLiteral("المجلدات المراقبة"),
                QStringLiteral("السجل"), QStringLiteral("حساب Varnok")}},
    };
    for (const Case& c : cases) {
        LanguageScope language(c.arabic);
        SettingsWindowController& settings = make();
        EXPECT_EQ(settings.windowTitle(), c.title);
        EXPECT_EQ(settings.size(), SettingsWindowController::windowSize);
        QStringList rows;
        // The gathered list is compared as a whole, so a page added without its title here fails
        // by length as well.
        for (int i = 0; i < SettingsWindowController::pageCount; ++i)
            rows << settings.sideRow(i)->titleLabel()->text();
        EXPECT_EQ(rows, c.rows);
        // A new window starts on the first page, with sidebar and page number in agreement.
        EXPECT_TRUE(settings.sideRow(0)->isSelected());
        EXPECT_EQ(settings.currentTab(), 0);
        window.reset();
    }
}

TEST_F(SettingsTest, SidebarRowsSwitchPagesAndAStrayNumberDoesNothing)
{
    SettingsWindowController& settings = shown();
    // Rows count from zero, so 3 is Watched Folders.
    settings.sideRow(3)->click();
    EXPECT_EQ(settings.currentTab(), 3);
    // Looks at every row, so a former row left selected is caught too.
    for (int i = 0; i < SettingsWindowController::pageCount; ++i)
        EXPECT_EQ(settings.sideRow(i)->isSelected(), i == 3) << i;
    // The cast gives both sides the same pointer type for the comparison.
    EXPECT_EQ(settings.findChild<QStackedWidget*>()->currentWidget(), static_cast<QWidget*>(settings.watched()));

    // With six pages the numbers run from 0 to 5, so 6 is the first past the end and -1 the last
    // before the start. Page 3 must stay, with its row selected.
    for (const int stray : {6, -1, 100}) {
        settings.showTab(stray);
        EXPECT_EQ(settings.currentTab(), 3) << stray;
        EXPECT_TRUE(settings.sideRow(3)->isSelected());
    }
}

// Each showing reads the journal again: a sort made while the window was
// closed is at the top when it opens again.
TEST_F(SettingsTest, ReopeningRebuildsHistory)
{
    SettingsWindowController& settings = shown();
    // Reading goes on after the window is shown. Without this wait the empty list could just mean
    // that nothing had been read yet.
    ASSERT_TRUE(TestSupport::waitFor([&] { return !settings.history()->isReading(); }));
    EXPECT_TRUE(settings.history()->batches().empty());
    settings.close();

    const Batch made = sort(QStringLiteral("Tidied Downloads"), 2);
    settings.showWindow();
    // Relies on the new reading having begun by the time showWindow returns; otherwise the wait
    // would end at once with the old list.
    ASSERT_TRUE(TestSupport::waitFor([&] { return !settings.history()->isReading(); }));
    // An assertion, since front on an empty list is undefined.
    ASSERT_EQ(settings.history()->batches().size(), 1u);
    EXPECT_EQ(settings.history()->batches().front().id, made.id);
    EXPECT_EQ(textsOf<VKText>(settings.history(), QStringLiteral("historyTitle")), QStringList {QStringLiteral("Tidied Downloads")});
}

// Every page shows each wrapped line whole, in both languages.
TEST_F(SettingsTest, PagesShowEveryWrappedLineWhole)
{
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        SettingsWindowController& settings = shown();
        for (int i = 0; i < SettingsWindowController::pageCount; ++i) {
            settings.showTab(i);
            // One round of events can lead to further layout requests, so a few are run before
            // heights are read.
            for (int pass = 0; pass < 3; ++pass)
                QApplication::processEvents();
            for (VKText* label : settings.findChildren<VKText*>()) {
                // Labels on hidden pages have no settled size, and those with a limit on their
                // lines may be cut on purpose, so both are passed over.
                if (!label->isVisibleTo(&settings) || !label->wordWrap() || label->text().isEmpty() || label->maximumLines() > 0)
                    continue;
                // heightForWidth gives the height the wrapped text needs at its present width.
                // More room is fine; less would cut a line.
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << (arabic ? "ar " : "en ") << i << ": " << label->text().toStdString();
            }
        }
        window.reset();
    }
}

// On the General page each section's heading stands nearer the control it
// names than the line above it, in both languages.
TEST_F(SettingsTest, SectionHeadingsStandWithTheirControls)
{
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        SettingsWindowController& settings = shown();
        settings.showTab(0);
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents();
        QLayout* column = settings.general()->findChild<QScrollArea*>()->widget()->layout();
        // From here on this name hides the fixture's method shown, which was called above. Spacers
        // have no widget and are left out, so each gap is measured between visible neighbours.
        std::vector<QWidget*> shown;
        for (int i = 0; i < column->count(); ++i)
            if (QWidget* each = column->itemAt(i)->widget(); each && each->isVisibleTo(&settings))
                shown.push_back(each);
        int headings = 0;
        // Starts at the second widget and stops before the last, so a neighbour exists on both
        // sides. Writing i + 1 on the left avoids subtracting from an unsigned size of zero.
        for (size_t i = 1; i + 1 < shown.size(); ++i) {
            const auto* heading = qobject_cast<VKText*>(shown[i]);
            // Headings are recognised by their font alone, so another label in the same font would
            // count as one.
            if (!heading || heading->font() != VKType::heading())
                continue;
            ++headings;
            // QRect's bottom is top plus height minus one, so both gaps come out one too large: a
            // widget 20 high at 0 has its bottom at 19, and a heading at 40 gives 21. The error is
            // equal on both sides and does not affect the comparison.
            const int above = heading->geometry().top() - shown[i - 1]->geometry().bottom();
            const int below = shown[i + 1]->geometry().top() - heading->geometry().bottom();
            EXPECT_GT(above, below) << (arabic ? "ar " : "en ") << heading->text().toStdString();
        }
        // Without this minimum the test would pass unnoticed if no heading were recognised at all.
        EXPECT_GE(headings, 6);
        window.reset();
    }
}
