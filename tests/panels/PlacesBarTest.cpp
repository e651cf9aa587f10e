/*
 * Checks how the places bar turns the data it is given into headings and rows, and what clicks on
 * those rows report back. Small builders supply the input, each test hands it to the bar through
 * one call, and the rows, tooltips and visibility are then read. Rows are found by position,
 * places first, then suggested folders, then names left alone, so changing a test's input shifts
 * the indexes below it. Two tests need a bar that is on show, and the last one judges the painted
 * pixels of a title instead of its text.
 */
#include "ActivityFixture.h"

#include "design/VKLabel.h"
#include "design/VKRow.h"
#include "panels/PlacesBar.h"

#include <QCoreApplication>
#include <QLabel>

namespace {

// An absent count is not the same as 0: it hides the row's trailing label, while 0 gives it a
// word.
PlacesBar::Place place(const QString& name, const QString& url, std::optional<int> count)
{
    return {MainFolder {name, url, QStringLiteral("folder.fill"), 0, std::nullopt}, count};
}

// Gives app0, app1 and so on, so each entry has its own name and they all share one reason.
std::vector<PlacesBar::LeftAlone> leftAlone(int n)
{
    std::vector<PlacesBar::LeftAlone> out;
    for (int i = 0; i < n; ++i)
        out.push_back({QStringLiteral("app%1").arg(i), QStringLiteral("Code")});
    return out;
}

// Titles in the order of the bar's rows, so a comparison checks order as well as content.
QStringList titles(const PlacesBar& bar)
{
    QStringList out;
    for (VKRow* row : bar.rows())
        out << row->titleLabel()->text();
    return out;
}

} // namespace

TEST(PlacesBar, ShowsPlacesSuggestedFoldersAndWhatIsLeftAlone)
{
    PlacesBar bar;
    const QUuid client = QUuid::createUuid();
    const std::vector<PlacesBar::Place> places {place(QStringLiteral("Desktop"), QStringLiteral("/home/u/Desktop"), 0),
        place(QStringLiteral("Downloads"), QStringLiteral("/home/u/Downloads"), 42), place(QStringLiteral("Documents"), QStringLiteral("/home/u/Documents"), std::nullopt)};
    // Only 8 names are handed over out of a total of 12, so the further line must read 12 - 8 = 4.
    // The open path takes a detour through "..", and has to be cleaned before it equals the second
    // place.
    bar.show(places, QStringLiteral("/home/u/Downloads/../Downloads"), {{client, QStringLiteral("Projects / Client"), QStringLiteral("folder.fill"), 7}},
        leftAlone(8), 12);

    EXPECT_EQ(bar.headings(), (QStringList {QStringLiteral("Places"), QStringLiteral("Suggested folders"), QStringLiteral("Left alone")}));
    const QList<VKRow*> rows = bar.rows();
    // Three places, one suggestion and eight names. This stops the test on a mismatch, because the
    // lines below index into the list.
    ASSERT_EQ(rows.size(), 3 + 1 + 8);
    EXPECT_EQ(rows[0]->trailingLabel()->text(), QStringLiteral("Tidy"));
    EXPECT_EQ(rows[1]->trailingLabel()->text(), QStringLiteral("42"));
    EXPECT_TRUE(rows[1]->isSelected()) << "the open folder, compared cleaned";
    EXPECT_EQ(rows[1]->toolTip(), QStringLiteral("Open now"));
    // The bar is never shown here, so plain isVisible would be false for every label. Asking
    // relative to the row tells whether the label itself was hidden.
    EXPECT_FALSE(rows[2]->trailingLabel()->isVisibleTo(rows[2]));
    // The title keeps the part after the slash; the tooltip carries the full name.
    EXPECT_EQ(rows[3]->titleLabel()->text(), QStringLiteral("Client"));
    EXPECT_EQ(TestSupport::seen(rows[3]->toolTip()), QStringLiteral("Show where Projects / Client is on the map"));
    ASSERT_NE(bar.moreLine(), nullptr);
    EXPECT_EQ(bar.moreLine()->text(), QStringLiteral("and 4 more"));

    // All entries given: no further line; nothing suggested or left alone: no headings for them.
    PlacesBar plain;
    // The total equals the 8 names given, so nothing remains to count and the line is absent, not
    // "and 0 more".
    plain.show(places, std::nullopt, {}, leftAlone(8), 8);
    EXPECT_EQ(plain.moreLine(), nullptr);
    plain.show(places, std::nullopt, {}, {}, 0);
    EXPECT_EQ(plain.headings(), QStringList {QStringLiteral("Places")});
}

