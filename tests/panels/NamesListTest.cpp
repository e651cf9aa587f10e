/*
 * Builds small plans by hand, shows them in a list of old and new file names, and checks what a
 * person's edits and ticks do. A plan ties each new name to a file's id, so the files passed to
 * show must be the same objects whose ids went into the plan. Edits go in through a row and come
 * out through onChange, ticks through onKeep, and the tests collect those calls to count them.
 * Where geometry, focus or a shown reason matters, the list is also resized and put on screen.
 */
#include "ActivityFixture.h"

#include "design/TickView.h"
#include "design/VKLabel.h"
#include "design/VKType.h"
#include "panels/NameRow.h"
#include "panels/NamesList.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QPushButton>

namespace {

// Gives each file the photo kind whatever its extension, README and March.pdf included, so the
// files in these tests differ just in name and id.
DariVado file(const QString& name) { return DariVado(QStringLiteral("/home/u/Downloads/") + name, DariVado::Kind::photo, 10, std::nullopt, std::nullopt); }

} // namespace

// A file without a new name gets no row: of beach, kept and plain, the rows are beach and then
// plain.
TEST(NamesList, ShowsOneRowPerRenamedFileInItemOrder)
{
    const DariVado beach = file(QStringLiteral("IMG_0001.jpeg"));
    const DariVado plain = file(QStringLiteral("README"));
    const DariVado kept = file(QStringLiteral("notes.txt"));
    VizeVuzi plan;
    // The names go in with plain before beach, the reverse of the item order, so the check on
    // rows[0] shows that the items decide the order.
    plan.newNames.insert(plain.id, QStringLiteral("Read me first"));
    plan.newNames.insert(beach.id, QStringLiteral("Beach day"));
    NamesList list;
    list.show(plan, {beach, kept, plain});
    const QList<NameRow*> rows = list.rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->id(), beach.id);
    EXPECT_EQ(rows[0]->oldName()->text(), QStringLiteral("IMG_0001.jpeg"));
    EXPECT_TRUE(rows[0]->oldName()->font().strikeOut());
    EXPECT_EQ(rows[0]->name(), QStringLiteral("Beach day"));
    EXPECT_EQ(rows[0]->extension()->text(), QStringLiteral(".jpeg"));
    // README has no dot, so its extension label is there but holds an empty text.
    EXPECT_EQ(rows[1]->extension()->text(), QString());
    EXPECT_EQ(list.emptyLine(), nullptr);

    // Showing an empty plan on the same list must remove the two earlier rows as well as bring up
    // the line for an empty list.
    list.show(VizeVuzi {}, {beach});
    EXPECT_TRUE(list.rows().isEmpty());
    ASSERT_NE(list.emptyLine(), nullptr);
    EXPECT_EQ(list.emptyLine()->text(), QStringLiteral("Every file here already has a clear name."));
}

// Each edit is cleaned and reported once; an edit that changes nothing reports
// nothing; the row then shows the keep state the owner will hold.
TEST(NamesList, EditsAreCleanedAndReportedOnce)
{
    // A reported value of nullopt means the edit was reported as having no new name, which is
    // different from no report at all.
    struct Case {
        QString typed;
        std::optional<QString> reported;
        bool keepAfter;
    };
    // The expected result is 58 characters long: a cut at 64 would fall inside "character", so the
    // name ends at the last whole word before it, "four".
    const QString longName = QStringLiteral("A very long name that keeps going well past the sixty four character limit here");
    const Case cases[] = {
        {QStringLiteral("Invoice: March/April"), QStringLiteral("Invoice - March-April"), false},
        {QStringLiteral(" - . "), std::nullopt, true},
        {longName, QStringLiteral("A very long name that keeps going well past the sixty four"), false},
    };
    for (const Case& c : cases) {
        const DariVado beach = file(QStringLiteral("IMG_0001.jpeg"));
        VizeVuzi plan;
        plan.newNames.insert(beach.id, QStringLiteral("Beach day"));
        // The row starts out keeping its old name, so the cases with a usable name also prove that
        // typing one turns keeping off. The " - . " case cleans to nothing and leaves it on.
        plan.keepNames.insert(beach.id);
        NamesList list;
        std::vector<std::pair<QUuid, std::optional<QString>>> reports;
        list.onChange = [&](const QUuid& id, const std::optional<QString>& name) { reports.emplace_back(id, name); };
        list.show(plan, {beach});
        // value(0) gives a null pointer when the list has no rows, so the check below can stop the
        // test where an index would run past the end.
        NameRow* row = list.rows().value(0);
        ASSERT_NE(row, nullptr);
        row->edit(c.typed);
        // row->name() is already the cleaned text, so this second edit must count as no change and
        // leave one report in the list.
        row->edit(row->name()); // leaving again without a change
        ASSERT_EQ(reports.size(), 1u) << c.typed.toStdString();
        EXPECT_EQ(reports[0].first, beach.id);
        EXPECT_EQ(reports[0].second, c.reported);
        EXPECT_EQ(row->name(), c.reported.value_or(QString()));
        EXPECT_EQ(row->keep(), c.keepAfter);
        // The tick is the opposite of keep: it is on when the file will take its new name.
        EXPECT_EQ(row->tick()->isOn(), !c.keepAfter);
    }
}

