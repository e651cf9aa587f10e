// The screen audit's order of rows on the fake clock, over a program that
// records what it is asked to do and gives real widgets as its windows.
#include "demo/ScreenAudit.h"
#include "core/Clock.h"

#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Source = ScreenAudit::Source;

// Stands in for the program: actions and printed lines go into one list, so a test can check their
// order against each other. The "do " in front keeps an action from being taken for a printed
// line. Pictures are noted by path and nothing is written to disk.
class RecordedProgram : public ScreenAudit::Program {
public:
    RecordedProgram()
    {
        // One button with a tooltip and one without, in the main window only.
        auto* tipped = new QPushButton(QStringLiteral("Sort"), &main);
        tipped->setToolTip(QStringLiteral("Sort the files"));
        // This button has no tooltip and is reported again for each picture of the main window,
        // which is where the 18 in the closing lines comes from. The main window owns both
        // buttons.
        new QPushButton(QStringLiteral("Undo"), &main);
    }

    QWidget main, sheet, activity, settings;
    // When false, the sheet has no window to give, which the audit must report as missing.
    bool sheetOpen = true;
    QStringList lines;   // printed, and the actions as "do <name>"
    QStringList written; // picture paths
    // Empty until quit is called, so a run still going can be told from one that ended with 0.
    std::optional<int> status;

    QWidget* window(Source source) override
    {
        switch (source) {
        case Source::mainWindow:
            return &main;
        case Source::sheet:
            return sheetOpen ? &sheet : nullptr;
        case Source::activity:
            return &activity;
        case Source::settings:
            return &settings;
        }
        return nullptr;
    }
    void did(const QString& name) { lines << QStringLiteral("do ") + name; }
    void previewSetup(bool on) override { did(on ? "previewSetup" : "endSetup"); }
    void scanFolders() override { did("scan"); }
    void startTour() override { did("startTour"); }
    void closeTour() override { did("closeTour"); }
    void showGuide() override { did("guide"); }
    void reviewTrash() override { did("trash"); }
    void endSheet() override { did("endSheet"); }
    void showActivity() override { did("activity"); }
    void hideActivity() override { did("hideActivity"); }
    void showSettings() override { did("settings"); }
    void showSettingsTab(int index) override { did(QStringLiteral("tab %1").arg(index)); }
    void hideSettings() override { did("hideSettings"); }
    void showToast(const QString& text, const QString&) override { did("toast " + text); }
    void openDemo() override { did("openDemo"); }
    void showcaseGraph() override { did("showcase"); }
    void fitGraph() override { did("fit"); }
    void showSideTab(int index) override { did(QStringLiteral("side %1").arg(index)); }
    void setViewMode(ViewMode mode) override { did("view " + ViewModes::rawValue(mode)); }
    void checkFirstFew() override { did("check"); }
    void showPeople() override { did("people"); }
    void duplicatesPressed() override { did("duplicates"); }
    void sortPressed() override { did("sort"); }
    void confirmUndo() override { did("confirmUndo"); }
    void undoPressed() override { did("undo"); }
    void picture(QWidget*, const QString& path) override { written << path; }
    void print(const QString& line) override { lines << line; }
    void quit(int code) override { status = code; }

    // The prefix is 15 characters long, so what remains is the bare file name, such as
    // 01-home-setup-dark.png. It has to match the folder that the fixture's start passes in.
    QStringList shots() const
    {
        QStringList names;
        for (const QString& line : lines)
            if (line.startsWith("SHOT /pictures/"))
                names << line.mid(15);
        return names;
    }
};

// Each test gets a new clock, program and audit, with the fake clock installed before the test
// body runs. Time moves only when a test calls seconds, so minutes of audit pass at once and waits
// can be checked to the hundredth of a second.
struct AuditFixture : ::testing::Test {
    FakeClock clock;
    RecordedProgram program;
    std::unique_ptr<ScreenAudit> audit;
    void SetUp() override { Clock::replace(&clock); }
    void TearDown() override
    {
        // The audit goes first, while the fake clock is still installed and the program it refers
        // to still exists.
        audit.reset();
        Clock::replace(nullptr);
    }
    void start(bool dark = false)
    {
        audit = std::make_unique<ScreenAudit>(program, "/pictures", dark);
        audit->start();
    }
    // Turns seconds into whole milliseconds: 2.19 and then 0.01 advance the clock by 2190 and 10,
    // which lands exactly on 2200.
    void seconds(double s) { clock.advance(qint64(s * 1000)); }
    static QStringList named(const QStringList& labels, const QString& look)
    {
        QStringList names;
        for (const QString& label : labels)
            names << label + "-" + look + ".png";
        return names;
    }
};

// Rows without a label are skipped, so the sizes compared below count labelled stops, not rows.
QStringList labelsOf(const std::vector<ScreenAudit::Row>& rows)
{
    QStringList labels;
    for (const auto& row : rows)
        if (!row.label.isEmpty())
            labels << row.label;
    return labels;
}

} // namespace

