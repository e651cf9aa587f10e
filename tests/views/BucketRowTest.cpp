/*
 * Drives a single folder row of the sorting view without its parent: what it shows for a folder,
 * how it reads in Arabic and English, how its count and bounce follow arriving files, and how
 * renaming and ticking work. The row doesn't change the folder itself; it reports through onRename
 * and onToggle and takes new state through update. Language and layout direction are shared by the
 * whole program, so tests that fix them affect whatever runs after them until they are set again.
 */
#include "views/BucketRow.h"

#include "MapFixture.h"
#include "ViewsFixture.h"

#include "common/Ink.h"
#include "core/L.h"

#include <QApplication>

#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QLabel>
#include <QCoreApplication>

namespace {

struct RowTest : ::testing::Test {
    // True keeps motion still, so values such as the icon's scale are final at once.
    MapClock time {true};
    Bucket bucket = folderOf(QStringLiteral("Invoices"), {}, QStringLiteral("12 bills from one sender"));
};

} // namespace

TEST_F(RowTest, ReasonNameTooltipTickAndCount)
{
    BucketRow row(bucket, 0);
    EXPECT_EQ(row.reasonText(), QStringLiteral("12 bills from one sender"));
    EXPECT_EQ(row.nameToolTip(), QStringLiteral("Invoices. Click to rename this folder"));
    EXPECT_EQ(row.countText(), QStringLiteral("0"));
    EXPECT_TRUE(row.isTicked());
    EXPECT_DOUBLE_EQ(row.alpha(), 1.0);

    // Only the last part of the base path, "Work", appears in front of the reason.
    bucket.base = QStringLiteral("/home/me/Downloads/Work");
    bucket.isEnabled = false;
    // The row doesn't watch the bucket, so the changes above show up only once update is called. A
    // folder that is switched off is drawn at half strength.
    row.update(bucket, 7);
    EXPECT_EQ(TestSupport::seen(row.reasonText()), QStringLiteral("Inside Work · 12 bills from one sender"));
    EXPECT_FALSE(row.isTicked());
    EXPECT_DOUBLE_EQ(row.alpha(), 0.5);
    EXPECT_EQ(row.countText(), QStringLiteral("7"));
}

