#pragma once

class AccountLink;
class FolderWatcher;
class TidyRun;
class WorkPools;

// The maker's account as this program joins it at launch: the single sign-on
// with the menu-bar app, the address published to it, the browser that opens
// the sign-in page, and the settings window's view of the account.
namespace AccountWiring {

// Runs once, after the main window is up. A scripted run leaves the person's
// account and the menu-bar app alone.
void start(WorkPools& pools, bool scripted);
// Tells the menu-bar app what the program is doing: working while a batch
// is sorted or put back, else watching while folders are watched, else idle.
void reportStatus(TidyRun& run, FolderWatcher& watcher);
// The settings window follows the session and acts on it.
void fill(AccountLink& link);

} // namespace AccountWiring
