/*
 * Drives a TrashSheet against a freedesktop Trash in a temporary folder and checks what it lists,
 * ticks, empties and draws. The sheet reads and empties on a worker pool and its results come back
 * through the event loop, so a test builds the sheet, waits until it has stopped reading, and only
 * then looks at it. Emptying is followed through three outlets: the byte change handed to the
 * callback, the batch written to the journal, and the files left on disk. The tests of geometry
 * also need the sheet shown and laid out first.
 */
#include "QuestionFixtures.h"
#include "SheetShots.h"

#include "common/TestSupport.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKToast.h"
#include "run/WorkPools.h"
#include "moves/Journal.h"
#include "moves/Savings.h"
#include "sheets/TrashSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <fcntl.h>

using namespace QuestionFixtures;

namespace {

// A freedesktop Trash in a temporary folder: 60 entries put there 40 days ago
// and two from today.
class TrashSheetTest : public QuestionsTest {
protected:
    void SetUp() override
    {
        // The numbers are padded to two digits, so "old 02" sorts before "old 10" and the order by
        // name is also the order by number.
        QuestionsTest::SetUp();
        files = root.filePath("Trash/files");
        QDir().mkpath(files);
        QDir().mkpath(root.filePath("Trash/info"));
        // Taken once, so all sixty old entries carry the same deletion time and only their names
        // can order them.
        const QDateTime old = QDateTime::currentDateTime().addDays(-40);
        for (int i = 0; i < 60; ++i)
            put(QString("old %1.txt").arg(i, 2, 10, QChar('0')), old);
        put("today.txt", QDateTime::currentDateTime());
        put("today 2.txt", QDateTime::currentDateTime());
    }
    // Puts one entry in the Trash: the file itself and the info file that bears its name plus
    // ".trashinfo". All entries have the same 5000 bytes, which lets the tests work out totals as
    // a count times one size. A failed ASSERT here leaves only this helper, not the test that
    // called it.
    void put(const QString& name, const QDateTime& deleted)
    {
        ASSERT_TRUE(TestSupport::writeFile(files + "/" + name, QByteArray(5000, 'x')));
        ASSERT_TRUE(TestSupport::writeFile(root.filePath("Trash/info/" + name + ".trashinfo"),
                                           "[Trash Info]\nPath=/home/user/" + name.toUtf8() + "\nDeletionDate=" +
                                               deleted.toString(Qt::ISODate).toUtf8() + "\n"));
    }
    // Runs the event loop until `done` holds (reading and emptying come back queued).
    static bool waitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        // Ten seconds is the ceiling, so a reading that never ends fails the test instead of
        // hanging it.
        while (!done() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        // Asked once more after the loop, so a condition met in the last round of events still
        // counts.
        return done();
    }
    // Shows the sheet at its usual size once it has read the Trash and laid its rows out.
    bool showRead(TrashSheet& sheet)
    {
        sheet.resize(520, 560);
        sheet.show();
        // The timeout is passed on as false, so that callers can stop with ASSERT_TRUE before they
        // measure anything.
        if (!waitFor([&] { return !sheet.isReading(); }))
            return false;
        // Widgets given to deleteLater stay children of the list until this event reaches them.
        // Delivering it here, before the layout runs, keeps replaced rows out of what findChildren
        // returns.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        return true;
    }
    // Reads the rows through their tick boxes, taking each box's accessible name as the entry's
    // name. Only rows that have been built are found, so entries behind a show-more button are
    // missing from the result.
    QStringList rowNames(TrashSheet& sheet)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList names;
        for (QCheckBox* box : sheet.list()->findChildren<QCheckBox*>())
            names << box->accessibleName();
        return names;
    }
    // The texts of the buttons inside the list. An empty result means that no group holds entries
    // back.
    QStringList moreButtons(TrashSheet& sheet)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList texts;
        for (VKButton* button : sheet.list()->findChildren<VKButton*>())
            texts << button->text();
        return texts;
    }

    // Declared first because the journal's folder is built from it, and because members are
    // destroyed in reverse order: the folder is removed only after the journal and the pools are
    // gone.
    QTemporaryDir root;
    QString files;
    WorkPools pools;
    Journal journal {SupportFolder {root.path() + "/support", false}};
    // One entry for each call of the sheet's callback; a negative figure means that the Trash
    // shrank by that many bytes.
    std::vector<qint64> reports;
};

} // namespace

