/*
 * Checks how a StoragePlace becomes a bar and a legend: the widths of the parts, the tips and
 * paths under a point, the rows, their wording and their colours. Small builders make places with
 * round numbers, so the expected pixels can be worked out by hand. Calculations such as layOut(),
 * columns() and tip() are called directly on values, without a widget. The tests that measure rows
 * show a real legend and let events run first, because the layout settles the sizes. Two of them
 * repeat their checks in Arabic with the direction mirrored.
 */
#include "StorageFixture.h"

#include "core/AppConfig.h"
#include "panels/StorageBar.h"
#include "panels/StorageColor.h"
#include "panels/StorageLegend.h"
#include "core/L.h"
#include "storage/StorageNames.h"
#include "storage/StorageText.h"

#include <QLabel>
#include <map>
#include <set>

namespace {

// The byte count also makes the id and the name, so part(1) is "p1" and "Part 1", and two parts of
// one size are alike in both.
StorageSegment part(qint64 bytes, int slot = 0, std::optional<QString> path = std::nullopt)
{
    return StorageSegment {QStringLiteral("p%1").arg(bytes), QStringLiteral("Part %1").arg(bytes), bytes, std::move(path), slot, false, std::nullopt};
}

// `used` is taken as given and not summed from the segments, so a caller that checks the free
// stretch has to pass a fitting sum: parts of 1 and 500 go with 501.
StoragePlace placeOf(std::optional<qint64> total, std::vector<StorageSegment> segments, qint64 used = 0,
    StoragePlace::Kind kind = StoragePlace::Kind::mac)
{
    StoragePlace place;
    place.id = QStringLiteral("mac");
    place.kind = kind;
    place.name = QStringLiteral("This Mac");
    place.total = total;
    place.used = used;
    place.segments = std::move(segments);
    return place;
}

// Keeps the start and width of each part. The pairs are compared without a tolerance, so the cases
// need numbers whose widths come out exact.
std::vector<std::pair<qreal, qreal>> spans(const StorageBar::Layout& layout)
{
    std::vector<std::pair<qreal, qreal>> out;
    for (const StorageBar::Part& p : layout.parts)
        out.emplace_back(p.rect.x(), p.rect.width());
    return out;
}

} // namespace