// A name the gate refuses stays in the field with the reason and reports
// nothing; the next name it accepts is reported as it will land.
TEST(NamesList, ARefusedNameStaysInTheFieldWithTheReason)
{
    const DariVado beach = file(QStringLiteral("IMG_0001.jpeg"));
    VizeVuzi plan;
    plan.newNames.insert(beach.id, QStringLiteral("Beach day"));
    NamesList list;
    std::vector<std::optional<QString>> reports;
    list.onChange = [&](const QUuid&, const std::optional<QString>& name) { reports.push_back(name); };
    list.show(plan, {beach});
    list.resize(320, 400);
    // Named through QWidget because the list's own show takes a plan and items and hides the
    // inherited one.
    list.QWidget::show();
    NameRow* row = list.rows().value(0);
    ASSERT_NE(row, nullptr);
    // The second text is a path rather than a bare "..", yet it is refused with the same reason.
    // Both stay in the field exactly as typed.
    for (const QString& refused : {QStringLiteral(".."), QStringLiteral("../../../outside-root")}) {
        row->edit(refused);
        EXPECT_EQ(row->name(), refused);
        EXPECT_EQ(row->problemText(), QStringLiteral("“..” stands for the folder above, not a name: type just the name."));
    }
    EXPECT_TRUE(reports.empty());
    // This is 307 characters: one direction override, "Beach " and 300 letters without a space.
    // The extension takes 5 of the 255 bytes, which leaves at most 250 for the name.
    row->edit(QString(QChar(0x202E)) + QStringLiteral("Beach ") + QString(300, 'b'));
    ASSERT_EQ(reports.size(), 1u);
    // An accepted name also clears the reason left by the refused one before it.
    EXPECT_TRUE(row->problemText().isEmpty());
    // Cut so that the name and ".jpeg" fit in 255 bytes, without the override.
    EXPECT_EQ(reports[0], row->name());
    EXPECT_FALSE(row->name().contains(QChar(0x202E)));
    EXPECT_LE((row->name() + QStringLiteral(".jpeg")).toUtf8().size(), 255);
}

// Entering and leaving a field must not count as an edit when its text is still the name the plan
// gave.
TEST(NamesList, LeavingAnUntouchedFieldReportsNothing)
{
    const DariVado beach = file(QStringLiteral("IMG_0001.jpeg"));
    VizeVuzi plan;
    plan.newNames.insert(beach.id, QStringLiteral("Beach day"));
    NamesList list;
    int reports = 0;
    list.onChange = [&](const QUuid&, const std::optional<QString>&) { ++reports; };
    list.show(plan, {beach});
    list.resize(320, 200);
    list.QWidget::show();
    QPlainTextEdit* field = list.rows()[0]->field();
    field->setFocus();
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // sendEvent delivers the event before it returns, so the count is final on the next line, and
    // the test does not depend on the window system moving the focus.
    QCoreApplication::sendEvent(field, &out);
    EXPECT_EQ(reports, 0);
}

