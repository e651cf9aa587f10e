/*
 * Walks the program through its screens and takes a picture of each, driven by tables of timed
 * rows. Rows become steps in one queue, and each step's timer is set after the previous step has
 * run. start() queues the first table, which ends by opening the demo; phase() adds the second
 * when the plan is ready and the third when the sort is done. The counts gathered by stop() go
 * into the closing line, and a missing window makes the exit code 1.
 */
#include "demo/ScreenAudit.h"

#include "demo/DemoScript.h"
#include "panels/Tooltips.h"

#include <QPointer>
#include <QWidget>

namespace {

using Row = ScreenAudit::Row;
using Program = ScreenAudit::Program;
using Source = ScreenAudit::Source;

// An empty label is what marks a row as an action; queue() goes by that, so the source given here
// is not used.
Row auditStep(double wait, std::function<void(Program&)> action) { return Row {wait, std::move(action), QString(), Source::mainWindow}; }

// Has no action to call, so its label must not be empty: queue() would take the row for an action
// and call an empty function.
Row auditPicture(double wait, const char* label, Source source = Source::mainWindow)
{
    return Row {wait, nullptr, QString::fromLatin1(label), source};
}

Row viewStep(ViewMode mode)
{
    return auditStep(0.6, [mode](Program& p) { p.setViewMode(mode); });
}

} // namespace

ScreenAudit::ScreenAudit(Program& program, QString folder, bool dark, QObject* parent)
    : QObject(parent)
    , program_(program)
    , folder_(std::move(folder))
    , dark_(dark)
{
}

// Whatever a row opens here, a later row closes before the next screen's turn, so that it does not
// cover the following picture. The last action, openDemo, starts the work whose ready phase
// releases tableB.
std::vector<Row> ScreenAudit::tableA()
{
    std::vector<Row> rows {
        auditStep(1.0, [](Program& p) { p.previewSetup(true); }),
        auditPicture(1.2, "01-home-setup"),
        auditStep(0.6,
            [](Program& p) {
                p.previewSetup(false);
                p.scanFolders();
            }),
        auditPicture(2.5, "02-home-radar"),
        auditStep(0.6, [](Program& p) { p.startTour(); }),
        auditPicture(1.2, "03-tour"),
        auditStep(0.6, [](Program& p) { p.closeTour(); }),
        auditStep(0.6, [](Program& p) { p.reviewTrash(); }),
        auditPicture(1.5, "04-trash-sheet", Source::sheet),
        auditStep(0.6, [](Program& p) { p.endSheet(); }),
        auditStep(0.6, [](Program& p) { p.showActivity(); }),
        auditPicture(1.5, "05-activity", Source::activity),
        auditStep(0.6, [](Program& p) { p.hideActivity(); }),
        auditStep(0.6, [](Program& p) { p.showSettings(); }),
    };
    const char* pages[] = {"06-settings-general", "06-settings-projects", "06-settings-rules", "06-settings-watched-folders",
        "06-settings-history"};
    // The index is both the settings tab and the place in `pages`, so the labels must stay in tab
    // order, and the bound must match their number.
    for (int index = 0; index < 5; ++index) {
        rows.push_back(auditStep(0.6, [index](Program& p) { p.showSettingsTab(index); }));
        rows.push_back(auditPicture(1.2, pages[index], Source::settings));
    }
    rows.push_back(auditStep(0.6, [](Program& p) { p.hideSettings(); }));
    // English in either language: the run's own line, not the person's.
    rows.push_back(auditStep(0.6, [](Program& p) {
        p.showToast(QStringLiteral("Sorted 25 files. Nothing was deleted."), QStringLiteral("checkmark.circle.fill"));
    }));
    rows.push_back(auditPicture(0.6, "08-toast"));
    rows.push_back(auditStep(1.5, [](Program& p) { p.openDemo(); }));
    rows.push_back(auditPicture(1.4, "09-map-reading"));
    return rows;
}