// The bar is 300 wide, and the least width and the gap are both 3. A part of 1 in 1000 would get
// 0.3 and is raised to 3, so the next one starts at 6. Its 500 in 1000 take 150 and end at 156,
// and the free stretch runs from 159 for the remaining 141.
TEST(StorageBar, PartsTakeTheirShareAtLeastTheGapApartAndAreCutAtTheEnd)
{
    using Spans = std::vector<std::pair<qreal, qreal>>;
    struct Case {
        const char* what;
        StoragePlace place;
        Spans expected;
        std::optional<std::pair<qreal, qreal>> free;
    };
    std::vector<StorageSegment> tiny;
    for (int i = 0; i < 200; ++i)
        tiny.push_back(part(1));
    // Without a total the sum of the parts is the whole: three of 100 get 100 each, but two gaps
    // push the third to 206 and leave it 94. Parts that take no room add no gap either, so the 50
    // after them starts at 0. A total of 0 becomes 1, so 5 is more than the whole and is cut to
    // 300.
    const std::vector<Case> cases {
        {"a tiny part gets the minimum width", placeOf(1000, {part(1), part(500)}, 501), {{0, 3}, {6, 150}}, std::pair<qreal, qreal>(159, 141)},
        {"without a total the parts share the whole bar, the last cut by the gaps", placeOf(std::nullopt, {part(100), part(100), part(100)}),
            {{0, 100}, {103, 100}, {206, 94}}, std::nullopt},
        {"zero, negative and unread parts take no room", placeOf(100, {part(0), part(-5), {"u", "U", std::nullopt, {}, 1, false, {}}, part(50)}, 50),
            {{0, 150}}, std::pair<qreal, qreal>(153, 147)},
        {"a total of 0 counts as 1", placeOf(0, {part(5)}, 5), {{0, 300}}, std::nullopt},
        {"used above the total fills the bar and leaves no free stretch", placeOf(100, {part(150)}, 150), {{0, 300}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const StorageBar::Layout layout = StorageBar::layOut(c.place, 300, 16);
        EXPECT_EQ(spans(layout), c.expected) << c.what;
        if (c.free) {
            // An ASSERT, because the next lines dereference layout.free.
            ASSERT_TRUE(layout.free) << c.what;
            EXPECT_EQ(layout.free->x(), c.free->first) << c.what;
            EXPECT_EQ(layout.free->width(), c.free->second) << c.what;
        } else {
            EXPECT_FALSE(layout.free) << c.what;
        }
    }
    // 200 parts of 1 byte overflow the bar: the last drawn one ends at the end, the rest get nothing.
    const StorageBar::Layout many = StorageBar::layOut(placeOf(1'000'000, tiny, 200), 300, 16);
    // Each part takes 3 and a gap of 3, so the fiftieth runs from 294 to 297 and the next would
    // start at 300, where the bar ends.
    ASSERT_EQ(many.parts.size(), 50u);
    for (const StorageBar::Part& p : many.parts)
        EXPECT_LE(p.rect.right(), 300);
    // By the numbers 999,800 bytes are free here, so it is the lack of room that drops the
    // stretch.
    EXPECT_FALSE(many.free) << "parts that reached the end leave no free stretch";
}

// The parts stand at 0 to 3 and 6 to 156 and the free stretch at 159 to 300; the points below are
// picked from these. 1000 - 501 leaves the 499 bytes of the free tip.
TEST(StorageBar, TipsTellThePartTheFreeStretchAndNothingBetween)
{
    StoragePlace place = placeOf(1000, {part(1), part(500, 2, QStringLiteral("/home/x/Documents"))}, 501);
    StorageBar bar(place);
    bar.resize(300, 16);
    // Compared with the legend's own tip, so the bar and the legend can't come to word the same
    // part differently.
    EXPECT_EQ(bar.tipAt({20, 8}), StorageLegend::tip(place.segments[1], place));
    EXPECT_EQ(bar.tipAt({200, 8}), StorageBar::freeTip(499));
    EXPECT_EQ(StorageBar::freeTip(499), QStringLiteral("Free: ") + StorageText::gb(499) + QStringLiteral(" (") + StorageText::exact(499) + QStringLiteral(")"));
    EXPECT_FALSE(bar.tipAt({4.5, 8})) << "between two parts";
    EXPECT_EQ(bar.pathAt({100, 8}), QStringLiteral("/home/x/Documents"));
    EXPECT_FALSE(bar.pathAt({1, 8})) << "a part without a path";

    QStringList revealed;
    bar.onReveal = [&](const QString& path) { revealed << path; };
    // One click on the part without a path, one in the gap (4.5 is cut to 4, still between 3 and
    // 6), one on the part with a path and one on the free stretch. Just the third may reveal
    // something.
    for (const qreal x : {1.0, 4.5, 100.0, 200.0})
        clickAt(&bar, QPoint(int(x), 8));
    EXPECT_EQ(revealed, QStringList {QStringLiteral("/home/x/Documents")});

    // Right to left, the bar fills from the right.
    bar.setLayoutDirection(Qt::RightToLeft);
    // Mirrored, a point x stands where 300 - x stood: 200 hits the second part, now from 144 to
    // 294, and 100 falls in the free stretch.
    EXPECT_EQ(bar.pathAt({300 - 100, 8}), QStringLiteral("/home/x/Documents"));
    EXPECT_FALSE(bar.pathAt({100, 8}));
    // layOut() takes no direction, so the mirrored rectangles are read from the widget: the first
    // part's 0 to 3 becomes 297 to 300.
    const StorageBar::Layout mirrored = bar.drawn();
    EXPECT_EQ(mirrored.parts[0].rect, QRectF(297, 0, 3, 16));
}

// The end of a tip depends on both the segment and the place. A path on this computer brings the
// Finder hint, and a note stands there for a part without a path. The drive has no total, so it
// shows no share, and no hint either although its segment has a path.
TEST(StorageLegend, TipsInEveryForm)
{
    StoragePlace mac = placeOf(1'000'000'000'000, {}, 0);
    StoragePlace drive = placeOf(std::nullopt, {}, 0, StoragePlace::Kind::drive);
    const StorageSegment unread {"docs", "Documents", std::nullopt, QStringLiteral("/home/x/Documents"), 0, false, std::nullopt};
    const StorageSegment counted {"docs", "Documents", 250'000'000'000, QStringLiteral("/home/x/Documents"), 0, false, std::nullopt};
    StorageSegment noted = counted;
    noted.note = QStringLiteral("Mostly pictures");
    noted.path.reset();
    // Taken from StorageText, so the cases pin where the exact figure stands and not how it is
    // written.
    const QString exact = StorageText::exact(250'000'000'000);
    struct Case {
        StorageSegment segment;
        const StoragePlace* place;
        QString expected;
    };
    // The share is 250 GB of 1,000 GB, hence 25%.
    const std::vector<Case> cases {
        {unread, &mac, QStringLiteral("Documents: not readable. ") + AppConfig::appName() + QStringLiteral(" can't open this folder, so it isn't counted.")},
        {counted, &mac, QStringLiteral("Documents: 250.0 GB, ") + exact + QStringLiteral(", 25% of 1.0 TB. Click to show it in Finder.")},
        {noted, &mac, QStringLiteral("Documents: 250.0 GB, ") + exact + QStringLiteral(", 25% of 1.0 TB. Mostly pictures")},
        {counted, &drive, QStringLiteral("Documents: 250.0 GB, ") + exact},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StorageLegend::tip(c.segment, *c.place), c.expected);
}

TEST(StorageLegend, RowsAndColumns)
{
    using Columns = std::vector<std::vector<int>>;
    // Row i goes to column i % columns, so the list reads across: of 4 rows in 3 columns, row 3
    // comes back to column 0. A column without rows stays as an empty list, and 0 columns give no
    // lists at all.
    EXPECT_EQ(StorageLegend::columns(4, 3), (Columns {{0, 3}, {1}, {2}})) << "the free row last, in the first column";
    EXPECT_EQ(StorageLegend::columns(5, 2), (Columns {{0, 2, 4}, {1, 3}}));
    EXPECT_EQ(StorageLegend::columns(1, 3), (Columns {{0}, {}, {}}));
    EXPECT_EQ(StorageLegend::columns(3, 0), Columns {});

    const StoragePlace place = placeOf(1000, {part(0), part(-5), {"u", "Unread", std::nullopt, {}, 1, false, {}}, part(50, 3, QStringLiteral("/x"))}, 50);
    // The result holds indexes into place.segments. The negative and the unread part keep their
    // rows, though the bar gives them no room.
    EXPECT_EQ(StorageLegend::listed(place), (std::vector<int> {1, 2, 3})) << "only a part of exactly 0 bytes has no row";

    // The rows as shown: a drive's are never clickable; the free row comes last.
    QStringList revealed;
    const auto reveal = [&](const QString& path) { revealed << path; };
    // The caller owns the view; the unique_ptr deletes it together with its rows.
    std::unique_ptr<QWidget> legend(StorageLegend::view(place, reveal, 3));
    const QList<ClickRow*> rows = legend->findChildren<ClickRow*>();
    // Three listed parts and the free row.
    ASSERT_EQ(rows.size(), 4);
    QStringList texts;
    for (QLabel* label : legend->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Not read")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Free")));
    int clickable = 0;
    // A row that can't be clicked has an empty `click`, so it is tested before the call. Here that
    // leaves the part with the path /x.
    for (ClickRow* row : rows)
        if (row->click) {
            ++clickable;
            row->click();
        }
    EXPECT_EQ(clickable, 1);
    EXPECT_EQ(revealed, QStringList {QStringLiteral("/x")});
    StoragePlace drive = place;
    // The path /x is still in the parts, so the kind alone takes the click away.
    drive.kind = StoragePlace::Kind::drive;
    std::unique_ptr<QWidget> driveLegend(StorageLegend::view(drive, reveal, 3));
    for (ClickRow* row : driveLegend->findChildren<ClickRow*>())
        EXPECT_FALSE(row->click);
}

// Slots outside the palette, such as 12 and -1, get the same pair of colours as slot 9, so an
// unexpected number still has something to draw with.
TEST(StorageColor, SlotsLightAndDark)
{
    struct Case {
        int slot;
        quint32 light;
        quint32 dark;
    };
    const std::vector<Case> cases {
        {0, 0x2A78D6, 0x3987E5}, {1, 0xEB6834, 0xD95926}, {5, 0x008300, 0x008300}, {8, 0x7C818B, 0x8A8F99},
        {9, 0xB4B8C0, 0x50545D}, {12, 0xB4B8C0, 0x50545D}, {-1, 0xB4B8C0, 0x50545D},
    };
    for (const Case& c : cases) {
        const VKColor colour = StorageColor::slot(c.slot);
        // rgb() carries the alpha in its top byte; the mask leaves the three colour bytes.
        EXPECT_EQ(colour.resolved(false).rgb() & 0xFFFFFF, c.light) << c.slot;
        EXPECT_EQ(colour.resolved(true).rgb() & 0xFFFFFF, c.dark) << c.slot;
    }
}

// In a narrow column a name of several words takes a second line before the
// figure breaks, so the figure reads whole; only a column too narrow for that
// puts the figure's share under its size as well.
TEST(StorageLegend, TheNameTakesASecondLineBeforeTheFigureBreaks)
{
    const StoragePlace place = placeOf(1'000'000'000'000,
        {{QStringLiteral("system"), QStringLiteral("System and macOS"), 152'500'000'000, std::nullopt, 9, true, std::nullopt}}, 152'500'000'000);
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        const QString name = arabic ? QStringLiteral("النظام وmacOS") : QStringLiteral("System and macOS");
        StoragePlace shown = place;
        shown.segments[0].name = name;
        struct Case {
            int width;
            // Counts the line breaks in the figure's own text plus one, not the lines that word
            // wrap makes.
            int figureLines;
            bool nameWraps;
        };
        // The Arabic name is the shorter, so it keeps one line in a narrower row.
        const int narrow = arabic ? 180 : 200;
        // From wide to narrow: at 400 nothing breaks, at 200 (180 in Arabic) the name alone gives
        // way, and at 110 both do.
        for (const Case c : {Case {400, 1, false}, Case {narrow, 1, true}, Case {110, 2, true}}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(arabic ? "ar" : "en").arg(c.width).toStdString());
            std::unique_ptr<QWidget> legend(StorageLegend::view(shown, {}, 1));
            legend->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            legend->resize(c.width, 200);
            legend->show();
            QCoreApplication::processEvents();
            QLabel* title = nullptr;
            QLabel* figure = nullptr;
            // The legend has a free row as well, so the row is picked by its name, whichever of
            // its two labels comes first.
            for (ClickRow* row : legend->findChildren<ClickRow*>()) {
                const QList<QLabel*> labels = row->findChildren<QLabel*>();
                if (labels.size() == 2 && (labels[0]->text() == name || labels[1]->text() == name)) {
                    title = labels[0]->text() == name ? labels[0] : labels[1];
                    figure = labels[0]->text() == name ? labels[1] : labels[0];
                }
            }
            ASSERT_NE(title, nullptr);
            ASSERT_NE(figure, nullptr);
            EXPECT_EQ(int(figure->text().count(QLatin1Char('\n'))) + 1, c.figureLines) << figure->text().toStdString();
            // At a width of 1000 the name fits on one line, which gives the height of a single
            // line to measure against.
            const int oneLine = title->heightForWidth(1000);
            EXPECT_EQ(title->height() > oneLine, c.nameWraps) << title->height() << " against " << oneLine;
            EXPECT_GE(title->height(), title->heightForWidth(title->width())) << "the name is never cut short of its lines";
            EXPECT_FALSE(title->geometry().intersects(figure->geometry()));
            EXPECT_LE(figure->geometry().right(), c.width - 1);
            EXPECT_GE(figure->geometry().left(), 0);
        }
    }
}

// When one row of a two-column legend needs a second line for its figure, the
// rows beside and below it still line up across the columns.
TEST(StorageLegend, ColumnsLineUpWhenARowWraps)
{
    // Rows fill the two columns in turn: Documents beside System, Photos beside Free. Photos
    // stands under the shorter Documents and still has to wait for the bottom of System.
    const StoragePlace place = placeOf(1'000'000'000'000,
        {{QStringLiteral("docs"), QStringLiteral("Documents"), 305'000'000'000, std::nullopt, 0, false, std::nullopt},
            {QStringLiteral("system"), QStringLiteral("System and macOS and more"), 152'500'000'000, std::nullopt, 9, true, std::nullopt},
            {QStringLiteral("photos"), QStringLiteral("Photos"), 152'500'000'000, std::nullopt, 1, false, std::nullopt}},
        610'000'000'000);
    std::unique_ptr<QWidget> legend(StorageLegend::view(place, {}, 2));
    legend->resize(400, 200);
    legend->show();
    QCoreApplication::processEvents();
    std::map<QString, QRect> rows;
    // A label with GB in it is a figure; the others are names and become the keys.
    for (ClickRow* row : legend->findChildren<ClickRow*>())
        for (QLabel* label : row->findChildren<QLabel*>())
            if (!label->text().contains(QLatin1String("GB")))
                rows[label->text()] = row->geometry();
    // Checked before the lookups, because operator[] on a missing name would add an empty
    // rectangle instead of failing.
    ASSERT_EQ(rows.size(), 4u);
    const QRect documents = rows[QStringLiteral("Documents")];
    const QRect system = rows[QStringLiteral("System and macOS and more")];
    ASSERT_GT(system.height(), documents.height()) << "the long row takes a second line";
    // One pixel of play, since the centre is rounded to whole pixels.
    EXPECT_NEAR(documents.center().y(), system.center().y(), 1);
    const QRect photos = rows[QStringLiteral("Photos")];
    const QRect free = rows[QStringLiteral("Free")];
    EXPECT_NEAR(photos.center().y(), free.center().y(), 1);
    EXPECT_GT(photos.top(), system.bottom()) << "the next line starts under the tallest row of the line before";
}

// A two-column legend in a card as narrow as another Mac's: when the columns
// can share the width by what their rows need, every figure stays on one line
// and no row's name runs into its figure; a legend with room keeps its
// columns equal. Both languages, the columns mirrored in Arabic.
TEST(StorageLegend, FiguresStayOnOneLineWhenTheColumnsCanMakeRoom)
{
    for (const bool arabic : {false, true}) {
        // Set before the place is built, because L::t() picks the wording at the moment it is
        // called.
        LanguageScope language(arabic);
        const StoragePlace place = placeOf(1'000'000'000'000,
            {{QStringLiteral("docs"), L::t(QStringLiteral("Documents"), QStringLiteral("المستندات")), 305'000'000'000, std::nullopt, 0, false, std::nullopt},
                {QStringLiteral("system"), StorageNames::systemAll(), 152'500'000'000, std::nullopt, 9, true, std::nullopt},
                {QStringLiteral("photos"), QStringLiteral("Photos"), 152'500'000'000, std::nullopt, 1, false, std::nullopt}},
            610'000'000'000);
        for (const int width : {376, 600}) {
            std::unique_ptr<QWidget> legend(StorageLegend::view(place, {}, 2));
            legend->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            // The legend gets just the height it asks for, so the check that its rows lie inside
            // it also tests heightForWidth().
            legend->resize(width, legend->heightForWidth(width));
            legend->show();
            QCoreApplication::processEvents();
            const QList<ClickRow*> rows = legend->findChildren<ClickRow*>();
            ASSERT_EQ(rows.size(), 4);
            // Equal widths fold into one entry, so the size of the set tells whether the columns
            // are equal.
            std::set<int> rowWidths;
            for (ClickRow* row : rows) {
                rowWidths.insert(row->width());
                QLabel* figure = nullptr;
                QLabel* name = nullptr;
                // The conditional picks which pointer to assign: a text with GB is the figure, the
                // other is the name.
                for (QLabel* label : row->findChildren<QLabel*>())
                    (label->text().contains(QLatin1String("GB")) ? figure : name) = label;
                ASSERT_TRUE(figure && name);
                const std::string where = (arabic ? "ar " : "en ") + std::to_string(width) + " " + name->text().toStdString();
                EXPECT_FALSE(figure->text().contains(QLatin1Char('\n'))) << where;
                // A label can wrap without a line break in its text, so its height is held to one
                // line of the font plus 4 pixels.
                EXPECT_LE(figure->height(), QFontMetrics(figure->font()).lineSpacing() + 4) << where;
                EXPECT_GE(figure->width(), QFontMetrics(figure->font()).horizontalAdvance(figure->text())) << where;
                EXPECT_FALSE(figure->geometry().intersects(name->geometry())) << where;
                // geometry() is relative to the parent, so this and the overlap check need the
                // rows to be direct children of the legend.
                EXPECT_TRUE(legend->rect().contains(row->geometry())) << where;
                for (ClickRow* other : rows) {
                    EXPECT_TRUE(other == row || !other->geometry().intersects(row->geometry())) << where;
                }
            }
            if (width == 600) {
                EXPECT_EQ(rowWidths.size(), 1u) << "with room to spare the columns are equal";
            }
            // The first row (Documents) stands in the first column: at the
            // leading edge, the right in Arabic.
            const auto first = std::find_if(rows.begin(), rows.end(), [](ClickRow* row) {
                return row->accessibleName().startsWith(L::t(QStringLiteral("Documents"), QStringLiteral("المستندات")));
            });
            ASSERT_NE(first, rows.end());
            // QRect::right() is the last pixel inside, so a row at the right edge of 376 ends at
            // 375.
            EXPECT_EQ(arabic ? (*first)->geometry().right() : (*first)->geometry().left(), arabic ? width - 1 : 0);
        }
    }
}
