/*
 * Builds the list of folders the home screen looks after and keeps in the program's defaults which
 * ones the user added and ticked. MainFolder::standard() gathers the ready-made folders, all()
 * appends the added ones and lays out the bearings, and chosen() filters that by the ticked paths.
 * These lists are rebuilt on each call, so they follow the stored values. Folders are matched by
 * path string, which is why add(), remove() and choose() clean their argument first.
 */
#include "planning/HomeFolders.h"

#include "cloud/CloudDrives.h"
#include "cloud/RemoteAccounts.h"
#include "core/Defaults.h"
#include "core/EventHub.h"
#include "platform/Path.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace {

const QString addedKey = QStringLiteral("addedFolders");
const QString chosenKey = QStringLiteral("chosenFolders");
const QString setupKey = QStringLiteral("folderSetupDone");

bool previewSlot = false;

// A folder's identity: its absolute path without a trailing slash.
QString pathOf(const QString& folder)
{
    return folder.isEmpty() ? folder : Path::clean(folder);
}

QString standardPath(QStandardPaths::StandardLocation location)
{
    const QStringList paths = QStandardPaths::standardLocations(location);
    return paths.isEmpty() ? QString() : pathOf(paths.first());
}

void storeChosen(const QSet<QString>& paths)
{
    QStringList list(paths.begin(), paths.end());
    // A set has no fixed order: sorting makes equal sets store and announce equal lists. The
    // signal follows the write, so a listener that calls chosen() reads the new ticks.
    list.sort();
    Defaults::standard().setStringList(chosenKey, list);
    Q_EMIT EventHub::shared().foldersChanged(list);
}

} // namespace

std::vector<MainFolder> MainFolder::standard()
{
    std::vector<MainFolder> folders {
        {QStringLiteral("Desktop"), standardPath(QStandardPaths::DesktopLocation), QStringLiteral("menubar.dock.rectangle"), 300.0, {}},
        {QStringLiteral("Downloads"), standardPath(QStandardPaths::DownloadLocation), QStringLiteral("arrow.down.to.line"), 45.0, {}},
        {QStringLiteral("Documents"), standardPath(QStandardPaths::DocumentsLocation), QStringLiteral("doc.on.doc.fill"), 130.0, {}},
        {QStringLiteral("Pictures"), standardPath(QStandardPaths::PicturesLocation), QStringLiteral("photo.on.rectangle.angled"), 215.0, {}},
    };
    // The bearing 0.0 here and for the accounts below is only a start value, which all() replaces.
    for (CloudDrives::Drive& drive : CloudDrives::find())
        folders.push_back({std::move(drive.name), std::move(drive.url), std::move(drive.symbol), 0.0, drive.logo});
    for (const RemoteAccount& account : RemoteAccounts::all()) {
        // A second account of one provider is told apart by its label.
        const QString name = account.name();
        // The search covers everything listed so far. If two accounts are named Drive and nothing
        // else is, the first stays Drive and the second, labelled work, becomes Drive (work).
        const bool taken = std::any_of(folders.begin(), folders.end(), [&](const MainFolder& f) { return f.name == name; });
        folders.push_back({taken ? name + QStringLiteral(" (") + account.label + QLatin1Char(')') : name, account.root(),
            account.provider.symbol(), 0.0, account.provider.logo()});
    }
    return folders;
}

std::vector<MainFolder> MainFolder::all()
{
    std::vector<MainFolder> folders = standard();
    for (const QString& path : FolderLibrary::added()) {
        const bool listed = std::any_of(folders.begin(), folders.end(), [&](const MainFolder& f) { return f.url == path; });
        if (!listed)
            folders.push_back({QFileInfo(path).fileName(), path, QStringLiteral("folder.fill"), 0, {}});
    }
    // standard() gives at least its four fixed folders, so n is never zero. Five folders stand 72
    // degrees apart: 40, 112, 184, 256 and 328.
    const double n = double(folders.size());
    for (size_t i = 0; i < folders.size(); ++i)
        folders[i].bearing = double(i) * 360.0 / n + 40.0;
    return folders;
}

std::vector<MainFolder> MainFolder::chosen()
{
    const QSet<QString> ticked = FolderLibrary::chosen();
    std::vector<MainFolder> folders;
    // Walking all() keeps its order and bearings; a ticked path it does not list is skipped.
    for (MainFolder& folder : all())
        if (ticked.contains(folder.url))
            folders.push_back(std::move(folder));
    return folders;
}

bool MainFolder::previewSetup() { return previewSlot; }
void MainFolder::setPreviewSetup(bool on) { previewSlot = on; }

namespace FolderLibrary {

QStringList added() { return Defaults::standard().stringList(addedKey); }

void setAdded(const QStringList& paths) { Defaults::standard().setStringList(addedKey, paths); }

QSet<QString> chosen()
{
    const nlohmann::json stored = Defaults::standard().value(chosenKey);
    const bool isStringArray = stored.is_array()
        && std::all_of(stored.begin(), stored.end(), [](const nlohmann::json& v) { return v.is_string(); });
    // Only a missing or malformed value falls back to the two defaults. An empty array passes the
    // test, so a user who unticked everything keeps an empty choice.
    if (!isStringArray)
        return {standardPath(QStandardPaths::DesktopLocation), standardPath(QStandardPaths::DownloadLocation)};
    const QStringList list = Defaults::standard().stringList(chosenKey);
    return QSet<QString>(list.begin(), list.end());
}

void setChosen(const QSet<QString>& paths) { storeChosen(paths); }

bool setupDone() { return Defaults::standard().boolean(setupKey).value_or(false); }
void setSetupDone(bool done) { Defaults::standard().set(setupKey, done); }

void add(const QString& folder)
{
    const QString path = pathOf(folder);
    QStringList list = added();
    const std::vector<MainFolder> standardFolders = MainFolder::standard();
    const bool isStandard = std::any_of(standardFolders.begin(), standardFolders.end(),
                                        [&](const MainFolder& f) { return f.url == path; });
    if (!list.contains(path) && !isStandard) {
        list << path;
        setAdded(list);
    }
    // While nothing is stored chosen() gives the defaults, so a first add writes Desktop,
    // Downloads and the new folder. The added list is saved before this because setChosen() posts
    // the signal, and a listener calling MainFolder::chosen() must already find the folder listed.
    QSet<QString> ticked = chosen();
    ticked.insert(path);
    setChosen(ticked);
}

void remove(const QString& folder)
{
    const QString path = pathOf(folder);
    QStringList list = added();
    list.removeAll(path);
    setAdded(list);
    QSet<QString> ticked = chosen();
    ticked.remove(path);
    setChosen(ticked);
}

void choose(const QString& folder, bool on)
{
    // Only the ticks change here: a folder that is neither standard nor added needs add() to show
    // up in all().
    QSet<QString> ticked = chosen();
    if (on)
        ticked.insert(pathOf(folder));
    else
        ticked.remove(pathOf(folder));
    setChosen(ticked);
}

bool isAdded(const QString& folder) { return added().contains(pathOf(folder)); }
bool isChosen(const QString& folder) { return chosen().contains(pathOf(folder)); }

} // namespace FolderLibrary
