#pragma once

#include "cloud/ProviderLogo.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// One folder the home screen looks after, placed on the home radar at its bearing.
struct MainFolder {
    QString name;
    QString url; // the folder's absolute path
    QString symbol;
    double bearing = 0; // degrees
    std::optional<ProviderLogo> logo;

    // Desktop, Downloads, Documents and Pictures at their own bearings, the
    // synced cloud folders found in the home folder, then the linked drive
    // accounts at their mirror roots. Built on every call.
    static std::vector<MainFolder> standard();
    // The standard folders and the ones the user added, bearings spread evenly
    // from 40 degrees.
    static std::vector<MainFolder> all();
    // The folders of all() the user ticked.
    static std::vector<MainFolder> chosen();

    // Shows the first-run folder choice as a preview (this process only).
    static bool previewSetup();
    static void setPreviewSetup(bool on);

    bool operator==(const MainFolder&) const = default;
};

// Which folders the user added, which are ticked for the home survey, and
// whether the first-run choice is done; kept in the program's defaults.
// Folders are told apart by their exact path. Main thread.
namespace FolderLibrary {

QStringList added();
void setAdded(const QStringList& paths); // posts nothing

// Desktop and Downloads until the user ticks or unticks anything.
QSet<QString> chosen();
// Stores the set and posts EventHub::foldersChanged once.
void setChosen(const QSet<QString>& paths);

bool setupDone();
void setSetupDone(bool done);

// Lists a folder that is not a standard one, and ticks it in every case.
void add(const QString& folder);
// Takes an added folder off the list; a standard folder is only unticked.
void remove(const QString& folder);
void choose(const QString& folder, bool on);
bool isAdded(const QString& folder);
bool isChosen(const QString& folder);

} // namespace FolderLibrary