TEST(PlacesBar, AnOpenFolderOutsideThePlacesComesFirst)
{
    PlacesBar bar;
    // The open path matches no place, so it gets a row of its own, titled with its last path part
    // and without a count.
    bar.show({place(QStringLiteral("Desktop"), QStringLiteral("/home/u/Desktop"), 3)}, QStringLiteral("/tmp/Scans"), {}, {}, 0);
    EXPECT_EQ(titles(bar), (QStringList {QStringLiteral("Scans"), QStringLiteral("Desktop")}));
    EXPECT_TRUE(bar.rows()[0]->isSelected());
    EXPECT_FALSE(bar.rows()[0]->trailingLabel()->isVisibleTo(bar.rows()[0]));
}

TEST(PlacesBar, RebuildsOnlyWhenWhatItShowsChanges)
{
    PlacesBar bar;
    const QUuid id = QUuid::createUuid();
    const std::vector<PlacesBar::Place> places {place(QStringLiteral("Desktop"), QStringLiteral("/home/u/Desktop"), 3)};
    bar.show(places, QStringLiteral("/home/u/Desktop"), {{id, QStringLiteral("PDFs"), QStringLiteral("doc"), 2}}, {{QStringLiteral("a"), QStringLiteral("Code")}}, 1);
    EXPECT_EQ(bar.rebuilds(), 1);
    // Same content, another symbol, another reason: the same rows stay.
    bar.show(places, QStringLiteral("/home/u/Desktop"), {{id, QStringLiteral("PDFs"), QStringLiteral("folder"), 2}}, {{QStringLiteral("a"), QStringLiteral("App")}}, 1);
    EXPECT_EQ(bar.rebuilds(), 1);
    // Compared with the call before, only the suggested folder's count differs, 3 instead of 2.
    // That number is on show, so the rows are built anew.
    bar.show(places, QStringLiteral("/home/u/Desktop"), {{id, QStringLiteral("PDFs"), QStringLiteral("folder"), 3}}, {{QStringLiteral("a"), QStringLiteral("App")}}, 1);
    EXPECT_EQ(bar.rebuilds(), 2);
}

TEST(PlacesBar, ClicksOpenPlacesAndLightSuggestedFolders)
{
    PlacesBar bar;
    QStringList opened;
    std::vector<std::optional<QUuid>> hovered;
    bar.onOpen = [&](const QString& url) { opened << url; };
    bar.onHover = [&](const std::optional<QUuid>& id) { hovered.push_back(id); };
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    // Rows 0 and 1 are the places and rows 2 and 3 the suggestions; the clicks below rely on that
    // order.
    bar.show({place(QStringLiteral("Desktop"), QStringLiteral("/home/u/Desktop"), 3), place(QStringLiteral("Downloads"), QStringLiteral("/home/u/Downloads"), 5)},
        QStringLiteral("/home/u/Desktop"), {{a, QStringLiteral("PDFs"), QStringLiteral("doc"), 2}, {b, QStringLiteral("Photos"), QStringLiteral("photo"), 4}}, {}, 0);

    bar.rows()[0]->onClick(); // the open folder
    bar.rows()[1]->onClick();
    // The first click adds nothing, since that folder is already open; only the second one reports
    // a path.
    EXPECT_EQ(opened, QStringList {QStringLiteral("/home/u/Downloads")});

    bar.rows()[2]->onClick();
    EXPECT_EQ(bar.lit(), a);
    EXPECT_TRUE(bar.rows()[2]->isSelected());
    bar.rows()[3]->onClick();
    EXPECT_EQ(bar.lit(), b);
    // A second click on the lit folder puts it out.
    bar.rows()[3]->onClick();
    EXPECT_EQ(bar.lit(), std::nullopt);
    // Going from a to b reports b directly, with no empty value in between. The empty value comes
    // only from the click that puts b out.
    EXPECT_EQ(hovered, (std::vector<std::optional<QUuid>> {a, b, std::nullopt}));
    EXPECT_FALSE(bar.rows()[3]->isSelected());
}

