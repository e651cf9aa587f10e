/*
 * Checks the list of folders inside a folder, and its cards, against verdicts made by hand, so no
 * real folders are scanned. Most tests pass verdicts and the ticked paths to InsideList::show,
 * then read back the summary, the pill, the cards or the reported toggles. The last tests build
 * SubfolderCard directly to check its count text and how its lines fit, the layout ones in English
 * and Arabic. Tests that measure positions show the widget and let events run first, because
 * geometry is not settled before that.
 */
#include "ActivityFixture.h"

#include "core/Defaults.h"
#include "design/Pill.h"
#include "design/TickView.h"
#include "design/VKLabel.h"
#include "panels/InsideList.h"
#include "panels/SubfolderCard.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>
#include <algorithm>

namespace {

// Fills in enough for a card to have a reason, a symbol and a count of 3 loose files. The kind and
// depth are what the tests vary; those that care about counts overwrite them afterwards.
FolderVerdict verdict(const QString& path, FolderVerdict::Kind kind, int depth = 1)
{
    FolderVerdict v;
    v.url = path;
    v.kind = kind;
    v.reason = QStringLiteral("Worth a look");
    v.symbol = QStringLiteral("folder");
    v.looseFiles = 3;
    v.depth = depth;
    return v;
}

using Kind = FolderVerdict::Kind;

} // namespace

TEST(InsideList, SummarySaysWhatWasMappedAndLocked)
{
    struct Case {
        std::vector<FolderVerdict> verdicts;
        QString summary;
    };
    // The cases cover the empty list and the singular and plural of each noun. Levels come from
    // the greatest depth and not from the number of folders: three folders all at depth 1 read "1
    // level deep". Locked folders are part of the total as well as being counted on their own.
    const Case cases[] = {
        {{}, QStringLiteral("There are no folders inside this one.")},
        {{verdict(QStringLiteral("/r/a"), Kind::tidy), verdict(QStringLiteral("/r/a/b"), Kind::leaveAlone, 2)},
            QStringLiteral("Every level mapped: 2 folders, 2 levels deep. Tick any folder to tidy it inside itself. "
                           "1 folder is locked, such as code projects, to keep them safe.")},
        {{verdict(QStringLiteral("/r/a"), Kind::leaveAlone), verdict(QStringLiteral("/r/b"), Kind::leaveAlone), verdict(QStringLiteral("/r/c"), Kind::leaveAlone)},
            QStringLiteral("Every level mapped: 3 folders, 1 level deep. Tick any folder to tidy it inside itself. "
                           "3 folders are locked, such as code projects, to keep them safe.")},
    };
    for (const Case& c : cases) {
        InsideList list;
        list.show(c.verdicts, {});
        EXPECT_EQ(list.summary()->text(), c.summary);
        EXPECT_EQ(list.cards().size(), qsizetype(c.verdicts.size()));
    }
}

TEST(InsideList, TickAllPillShowsWhileARecommendedFolderIsUnticked)
{
    InsideList list;
    int pressed = 0;
    list.onSelectRecommended = [&] { ++pressed; };
    const std::vector<FolderVerdict> verdicts {verdict(QStringLiteral("/r/a"), Kind::tidy), verdict(QStringLiteral("/r/b"), Kind::organised)};
    // Of the two kinds here, tidy is recommended and organised is not. With /r/a ticked nothing
    // recommended is left, so the pill hides although /r/b is unticked.
    list.show(verdicts, {QStringLiteral("/r/a")});
    // isHidden reads the pill's own state, so it works while the list itself is not on screen;
    // isVisible would be false either way.
    EXPECT_TRUE(list.recommend()->isHidden());
    list.show(verdicts, {QStringLiteral("/r/a/")}); // paths compare exactly
    EXPECT_FALSE(list.recommend()->isHidden());
    EXPECT_FALSE(list.cards()[0]->ticked());
    list.recommend()->click();
    EXPECT_EQ(pressed, 1);
    // An unticked organised folder alone does not bring the pill back.
    list.show({verdict(QStringLiteral("/r/b"), Kind::organised)}, {});
    EXPECT_TRUE(list.recommend()->isHidden());
}

