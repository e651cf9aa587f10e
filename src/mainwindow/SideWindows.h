#pragma once

#include <QString>
#include <QtGlobal>

class CloudProvider;
class MainWindow;
struct Batch;
struct RemoteAccount;

// The main window's companions: the activity window, whose put-backs can
// change the folder that is open, the Storage window, whose drives can be
// tidied here, the Trash review sheet, whose emptying is told in a toast and
// counted on the home screen, and the browser sign-in to a drive, after which
// the drive is looked after with the home folders.
namespace SideWindows {

// Gives the window's hooks that are still empty (activity, tours) and the home
// screen's their actions, and starts the first-plan guide after each plan.
void install(MainWindow& window);

void showActivity(MainWindow& window);
// Wires the Storage window to this window (tidy a drive, connect one, sign in
// again, rebuild home after a sign-out) and shows it.
void showStorage(MainWindow& window);
void reviewTrash(MainWindow& window);

// What the window does after a put-back of `batch` in the activity window.
void putBack(MainWindow& window, const Batch& batch);
// The toast after the Trash was emptied: negative bytes kept a holding copy.
QString emptiedWords(qint64 bytes);

// Links an account of `provider` in the person's browser. The outcome is
// told in a toast; a linked drive is ticked on the home screen.
void signIn(MainWindow& window, const CloudProvider& provider);
QString signInWords(const CloudProvider& provider);
QString connectedWords(const RemoteAccount& account);

} // namespace SideWindows
