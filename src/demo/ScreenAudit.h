#pragma once

#include "run/TidyRun.h"
#include "views/CentreView.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

// The screen audit: walks the program through every screen, sheet and side
// window in one fixed order, writes a picture of each and names every
// control there without a tooltip. Three tables of timed rows: the first is
// queued at once, the second when the sample folder's plan is first ready,
// the third when its first sort is done. Rows run one at a time, each after
// its wait counted from the end of the row before; every picture is followed
// by a pause of 0.6 s. Main thread.
class ScreenAudit : public QObject {
    Q_OBJECT
public:
    enum class Source { mainWindow, sheet, activity, settings };

    // What the audit drives and pictures.
    class Program {
    public:
        virtual ~Program() = default;
        // None when that window is not there (no sheet attached, say).
        virtual QWidget* window(Source source) = 0;
        // Shows or ends the first-run folder choice over the home screen.
        virtual void previewSetup(bool on) = 0;
        virtual void scanFolders() = 0;
        virtual void startTour() = 0;
        virtual void closeTour() = 0;
        virtual void showGuide() = 0;
        virtual void reviewTrash() = 0;
        // Closes the attached sheet without an answer (an alert as its Cancel).
        virtual void endSheet() = 0;
        virtual void showActivity() = 0;
        virtual void hideActivity() = 0;
        virtual void showSettings() = 0;
        virtual void showSettingsTab(int index) = 0;
        virtual void hideSettings() = 0;
        virtual void showToast(const QString& text, const QString& symbol) = 0;
        virtual void openDemo() = 0;
        virtual void showcaseGraph() = 0;
        virtual void fitGraph() = 0;
        virtual void showSideTab(int index) = 0;
        virtual void setViewMode(ViewMode mode) = 0;
        virtual void checkFirstFew() = 0;
        virtual void showPeople() = 0;
        virtual void duplicatesPressed() = 0;
        virtual void sortPressed() = 0;
        virtual void confirmUndo() = 0;
        virtual void undoPressed() = 0;
        // Writes the picture of the window to the path.
        virtual void picture(QWidget* window, const QString& path) = 0;
        virtual void print(const QString& line) = 0;
        virtual void quit(int status) = 0;
    };

    // One row of a table: an action, or a picture of a window when it has a label.
    struct Row {
        double wait = 0.6;
        std::function<void(Program&)> action;
        QString label;
        Source source = Source::mainWindow;
    };

    ScreenAudit(Program& program, QString folder, bool dark, QObject* parent = nullptr);

    // The picture labels of all three tables, in order.
    static QStringList labels();
    static std::vector<Row> tableA();
    static std::vector<Row> tableB();
    static std::vector<Row> tableC();

    // Queues the first table.
    void start();
    // The main window's phase: the first `ready` adds the second table, the
    // first `sorted` after it the third; any other report does nothing.
    void phase(TidyRun::Phase phase);

    QString lookWord() const { return dark_ ? QStringLiteral("dark") : QStringLiteral("light"); }
    int pictures() const { return pictures_; }
    int missing() const { return missing_; }
    int untipped() const { return untipped_; }

private:
    void queue(const std::vector<Row>& rows);
    void add(double wait, std::function<void()> action);
    void run();
    void stop(const QString& label, Source source);
    void finish();

    Program& program_;
    QString folder_;
    bool dark_ = false;
    std::deque<std::pair<double, std::function<void()>>> steps_;
    bool running_ = false;
    int stage_ = 0;
    int pictures_ = 0;
    int missing_ = 0;
    int untipped_ = 0;
};