// Every line of a row starts on the side the interface reads from: in Arabic
// an English folder name ends at the right edge where its Arabic reason ends.
TEST_F(RowTest, NameAndReasonStartOnTheReadingSide)
{
    for (const bool arabic : {false, true}) {
        L::fixLanguageForRun(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        BucketRow row(folderOf(QStringLiteral("Lighthouse"), {}, QStringLiteral("Names share \"Lighthouse\"")), 3);
        row.resize(320, row.sizeHint().height());
        // The labels have to be shown and laid out before their drawn pixels can be measured.
        row.show();
        QApplication::processEvents();
        // The row has other labels too, so only the visible ones with the name or the reason are
        // kept. Their ink is measured in the row's coordinates, because a label can be wider than
        // its text and its own edges would say nothing about where the letters are.
        const auto lines = row.findChildren<QLabel*>();
        std::vector<QRect> drawn;
        for (QLabel* line : lines)
            if (line->isVisible() && (line->text() == row.name() || line->text() == row.reasonText()))
                if (const auto box = Ink::bounds(line, &row))
                    drawn.push_back(*box);
        // Checked before indexing: a missing line would otherwise be read past the end of the
        // vector.
        ASSERT_EQ(drawn.size(), 2u);
        // The two lines may differ by up to two pixels, as letters don't all start at the very
        // edge of their box.
        if (arabic)
            EXPECT_NEAR(drawn[0].right(), drawn[1].right(), 2) << "name and reason end at the same right edge";
        else
            EXPECT_NEAR(drawn[0].left(), drawn[1].left(), 2) << "name and reason start at the same left edge";
    }
    // Both settings go back, or later tests would run in Arabic and mirrored.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    L::fixLanguageForRun(std::nullopt);
}

// The planner's English reasons are keys; an Arabic row shows them in Arabic.
TEST_F(RowTest, ReasonsReadInArabic)
{
    L::fixLanguageForRun(true);
    // Folder names inside a reason stay as they are while the words, quotation marks and joining
    // around them change. The last reason has no Arabic form and is shown unchanged instead of
    // blank.
    const std::pair<QString, QString> cases[] = {
        {"Names share \"Lighthouse\"", "أسماؤها تشترك في «Lighthouse»"},
        {"Merged: Docs, Papers", "دُمجت: Docs و Papers"},
        {"12 bills from one sender", "12 bills from one sender"},
    };
    for (const auto& [english, arabic] : cases) {
        BucketRow row(folderOf(QStringLiteral("Lighthouse"), {}, english), 1);
        EXPECT_EQ(TestSupport::seen(row.reasonText()), arabic) << english.toStdString();
    }
    // The part for the parent folder is translated as well, and joined with a dash where English
    // uses a dot.
    Bucket inside = folderOf(QStringLiteral("Lighthouse"), {}, QStringLiteral("Names share \"Lighthouse\""));
    inside.base = QStringLiteral("/home/me/Downloads/Work");
    BucketRow row(inside, 1);
    EXPECT_EQ(TestSupport::seen(row.reasonText()), QStringLiteral("داخل Work — أسماؤها تشترك في «Lighthouse»"));
    L::fixLanguageForRun(std::nullopt);
}

TEST_F(RowTest, LandingsCountOnAndBounce)
{
    BucketRow row(bucket, 5);
    // Without a number each landing adds one, 5 + 3 = 8. With a number the count is set to it, so
    // 12 replaces 8 and isn't added.
    for (int i = 0; i < 3; ++i)
        row.receive(std::nullopt);
    EXPECT_EQ(row.countText(), QStringLiteral("8"));
    row.receive(12);
    EXPECT_EQ(row.countText(), QStringLiteral("12"));
    EXPECT_DOUBLE_EQ(row.iconScale(), 1.0); // still motion: no bounce

    // Motion is switched on for the rest of the test, and the row made earlier follows it.
    MapClock moving {false};
    row.receive(std::nullopt);
    // At 120 the icon is in the middle of its bounce; after 400 more, at 520, it is back to its
    // normal size.
    moving.clock.advance(120);
    EXPECT_GT(row.iconScale(), 1.0);
    moving.clock.advance(400);
    EXPECT_DOUBLE_EQ(row.iconScale(), 1.0);
}

TEST_F(RowTest, RenamesAreReportedTrimmedAndBlankOnesNot)
{
    BucketRow row(bucket, 2);
    QStringList reported;
    row.onRename = [&](const QUuid& id, const QString& name) {
        EXPECT_EQ(id, bucket.id);
        reported.append(name);
    };
    // The trimmed name equals the folder's present one and is still reported: the row doesn't
    // filter out unchanged names.
    row.commitName(QStringLiteral("  Invoices \n"));
    row.commitName(QStringLiteral("   "));
    // A slash with spaces around it passes unchanged, unlike the bare one in the next test.
    row.commitName(QStringLiteral("Bills / 2024"));
    EXPECT_EQ(reported, (QStringList {QStringLiteral("Invoices"), QStringLiteral("Bills / 2024")}));
}

namespace {

// sendEvent delivers at once and doesn't take ownership, so the events can live on the stack and
// the widget has reacted by the time this returns.
void press(QWidget* widget, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &up);
}

} // namespace