// A group shows 24 rows at a time. Of the 60 old entries 24 are listed and 36 wait; one press
// makes it 48 and 12, the next all 60, and the button goes. Today's two entries fit in their group
// from the start, hence the "+ 2".
TEST_F(TrashSheetTest, GroupsPagesAndTicks)
{
    TrashSheet sheet([this](qint64 bytes) { reports.push_back(bytes); }, pools.pool(WorkPools::Pool::housekeeping), journal, files);
    ASSERT_TRUE(waitFor([&] { return !sheet.isReading(); }));
    ASSERT_EQ(sheet.items().size(), 62u);
    // The size as the sheet measured it, not the 5000 bytes written, so the expected totals follow
    // the sheet's own way of measuring.
    const qint64 each = sheet.items().front().bytes;
    EXPECT_TRUE(sheet.summary().startsWith("62 things in the Trash, ")) << sheet.summary().toStdString();
    EXPECT_EQ(sheet.chosen().size(), 60u); // the old entries, not today's
    EXPECT_EQ(rowNames(sheet).size(), 24 + 2);
    EXPECT_EQ(moreButtons(sheet), QStringList({"Show 24 more of 36"}));
    EXPECT_EQ(sheet.emptyButton()->text(), "Empty 60 things · " + Savings::bytes(60 * each));

    // Unticks by url, which needs no row on show. The 59 expected below holds only if the last
    // item is one of the ticked old entries.
    sheet.setTicked(sheet.items().back().url, false);
    // The group is named by its title as displayed, so this call depends on the language being
    // English.
    sheet.showMore("In the Trash a while");
    EXPECT_EQ(rowNames(sheet).size(), 48 + 2);
    EXPECT_EQ(moreButtons(sheet), QStringList({"Show 12 more of 12"}));
    EXPECT_EQ(sheet.chosen().size(), 59u); // a show-more press keeps the ticks
    sheet.showMore("In the Trash a while");
    EXPECT_TRUE(moreButtons(sheet).isEmpty());

    // Pressing only raises the question; this test never answers it.
    sheet.emptyPressed();
    ASSERT_NE(sheet.alert(), nullptr);
    EXPECT_EQ(sheet.alert()->text(), "Empty 59 things from the Trash?");
    EXPECT_TRUE(sheet.alert()->informativeText().contains("so you can put them back from Activity"));
}

TEST_F(TrashSheetTest, SafeEmptyingReportsWhatReallyMoved)
{
    TrashSheet sheet([this](qint64 bytes) { reports.push_back(bytes); }, pools.pool(WorkPools::Pool::housekeeping), journal, files);
    ASSERT_TRUE(waitFor([&] { return !sheet.isReading(); }));
    sheet.show();
    // Sets every tick anew, over the ones the sheet chose itself. The prefix "old 0" matches "old
    // 00" to "old 09", which makes ten.
    for (const auto& item : sheet.items())
        sheet.setTicked(item.url, item.name().startsWith("old 0"));
    ASSERT_EQ(sheet.chosen().size(), 10u);
    const qint64 each = sheet.items().front().bytes;
    // One ticked entry leaves the Trash behind the sheet's back.
    ASSERT_TRUE(QFile::remove(files + "/old 03.txt"));
    // Counted before emptying, so that the check below can tell that exactly one batch was added.
    const size_t batches = journal.all().size();
    sheet.empty(false);
    // The report tells that the emptying is over, the second half that the Trash has been read
    // again; the checks below need both.
    ASSERT_TRUE(waitFor([&] { return !reports.empty() && !sheet.isReading(); }));
    // Ten were ticked and one was already gone, so nine are reported, in a single call.
    EXPECT_EQ(reports, std::vector<qint64> {-9 * each});
    EXPECT_EQ(VKToast::showing(&sheet), 1); // it says that fewer were emptied than ticked
    // 62 entries less the nine moved and the one removed by hand.
    EXPECT_EQ(sheet.items().size(), 52u);
    EXPECT_FALSE(QFile::exists(files + "/old 05.txt"));
    // One journaled batch holds every entry that moved, each with its info file.
    const std::vector<Batch> listed = journal.all();
    ASSERT_EQ(listed.size(), batches + 1);
    // Info files are moves of the same batch, so leaving them out by their ending keeps an entry
    // from being counted twice. A move that was not carried out has done unset and is not counted
    // either.
    const auto moved = std::count_if(listed.front().moves.begin(), listed.front().moves.end(), [](const Batch::Move& move) {
        return move.done && !move.from.endsWith(".trashinfo");
    });
    EXPECT_EQ(moved, 9);
    EXPECT_TRUE(listed.front().keptUntil.has_value());
}

