#pragma once

#include "core/SupportFolder.h"
#include "planning/HomeFolders.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

class MainWindow;
class ScriptedWindow;
struct RunMode;

// Scripted runs chosen by command-line switches: demonstrations on made-up data
// (isolated from the user's own) and self-checks on real files.
namespace DemoScript {

// Switches match whole arguments exactly.
bool has(const QStringList& args, const QString& name);
// The `count` arguments right after the first occurrence of `name`; none when missing.
std::optional<QStringList> values(const QStringList& args, const QString& name, int count = 1);

// Demonstration modes that work on made-up data.
bool isRunning(const QStringList& args);
// Running, or a self-check / try-out / look run on the user's real data.
bool isScripted(const QStringList& args);

enum class Mode { none, radar, questions, read, faces, undoLast, audit, tryOut, look, demo };
// The one mode the switches ask for, in the fixed order of precedence.
Mode chosenMode(const QStringList& args);

// The support folder of the run: the person's own, or for a demonstration a
// fresh private one, never the person's. Asked once, at launch.
SupportFolder supportFolder(const RunMode& run);
// Moves every remembered store of a demonstration out of the user's way:
// empty in-memory memories.
void isolate(const RunMode& run);

// Starts the window-based run the switches ask for and returns once its first
// steps are scheduled. (The self-checks never get here: they run without a
// window, before the launch.)
void runIfAsked(const RunMode& run, MainWindow* mainWindow);

// The runs through the real window. Each prints "window: " and its verdict
// lines on standard output, and "SHOT " lines with pictures when "--shots"
// names a folder.
void demo(ScriptedWindow& window, const QStringList& args);
void tryOut(ScriptedWindow& window, const QString& folder, const QStringList& args);
void look(ScriptedWindow& window, const QString& folder, const QStringList& args);
// The home radar with eight made-up folders: scanned, or toured with "--tour".
void radar(ScriptedWindow& window, const QStringList& args);
// The smart questions on a small made-up client folder, each answered Yes.
void questions(ScriptedWindow& window, const QStringList& args);
// Every screen, sheet and side window pictured into `folder`, in the dark or
// the light look; ends with "AUDIT DONE: …".
void audit(ScriptedWindow& window, const QString& folder, bool dark);
// Gives a sample folder what the audit needs to picture the questions sheet:
// a folder already there under a name like the planned Lighthouse project
// ("Lighthouse project"). The sample alone asks only about clear names, and
// that question alone opens no sheet. Says whether the folder is there.
bool addAuditQuestion(const QString& sampleFolder);

// The name of the radar demo's folder in the user's private base folder.
QString madeUpBase();
// Makes the eight made-up home folders afresh (the last run's go first) and
// returns them in their radar order. None when no private place exists.
std::vector<MainFolder> madeUpFolders();
// Writes the questions demo's client folder afresh; none when no private place exists.
std::optional<QString> makeClientFolder();

// Path inside the folder (beginning with "/") → SHA-256 of the file's bytes,
// for every regular file below the folder, hidden ones included.
std::map<QString, QString> fingerprint(const QString& folder);

// Runs `step` on the main thread `seconds` from now.
void later(double seconds, std::function<void()> step);

// Cue lines for an outside capture tool; standard output is line-buffered.
void useLineBufferedOutput();
void print(const QString& line);

} // namespace DemoScript