// The row reports what the gate made of the typed name; a name the gate
// refuses keeps the field open with the reason under it.
TEST_F(RowTest, ATypedNamePassesTheGateAndARefusedOneKeepsTheFieldOpen)
{
    BucketRow row(bucket, 2);
    row.show();
    QStringList reported;
    row.onRename = [&](const QUuid&, const QString& name) { reported.append(name); };
    // U+202E reverses the text after it, so "gpj.exe" would be displayed as "exe.jpg". The
    // character is removed and the rest stays.
    const QString rlo(QChar(0x202E));
    row.commitName(QStringLiteral("Clients/Acme"));
    row.commitName(rlo + QStringLiteral("gpj.exe"));
    row.commitName(QString(300, 'w'));
    // The bare slash becomes a hyphen, so the name can't turn into a path, and 300 characters are
    // cut to 255.
    EXPECT_EQ(reported, (QStringList {QStringLiteral("Clients-Acme"), QStringLiteral("gpj.exe"), QString(255, 'w')}));

    reported.clear();
    const QString up = QStringLiteral("“..” stands for the folder above, not a name: type just the name.");
    const QString hidden = QStringLiteral("A name can't begin with a dot: the file manager would hide it.");
    // In "Projects / .git" the first part is fine and the second begins with a dot: the parts
    // around " / " are checked one by one. In the longer path the leading ".." decides the reason.
    for (const auto& [refused, reason] : {std::pair {QStringLiteral(".."), up}, std::pair {QStringLiteral("../../../outside-root"), up},
                                          std::pair {QStringLiteral("Projects / .git"), hidden}}) {
        row.beginEditing();
        // Looked up after beginEditing in each round, so that it is the field now in use.
        auto* editor = row.findChild<QLineEdit*>();
        editor->setText(refused);
        press(editor, Qt::Key_Return);
        EXPECT_TRUE(row.isEditing()) << refused.toStdString();
        EXPECT_EQ(row.problemText(), reason) << refused.toStdString();
        EXPECT_TRUE(row.findChild<QLabel*>(QStringLiteral("nameProblem"))->isVisible());
        // Escape closes the field and clears the reason. Nothing is reported on the way, as the
        // empty list at the end shows.
        press(editor, Qt::Key_Escape);
        EXPECT_FALSE(row.isEditing());
        EXPECT_TRUE(row.problemText().isEmpty());
    }
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(RowTest, AnUpdateWhileEditingKeepsTheTypedNameAndUpdatesTheRest)
{
    BucketRow row(bucket, 2);
    row.show();
    row.beginEditing();
    ASSERT_TRUE(row.isEditing());
    // Typed but not committed, so an update arriving now could overwrite it.
    row.findChild<QLineEdit*>()->setText(QStringLiteral("Bills half typed"));
    Bucket renamed = bucket;
    renamed.name = QStringLiteral("Something else");
    renamed.isEnabled = false;
    row.update(renamed, 9);
    // While the field is open, name() gives the typed text. The tooltip already has the folder's
    // new name, and the count and tick follow the update as well.
    EXPECT_EQ(row.name(), QStringLiteral("Bills half typed"));
    EXPECT_EQ(row.nameToolTip(), QStringLiteral("Something else. Click to rename this folder"));
    EXPECT_EQ(row.countText(), QStringLiteral("9"));
    EXPECT_FALSE(row.isTicked());
}

TEST_F(RowTest, TheIncludeButtonReportsWithoutTickingItself)
{
    L::fixLanguageForRun(true);
    BucketRow row(bucket, 3);
    // The language changes after the row was built. The count and the tooltip are still Arabic
    // below, so the row chose these texts when it was made.
    L::fixLanguageForRun(false);
    EXPECT_EQ(row.countText(), QStringLiteral("٣"));
    int toggles = 0;
    // The comparison adds 1 only for the right folder, so a report with another id would leave the
    // count at 0.
    row.onToggle = [&](const QUuid& id) { toggles += id == bucket.id; };
    row.clickTick();
    EXPECT_EQ(toggles, 1);
    // The click only reports. The tick stays until the owner changes the folder and calls update,
    // which keeps the row from showing a state the folder doesn't have.
    EXPECT_TRUE(row.isTicked());
    auto* button = row.findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("ضمّن هذا المجلد أو استثنه"));
    // Screen readers depend on this name.
    EXPECT_FALSE(button->accessibleName().isEmpty());
}