// Expects to start with the questions sheet open over a finished plan. Each sheet is ended before
// the next is opened, since Source::sheet names no particular one. The sort comes last because its
// sorted phase releases tableC.
std::vector<Row> ScreenAudit::tableB()
{
    std::vector<Row> rows {
        auditPicture(2.0, "10-questions-sheet", Source::sheet),
        auditStep(0.6, [](Program& p) { p.endSheet(); }),
        auditPicture(2.0, "11-map-plan"),
        auditStep(0.6, [](Program& p) { p.showcaseGraph(); }),
        auditPicture(1.4, "12-map-preview-card"),
        auditStep(0.6, [](Program& p) { p.fitGraph(); }),
    };
    const std::pair<int, const char*> tabs[] = {{1, "13-side-names"}, {2, "13-side-inside"}, {3, "13-side-score"}};
    for (const auto& [index, label] : tabs) {
        rows.push_back(auditStep(0.6, [index](Program& p) { p.showSideTab(index); }));
        rows.push_back(auditPicture(1.2, label));
    }
    // A separate list because the side tab rows, built in the loop above, must come between the
    // two halves.
    const std::vector<Row> rest {
        auditStep(0.6,
            [](Program& p) {
                p.showSideTab(0);
                p.setViewMode(ViewMode::list);
            }),
        auditPicture(1.4, "14-list"),
        viewStep(ViewMode::cloud),
        auditPicture(1.6, "15-cloud"),
        viewStep(ViewMode::grid),
        auditPicture(1.4, "16-tiles"),
        viewStep(ViewMode::folder),
        auditPicture(1.4, "17-folder"),
        viewStep(ViewMode::graph),
        auditStep(0.6, [](Program& p) { p.showGuide(); }),
        auditPicture(1.6, "18-guide"),
        auditStep(0.6, [](Program& p) { p.closeTour(); }),
        auditStep(0.6, [](Program& p) { p.checkFirstFew(); }),
        auditPicture(1.6, "19-decide-sheet", Source::sheet),
        auditStep(0.6, [](Program& p) { p.endSheet(); }),
        auditStep(0.6, [](Program& p) { p.showPeople(); }),
        auditPicture(1.4, "20a-people-sheet", Source::sheet),
        auditStep(0.6, [](Program& p) { p.endSheet(); }),
        auditStep(0.6, [](Program& p) { p.duplicatesPressed(); }),
        auditPicture(1.6, "20b-duplicates-sheet", Source::sheet),
        auditStep(0.6, [](Program& p) { p.endSheet(); }),
        auditStep(0.6, [](Program& p) { p.sortPressed(); }),
        auditPicture(0.8, "20c-sorting"),
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

// Starts from the sorted state that tableB leaves behind.
std::vector<Row> ScreenAudit::tableC()
{
    return {
        auditPicture(1.5, "21-sorted-done-card"),
        auditStep(0.6, [](Program& p) { p.showActivity(); }),
        auditPicture(1.5, "21b-activity-after-sort", Source::activity),
        auditStep(0.6, [](Program& p) { p.hideActivity(); }),
        auditStep(0.6, [](Program& p) { p.confirmUndo(); }),
        auditPicture(1.2, "22-alert-undo", Source::sheet),
        // Cancel: nothing is undone by the alert; the next row undoes.
        auditStep(0.6, [](Program& p) { p.endSheet(); }),
        auditStep(0.6,
            [](Program& p) {
                p.setViewMode(ViewMode::graph);
                p.undoPressed();
            }),
        auditPicture(3.0, "23-undone"),
    };
}

// Reads the tables without running them, so the names come in the order the pictures are taken,
// without the look suffix and ".png" that stop() adds.
QStringList ScreenAudit::labels()
{
    QStringList found;
    for (const auto& table : {tableA(), tableB(), tableC()})
        for (const Row& row : table)
            if (!row.label.isEmpty())
                found << row.label;
    return found;
}

void ScreenAudit::start() { queue(tableA()); }

// stage_ lets each table in once and in order: a ready phase reported again after the sort or the
// undo finds stage 2 and is ignored. A phase may arrive while earlier rows are still waiting; the
// new rows then line up behind them.
void ScreenAudit::phase(TidyRun::Phase phase)
{
    if (phase == TidyRun::Phase::ready && stage_ == 0) {
        stage_ = 1;
        queue(tableB());
    } else if (phase == TidyRun::Phase::sorted && stage_ == 1) {
        stage_ = 2;
        queue(tableC());
        // Queued behind the rows of tableC, so the totals are printed after the last picture.
        add(1.5, [this] { finish(); });
    }
}

void ScreenAudit::queue(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        if (row.label.isEmpty()) {
            add(row.wait, [this, action = row.action] { action(program_); });
            continue;
        }
        add(row.wait, [this, label = row.label, source = row.source] { stop(label, source); });
        // An empty step that holds the screen still after a picture: with a following 0.6 s row,
        // the next action comes 1.2 s after the picture.
        add(0.6, [] {});
    }
}

// Starts the chain if it is idle. During a step running_ is still true, so rows added by an action
// are appended and no second chain of timers begins.
void ScreenAudit::add(double wait, std::function<void()> action)
{
    steps_.emplace_back(wait, std::move(action));
    if (!running_)
        run();
}

void ScreenAudit::run()
{
    if (steps_.empty()) {
        running_ = false;
        return;
    }
    running_ = true;
    // Moved into local values first, because pop_front destroys the queue's own entry.
    auto [wait, action] = std::move(steps_.front());
    steps_.pop_front();
    // The timer may outlive this object. The check before action() also covers the plain `this`
    // that the queued steps capture.
    const QPointer<ScreenAudit> self(this);
    DemoScript::later(wait, [self, action = std::move(action)] {
        if (!self)
            return;
        action();
        self->run();
    });
}

void ScreenAudit::stop(const QString& label, Source source)
{
    QWidget* window = program_.window(source);
    // A window that is not open is counted and reported, and the run goes on with the next row.
    if (!window) {
        ++missing_;
        program_.print(QStringLiteral("MISSING ") + label);
        return;
    }
    program_.print(QStringLiteral("window: ") + QString::number(quint64(window->winId())));
    for (const QString& entry : Tooltips::missing(window)) {
        ++untipped_;
        program_.print(QStringLiteral("NO TOOLTIP ") + label + QStringLiteral(": ") + entry);
    }
    // For example, label "14-list" gives "14-list-", then the look word, then ".png".
    const QString path = folder_ + QLatin1Char('/') + label + QLatin1Char('-') + lookWord() + QStringLiteral(".png");
    program_.picture(window, path);
    ++pictures_;
    program_.print(QStringLiteral("SHOT ") + path);
}

void ScreenAudit::finish()
{
    program_.print(QStringLiteral("AUDIT DONE: %1 pictures, %2 missing, %3 controls without a tooltip")
                       .arg(pictures_)
                       .arg(missing_)
                       .arg(untipped_));
    // Controls without a tooltip are reported but do not change the exit code.
    program_.quit(missing_ > 0 ? 1 : 0);
}