// Starts from a kept name, so one click has to switch the tick on, fill the row and report keep as
// false.
TEST(NamesList, TickTogglesKeepingTheOldName)
{
    const DariVado beach = file(QStringLiteral("IMG_0001.jpeg"));
    VizeVuzi plan;
    plan.newNames.insert(beach.id, QStringLiteral("Beach day"));
    plan.keepNames.insert(beach.id);
    NamesList list;
    std::vector<bool> kept;
    list.onKeep = [&](const QUuid&, bool keep) { kept.push_back(keep); };
    list.show(plan, {beach});
    NameRow* row = list.rows()[0];
    EXPECT_FALSE(row->tick()->isOn());
    EXPECT_EQ(row->fillColor().alpha(), 0);
    // click() runs the connected handlers before returning, so the new state can be read at once.
    row->tickButton()->click();
    EXPECT_TRUE(row->tick()->isOn());
    EXPECT_EQ(row->fillColor(), VK::accentSoft().resolved(VK::isDark(row)));
    // Comparing the whole vector checks the count as well as the value: one report, saying the old
    // name is no longer kept.
    EXPECT_EQ(kept, std::vector<bool> {false});
}

// The extension hugs the end of the new name, whichever way the window and
// the name read, and a name long enough to wrap keeps it beside its last line
// inside the row.
TEST(NamesList, TheExtensionFollowsTheNameWithoutAGap)
{
    struct Case {
        bool arabicWindow;
        QString name;
    };
    const Case cases[] = {
        {false, QStringLiteral("Electricity invoice – March 2025")},
        {true, QStringLiteral("Electricity invoice – March 2025")},
        {true, QStringLiteral("فاتورة الكهرباء")},
        {false, QStringLiteral("A long name for the quarterly electricity invoice of the house")},
    };
    for (const Case& c : cases) {
        LanguageScope language(c.arabicWindow);
        // The layout direction belongs to the application and not to the language scope, so each
        // case sets it and the end of the test puts it back.
        qApp->setLayoutDirection(c.arabicWindow ? Qt::RightToLeft : Qt::LeftToRight);
        const DariVado march = file(QStringLiteral("March.pdf"));
        VizeVuzi plan;
        plan.newNames.insert(march.id, c.name);
        NamesList list;
        list.show(plan, {march});
        list.resize(316, 260);
        list.QWidget::show();
        // The condition never holds, so this waits out its limit and gives the layout time to
        // settle before positions are read.
        waitUntil([] { return false; }, 30);
        NameRow* row = list.rows().value(0);
        ASSERT_NE(row, nullptr);
        const QPlainTextEdit* field = row->field();
        const VKText* extension = row->extension();
        ASSERT_TRUE(extension->isVisible()) << c.name.toStdString();
        // Where the name's last line ends, measured apart from the row.
        QTextCursor end(field->document());
        end.movePosition(QTextCursor::End);
        const QTextLine last = end.block().layout()->lineForTextPosition(end.positionInBlock());
        // The name's own direction decides which side its end is on, not the window's: an English
        // name in an Arabic window still ends on the right.
        const bool rtl = VKType::isRightToLeft(c.name);
        // Brings the text area's corner into row coordinates, so that the text line and the
        // extension label are compared in the same system.
        const QPoint viewport = field->viewport()->mapTo(row, QPoint(0, 0));
        const double nameEnd = viewport.x() + (rtl ? last.naturalTextRect().left() : last.naturalTextRect().right());
        const QRect shown(extension->mapTo(row, QPoint(0, 0)), extension->size());
        // QRect::right() is the last pixel inside: a label at 100 that is 30 wide gives 129, while
        // its edge is at 130.
        const double extensionStart = rtl ? shown.right() + 1 : shown.left();
        EXPECT_LE(std::abs(extensionStart - nameEnd), 2) << c.name.toStdString() << (c.arabicWindow ? " (ar)" : " (en)");
        // For a name that wraps, last.y() is the offset of the final line, so an extension left
        // beside the first line fails here.
        EXPECT_NEAR(shown.top(), viewport.y() + last.y(), 2) << c.name.toStdString();
        EXPECT_TRUE(row->rect().contains(shown)) << c.name.toStdString();
    }
    qApp->setLayoutDirection(Qt::LeftToRight);
}