TEST(PlacesBar, ARebuildLeavesOnlyItsNewRowsOnShow)
{
    PlacesBar bar;
    bar.resize(240, 600);
    bar.show();
    const QUuid id = QUuid::createUuid();
    const std::vector<PlacesBar::Place> places {place(QStringLiteral("Messy"), QStringLiteral("/home/u/Messy"), std::nullopt)};
    bar.show(places, QStringLiteral("/home/u/Messy"), {{id, QStringLiteral("PDFs"), QStringLiteral("doc"), 4}}, {}, 0);
    // The count going from 4 to 0 is enough to force the rebuild.
    bar.show(places, QStringLiteral("/home/u/Messy"), {{id, QStringLiteral("PDFs"), QStringLiteral("doc"), 0}}, {}, 0);

    // New rows show on the next turn; the old ones wait for the event loop to
    // delete them, and none of them may still paint meanwhile.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    // Searching the children also finds old rows still waiting to be deleted, so one left visible
    // would add an entry here.
    QStringList shown;
    for (VKRow* row : bar.findChildren<VKRow*>())
        if (row->isVisibleTo(&bar))
            shown << row->titleLabel()->text() + QLatin1Char('=') + row->trailingLabel()->text();
    // "Messy" has no count and so an empty label. A suggested folder's zero reads "0", unlike a
    // place's zero, which reads "Tidy".
    EXPECT_EQ(shown, (QStringList {QStringLiteral("Messy="), QStringLiteral("PDFs=0")}));
}

// In the Arabic bar a left-alone name that starts with a dot keeps the dot
// in front: the leftmost ink of its title is the dot (a speck), not the tall
// "h" of "hidden-notes." with the dot jumped to its end.
TEST(PlacesBar, ADottedNameKeepsItsDotInFrontInArabic)
{
    LanguageScope language(true);
    // The direction belongs to the whole application and is set apart from the language, so the
    // end of the test puts it back.
    qApp->setLayoutDirection(Qt::RightToLeft);
    PlacesBar bar;
    bar.resize(240, 400);
    bar.show({place(QStringLiteral("Downloads"), QStringLiteral("/home/u/Downloads"), 3)}, QStringLiteral("/home/u/Downloads"), {},
        {{QStringLiteral(".hidden-notes"), QStringLiteral("Kept")}}, 1);
    // The qualified call picks the widget's own show, not the one that takes the bar's content.
    bar.QWidget::show();
    QCoreApplication::processEvents();
    VKRow* row = nullptr;
    for (VKRow* each : bar.rows())
        if (each->titleLabel()->text().contains(QStringLiteral("hidden-notes")))
            row = each;
    ASSERT_TRUE(row);
    const QImage image = row->titleLabel()->grab().toImage();
    // The top left pixel stands for the background. Taking the absolute difference in lightness
    // works for dark text on light and light on dark, and the limit of 60 leaves out faint edge
    // pixels.
    const auto inked = [&](int x, int y) { return std::abs(QColor(image.pixel(x, y)).lightness() - QColor(image.pixel(0, 0)).lightness()) > 60; };
    int first = -1;
    // Columns are scanned from the left and the outer loop ends once one holds ink; -1 means the
    // title is blank.
    for (int x = 0; x < image.width() && first < 0; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (inked(x, y))
                first = x;
    ASSERT_GE(first, 0);
    // Both start beyond the opposite edge, so the first inked pixel sets them. Ink in rows 10 to
    // 12 gives 12 - 10 = 2, which passes as a dot; a letter spanning rows 4 to 12 gives 8 and
    // fails.
    int top = image.height(), bottom = -1;
    for (int x = first; x < first + 2; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (inked(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_LE(bottom - top, 3) << "the leftmost letter is tall: the dot is not in front";
    qApp->setLayoutDirection(Qt::LeftToRight);
}