TEST(InsideList, IndentGrowsWithDepthUpToSixLevels)
{
    // Each level below the first adds 16, and depth stops counting at 6: depth 4 gives 3 × 16 =
    // 48, while 6 and 8 both give 5 × 16 = 80.
    const std::pair<int, int> table[] = {{1, 0}, {2, 16}, {4, 48}, {6, 80}, {8, 80}};
    for (const auto& [depth, indent] : table)
        EXPECT_EQ(InsideList::indent(depth), indent) << depth;
    // And the card really sits there, with a guide beside it.
    Defaults defaults;
    // The shared settings now point at a local object, so reduced motion can be set for this test
    // alone. The list is declared later and is therefore destroyed first.
    Defaults::replaceStandard(&defaults);
    defaults.set(QStringLiteral("reduceMotion"), true);
    InsideList list;
    list.resize(340, 400);
    list.show({verdict(QStringLiteral("/r/a"), Kind::tidy), verdict(QStringLiteral("/r/a/b"), Kind::tidy, 2)}, {});
    // InsideList has its own show for verdicts, so the widget's show is called by its class name.
    list.QWidget::show();
    waitUntil([] { return false; }, 20);
    const QList<SubfolderCard*> cards = list.cards();
    // Both cards are measured from the list's own origin, because a card's x within its parent
    // would not reveal an indent applied to that parent.
    EXPECT_EQ(cards[1]->mapTo(&list, QPoint()).x() - cards[0]->mapTo(&list, QPoint()).x(), 16);
    EXPECT_EQ(cards[0]->parentWidget()->findChild<QWidget*>(QStringLiteral("guide")), nullptr);
    EXPECT_NE(cards[1]->parentWidget()->findChild<QWidget*>(QStringLiteral("guide")), nullptr);
    // Must happen before the local settings object goes out of scope, or the shared pointer would
    // dangle. The checks above are EXPECTs, so a failed one still reaches this line.
    Defaults::replaceStandard(nullptr);
}

TEST(InsideList, OnlyFoldersThatCanBeTidiedTakeATick)
{
    InsideList list;
    std::vector<std::pair<QString, bool>> toggles;
    list.onToggle = [&](const QString& folder, bool on) { toggles.emplace_back(folder, on); };
    list.show({verdict(QStringLiteral("/r/locked"), Kind::leaveAlone), verdict(QStringLiteral("/r/empty"), Kind::empty),
                  verdict(QStringLiteral("/r/tidy"), Kind::tidy)},
        {});
    const QList<SubfolderCard*> cards = list.cards();
    for (SubfolderCard* card : cards)
        click(card);
    // All three cards were clicked, yet the whole record must equal one entry, so a stray report
    // from the locked or empty folder fails too.
    EXPECT_EQ(toggles, (std::vector<std::pair<QString, bool>> {{QStringLiteral("/r/tidy"), true}}));
    // isVisibleTo asks whether the tick would show if its card did, which gives a true answer
    // though the list is not opened.
    EXPECT_FALSE(cards[0]->tick()->isVisibleTo(cards[0]));
    EXPECT_FALSE(cards[1]->tick()->isVisibleTo(cards[1]));
    // The callback only records, so the card has changed its own tick without a second call to
    // show.
    EXPECT_TRUE(cards[2]->ticked());
    EXPECT_EQ(cards[0]->opacity(), 0.75);
    EXPECT_EQ(cards[0]->pillLabel()->text(), QStringLiteral("Leave alone"));
    EXPECT_EQ(cards[2]->pillLabel()->text(), QStringLiteral("Recommended"));
}