TEST_F(TrashSheetTest, AnUnreadableTrashClearsTheListAndTheTicks)
{
    // The folder is removed from within the report, after the entries have moved but before the
    // list is read again, so it is that second reading that fails. The two entries from today were
    // never ticked; they must leave the list because of the failure, not because of the emptying.
    TrashSheet sheet([this](qint64 bytes) {
        reports.push_back(bytes);
        QDir(files).removeRecursively();
    }, pools.pool(WorkPools::Pool::housekeeping), journal, files);
    ASSERT_TRUE(waitFor([&] { return !sheet.isReading(); }));
    sheet.empty(false);
    ASSERT_TRUE(waitFor([&] { return !reports.empty() && !sheet.isReading(); }));
    EXPECT_TRUE(sheet.items().empty());
    EXPECT_TRUE(sheet.chosen().empty());
    EXPECT_TRUE(rowNames(sheet).isEmpty());
    // Ticks that outlived the list would leave the button enabled for entries nobody can see.
    EXPECT_FALSE(sheet.emptyButton()->isEnabled());
    EXPECT_EQ(sheet.emptyButton()->text(), "Nothing ticked");
    EXPECT_TRUE(sheet.summary().startsWith("The Trash can't be read."));
}

// The sheet groups by what the Trash reader says; in Arabic both must name the
// big group alike, or a big entry is ticked and never listed.
TEST_F(TrashSheetTest, ABigEntryIsListedInArabic)
{
    const QString big = files + "/film.mov";
    {
        // The inner scope closes the file before the sheet reads the folder.
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Reserves the blocks without writing them, so the file is big by its length and by its
        // room on disk, which a sparse file would not be. The call returns its error number
        // instead of setting errno, hence the comparison with 0.
        ASSERT_EQ(posix_fallocate(file.handle(), 0, TrashReader::bigAbove), 0);
    }
    ASSERT_TRUE(TestSupport::writeFile(root.filePath("Trash/info/film.mov.trashinfo"),
                                       "[Trash Info]\nPath=/home/user/film.mov\nDeletionDate=" +
                                           QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n"));
    // Set before the sheet is built, so the reading and the grouping both run in Arabic.
    L::fixLanguageForRun(true);
    TrashSheet sheet({}, pools.pool(WorkPools::Pool::housekeeping), journal, files);
    ASSERT_TRUE(waitFor([&] { return !sheet.isReading(); }));
    ASSERT_EQ(sheet.items().front().url, big);
    // Ticked although it was put there today, so its size is what counts here and not its age.
    EXPECT_TRUE(sheet.chosen().contains(big));
    EXPECT_TRUE(rowNames(sheet).contains("film.mov")) << rowNames(sheet).join(", ").toStdString();
    QStringList headers;
    for (QLabel* label : sheet.list()->findChildren<QLabel*>())
        if (label->text().contains(TrashReader::title(TrashReader::Group::big)))
            headers << label->text();
    EXPECT_EQ(headers.size(), 1);
}

// Rows come newest first, then by name; a name too long for its row gives up
// its middle, never its extension, its date or its size.
TEST_F(TrashSheetTest, RowsAreOrderedAndALongNameKeepsItsEndsAndItsFigures)
{
    const QString longName = "Screen Recording 2026-09-02 at 10.14.55 of the quarterly planning meeting.mov";
    // A minute ahead of the other entries, so it is the newest even if they were all written
    // within one second.
    put(longName, QDateTime::currentDateTime().addSecs(60));
    TrashSheet sheet({}, pools.pool(WorkPools::Pool::housekeeping), journal, files);
    // The shortened text and the widths exist only after a layout at a real size, so waiting for
    // the reading alone would not do.
    ASSERT_TRUE(showRead(sheet));
    const QStringList names = rowNames(sheet);
    QStringList old;
    for (const QString& name : names)
        if (name.startsWith("old "))
            old << name;
    QStringList sorted = old;
    sorted.sort();
    EXPECT_EQ(old, sorted);
    EXPECT_LT(names.indexOf(longName), names.indexOf("today 2.txt")); // the newest first
    // Both rules give this order: "today 2.txt" was put there second, and within the same second
    // its space sorts before the other's full stop.
    EXPECT_LT(names.indexOf("today 2.txt"), names.indexOf("today.txt"));

    VKText* shown = nullptr;
    // text() keeps the whole name even when the row is too narrow; shownText() is what is drawn.
    for (VKText* label : sheet.list()->findChildren<VKText*>("trashName"))
        if (label->text() == longName)
            shown = label;
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->shownText().contains(QStringLiteral("…"))) << shown->shownText().toStdString();
    EXPECT_TRUE(shown->shownText().startsWith("Screen")) << shown->shownText().toStdString();
    EXPECT_TRUE(shown->shownText().endsWith(".mov")) << shown->shownText().toStdString();
    EXPECT_EQ(shown->toolTip(), longName);
    // The other texts in the same row are the figures; each must be at least as wide as its size
    // hint, or it would be cut.
    for (VKText* figure : shown->parentWidget()->findChildren<VKText*>()) {
        if (figure == shown)
            continue;
        EXPECT_GE(figure->width(), figure->sizeHint().width()) << figure->text().toStdString();
    }
}

// The scroller stands on the reading end's far side (the left in Arabic) and
// the rows keep clear of it in both languages.
TEST_F(TrashSheetTest, TheScrollerKeepsClearOfTheRows)
{
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        L::fixLanguageForRun(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        TrashSheet sheet({}, pools.pool(WorkPools::Pool::housekeeping), journal, files);
        ASSERT_TRUE(showRead(sheet));
        auto* scroll = sheet.findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        QScrollBar* bar = scroll->verticalScrollBar();
        ASSERT_TRUE(waitFor([bar] { return bar->isVisible(); })) << "sixty entries run past the sheet";
        // The bar and the rows have different parents, so both are mapped to the sheet before they
        // are compared.
        const QRect barArea(bar->mapTo(&sheet, QPoint(0, 0)), bar->size());
        for (VKText* name : sheet.list()->findChildren<VKText*>("trashName")) {
            const QWidget* row = name->parentWidget();
            const QRect rowArea(row->mapTo(&sheet, QPoint(0, 0)), row->size());
            // QRect::right() is the last pixel inside, so a difference of 6 leaves five clear
            // pixels: a row ending at 499 and a bar starting at 505 have 500 to 504 between them.
            if (arabic)
                EXPECT_GE(rowArea.left() - barArea.right(), 6) << name->text().toStdString();
            else
                EXPECT_GE(barArea.left() - rowArea.right(), 6) << name->text().toStdString();
        }
    }
    // Direction and language hold for the whole process, so they are put back for the tests that
    // follow.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    L::fixLanguageForRun(false);
}

TEST_F(TrashSheetTest, Screenshots)
{
    // Newer than the other old entries: the first row of the picture.
    put("Screen Recording 2026-09-02 at 10.14.55 of the quarterly planning meeting.mov", QDateTime::currentDateTime().addDays(-39));
    // Builds a new sheet whenever it is called and hands it over only after the reading, so that
    // the picture shows rows.
    SheetShots::everyLook("trash", [&](bool) {
        auto* sheet = new TrashSheet({}, pools.pool(WorkPools::Pool::housekeeping), journal, files);
        waitFor([&] { return !sheet->isReading(); });
        return sheet;
    });
}