TEST(ScreenAudit, ThirtyOneLabelsInTheTablesOrder)
{
    const QStringList labels = ScreenAudit::labels();
    EXPECT_EQ(labels.join(' ').toStdString(),
        "01-home-setup 02-home-radar 03-tour 04-trash-sheet 05-activity 06-settings-general 06-settings-projects 06-settings-rules "
        "06-settings-watched-folders 06-settings-history 08-toast 09-map-reading 10-questions-sheet 11-map-plan 12-map-preview-card "
        "13-side-names 13-side-inside 13-side-score 14-list 15-cloud 16-tiles 17-folder 18-guide 19-decide-sheet 20a-people-sheet "
        "20b-duplicates-sheet 20c-sorting 21-sorted-done-card 21b-activity-after-sort 22-alert-undo 23-undone");
    // The three tables together must give the full list: 12 + 15 + 4 = 31.
    EXPECT_EQ(labelsOf(ScreenAudit::tableA()).size(), 12);
    EXPECT_EQ(labelsOf(ScreenAudit::tableB()).size(), 15);
    EXPECT_EQ(labelsOf(ScreenAudit::tableC()).size(), 4);
}

// The audit has three tables. The first runs from the start, the second needs the ready phase and
// the third the sorted phase, so the test sends the phases itself, including one too early and one
// twice, and expects each stop to be pictured exactly once.
TEST_F(AuditFixture, AFullRunPicturesEveryStopInOrderAndEndsWithItsCounts)
{
    start(true);
    // The first stop, 2.2 s in: its window, the untipped control, its picture.
    seconds(2.19);
    EXPECT_EQ(program.lines.join('|').toStdString(), "do previewSetup");
    seconds(0.01);
    // Four lines: the setup action from before, then the window, the control without a tooltip and
    // the picture, in that order.
    ASSERT_EQ(program.lines.size(), 4);
    EXPECT_EQ(program.lines[1], QString("window: %1").arg(quint64(program.main.winId())));
    EXPECT_EQ(program.lines[2], "NO TOOLTIP 01-home-setup: QPushButton “Undo”");
    EXPECT_EQ(program.lines[3], "SHOT /pictures/01-home-setup-dark.png");
    EXPECT_EQ(program.written, QStringList {"/pictures/01-home-setup-dark.png"});

    // A ready while the first table is still queued goes behind it.
    seconds(5);
    audit->phase(TidyRun::Phase::sorted); // before any ready: nothing
    audit->phase(TidyRun::Phase::ready);
    audit->phase(TidyRun::Phase::ready); // a second ready: nothing
    seconds(200);
    // However much time passes, the audit must not finish on its own while it waits for the sorted
    // phase.
    EXPECT_FALSE(program.status) << "the sort is not done yet";
    audit->phase(TidyRun::Phase::sorted);
    seconds(30);

    EXPECT_EQ(program.shots(), named(ScreenAudit::labels(), "dark"));
    EXPECT_EQ(program.lines.last(), "AUDIT DONE: 31 pictures, 0 missing, 18 controls without a tooltip");
    // Status 0 goes with no missing window; a run that misses some ends with 1.
    EXPECT_EQ(program.status, 0);
    // The undo alert is ended before the direct undo, never answered with Undo.
    const qsizetype alert = program.lines.indexOf("SHOT /pictures/22-alert-undo-dark.png");
    // If the alert's picture were absent, indexOf would give -1 and the three lines would be taken
    // from the start of the list, so the comparison would fail rather than pass by accident.
    EXPECT_EQ(program.lines.mid(alert + 1, 3), (QStringList {"do endSheet", "do view graph", "do undo"}));
}

// The waits add up from one step to the next: 2.2 + 0.6 + 0.6 = 3.4 s. At 3.39 s the setup must
// still be showing, and 10 ms later both ending it and the scan have been asked for.
TEST_F(AuditFixture, EveryActionWaitsItsDelayAfterThePreviousOne)
{
    start();
    // Row 3 comes 0.6 s after the first picture's pause of 0.6 s, 2.2 s in.
    seconds(3.39);
    EXPECT_FALSE(program.lines.contains("do endSetup"));
    seconds(0.01);
    EXPECT_TRUE(program.lines.contains("do endSetup"));
    EXPECT_TRUE(program.lines.contains("do scan"));
}

TEST_F(AuditFixture, AMissingWindowIsNamedAndTheAuditGoesOn)
{
    program.sheetOpen = false;
    start();
    seconds(60); // the first table runs dry: the sample folder is still being read
    EXPECT_TRUE(program.lines.contains("MISSING 04-trash-sheet"));
    EXPECT_TRUE(program.lines.contains("SHOT /pictures/05-activity-light.png"));
    // With no ready phase the audit stops after the first table's last picture and waits; it
    // neither goes on nor quits.
    EXPECT_EQ(program.lines.last(), "SHOT /pictures/09-map-reading-light.png");
    audit->phase(TidyRun::Phase::ready);
    seconds(200);
    audit->phase(TidyRun::Phase::sorted);
    seconds(30);
    // The 6 missing and 25 taken still make 31. The controls stay at 18, as in the full run,
    // because the sheet has no buttons here.
    EXPECT_EQ(program.lines.last(), "AUDIT DONE: 25 pictures, 6 missing, 18 controls without a tooltip");
    EXPECT_EQ(program.status, 1);
}