TEST(InsideList, CountsUsePlainWordsAndDigits)
{
    struct Case {
        int files;
        int folders;
        qint64 bytes;
        QString text;
    };
    // Files are stated even at zero, while folders and bytes are left out at zero. Sizes use steps
    // of 1000: 912,000 bytes reads 912 KB, where steps of 1024 would give about 891.
    const Case cases[] = {
        {1, 0, 0, QStringLiteral("1 file")},
        {0, 2, 0, QStringLiteral("0 files · 2 folders")},
        {12, 1, 912'000, QStringLiteral("12 files · 1 folder · 912 KB")},
    };
    for (const Case& c : cases) {
        FolderVerdict v = verdict(QStringLiteral("/r/a"), Kind::tidy);
        v.looseFiles = c.files;
        v.folders = c.folders;
        v.bytes = c.bytes;
        EXPECT_EQ(SubfolderCard::counts(v), c.text);
    }
}

// In the side panel's width a recommended card with a long reason and every
// count keeps each on one line beside its wide pill, as tall as its plainer
// neighbours, and no text runs under the pill, in either language.
TEST(InsideList, AWidePillLeavesTheReasonAndCountsOneLineEach)
{
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        FolderVerdict wide = verdict(QStringLiteral("/r/Invoices"), Kind::tidy);
        wide.reason = L::t(QStringLiteral("Loose files of many kinds"), QStringLiteral("ملفات متناثرة من أنواع كثيرة"));
        wide.looseFiles = 14;
        wide.folders = 2;
        wide.bytes = 3'400'000;
        FolderVerdict plain = verdict(QStringLiteral("/r/Old"), Kind::organised);
        plain.reason = L::t(QStringLiteral("Already sorted by year"), QStringLiteral("مرتّب حسب السنة أصلًا"));
        plain.looseFiles = 0;
        plain.folders = 3;
        SubfolderCard card(wide, true), other(plain, false);
        for (SubfolderCard* c : {&card, &other}) {
            c->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            // The height follows from the 316 width; a widget with no height for its width reports
            // a value that is not positive, and 66 is used then.
            c->resize(316, c->heightForWidth(316) > 0 ? c->heightForWidth(316) : 66);
            c->show();
        }
        // Lets pending layout work run, so the heights and rectangles read below are the final
        // ones.
        QCoreApplication::processEvents();
        EXPECT_EQ(card.height(), other.height()) << (arabic ? "arabic" : "english");
        // The label's parent is the pill itself. geometry is relative to each widget's parent, so
        // the overlap check below relies on the pill and the texts sharing one.
        const QRect pill = card.pillLabel()->parentWidget()->geometry();
        for (const VKText* text : card.findChildren<VKText*>()) {
            // The pill's own label is skipped because it belongs inside the pill, and empty texts
            // have no line to measure.
            if (text == card.pillLabel() || text->text().isEmpty())
                continue;
            // The limit is one line rounded up plus 2 of slack: a spacing of 15.4 allows 18, while
            // two lines would need about 31.
            EXPECT_LE(text->heightForWidth(text->width()), int(std::ceil(QFontMetricsF(text->font()).lineSpacing())) + 2)
                << (arabic ? "arabic: " : "english: ") << text->text().toStdString() << " takes more than one line";
            EXPECT_FALSE(text->geometry().intersects(pill)) << text->text().toStdString() << " runs under the pill";
        }
    }
}

// In a narrow card the counts line breaks only between counts, never between
// a number and its unit, in either language.
TEST(InsideList, ACountKeepsItsUnitOnItsLine)
{
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        FolderVerdict v = verdict(QStringLiteral("/r/Invoices"), Kind::tidy);
        v.looseFiles = 14;
        v.folders = 2;
        v.bytes = 3'400'000;
        SubfolderCard card(v, false);
        card.resize(200, 80);
        card.show();
        QCoreApplication::processEvents();
        const VKText* line = card.countsLabel();
        const QString shown = line->text();
        // The label shows the same words as counts but joins each number to its unit with a
        // no-break space, which is turned back into a plain one to compare.
        EXPECT_EQ(QString(shown).replace(QChar(QChar::Nbsp), QLatin1Char(' ')), SubfolderCard::counts(v));
        // Laid out narrow, each count stands whole on one of the lines.
        QTextLayout layout(shown, line->font());
        QStringList lines;
        layout.beginLayout();
        // Lines can be created only between beginLayout and endLayout, and createLine returns an
        // invalid line once the text is used up. Each row is cut at a width of 90, and its start
        // and length pick out its piece of the shown text.
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
            row.setLineWidth(90);
            lines << shown.mid(row.textStart(), row.textLength());
        }
        layout.endLayout();
        // If everything fitted on one line, the search below would succeed without testing a
        // break.
        ASSERT_GT(lines.size(), 1) << "the fixture must wrap";
        // Each count is searched for in its no-break form, so "14 files" split over two rows would
        // be found in neither.
        for (QString count : SubfolderCard::counts(v).split(L::dot())) {
            count.replace(QLatin1Char(' '), QChar(QChar::Nbsp));
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(count); }))
                << (arabic ? "arabic: " : "english: ") << count.toStdString();
        }
    }
}
