/*
 * Finds cloud folders under a home folder and describes each as a Drive. find() gathers them in a
 * fixed order, passing each CloudStorage entry through drive(), which reads provider and account
 * from the folder name. The older home folders come last because they are compared with the names
 * already gathered. isInDrive() works on path text alone.
 */
#include "cloud/CloudDrives.h"

#include "platform/Path.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

QString under(const QString& home, const char* relative) { return Path::clean(home) + QLatin1Char('/') + QLatin1String(relative); }

bool isFolder(const QString& path) { return QFileInfo(path).isDir(); }

// "OneDrive Work" for an account part, the plain name for none or "personal".
QString withAccount(const QString& name, const QString& account)
{
    // "OneDrive-Personal" thus shows as plain "OneDrive", which also keeps find() from adding
    // ~/OneDrive a second time.
    if (account.isEmpty() || account.toLower() == QLatin1String("personal"))
        return name;
    return name + QLatin1Char(' ') + account;
}

} // namespace

namespace CloudDrives {

const QSet<QString>& sharedNames()
{
    static const QSet<QString> names {QStringLiteral("shared drives"), QStringLiteral("shared with me"), QStringLiteral("other computers"),
                                      QStringLiteral("computers"),     QStringLiteral("team folders"),   QStringLiteral("shared")};
    return names;
}

Drive drive(const QString& folderName, const QString& folder)
{
    // Split once, at the first "-" after the provider word: "OneDrive-Work Team".
    QString rest = folderName;
    // Leading dashes go first; otherwise the split would fall at position 0 and leave the provider
    // word empty.
    while (rest.startsWith(QLatin1Char('-')))
        rest.remove(0, 1);
    const qsizetype dash = rest.indexOf(QLatin1Char('-'));
    const QString first = dash < 0 ? rest : rest.left(dash);
    // "OneDrive-Work Team" splits at 8 into "OneDrive" and "Work Team". Later dashes stay in the
    // account, so "Dropbox-A-B" gives "A-B".
    QString account = dash < 0 ? QString() : rest.mid(dash + 1);
    while (account.startsWith(QLatin1Char('-')))
        account.remove(0, 1);
    const QString word = first.toLower();
    if (word == QLatin1String("googledrive")) {
        // Prefers the person's own files, leaving out whatever lies beside "My Drive"; without
        // that subfolder the whole folder is used. The account part is not shown, so two Google
        // accounts get the same name and differ only in url.
        const QString myDrive = folder + QStringLiteral("/My Drive");
        return {QStringLiteral("Google Drive"), isFolder(myDrive) ? myDrive : folder, QStringLiteral("cloud.fill"), ProviderLogo::googleDrive};
    }
    if (word == QLatin1String("onedrive"))
        return {withAccount(QStringLiteral("OneDrive"), account), folder, QStringLiteral("cloud.fill"), ProviderLogo::oneDrive};
    if (word == QLatin1String("dropbox"))
        return {withAccount(QStringLiteral("Dropbox"), account), folder, QStringLiteral("shippingbox.fill"), ProviderLogo::dropbox};
    // Like Google Drive, Box drops the account part from its name.
    if (word == QLatin1String("box"))
        return {QStringLiteral("Box"), folder, QStringLiteral("shippingbox.fill"), ProviderLogo::box};
    // A name made only of dashes has no provider word: it shows as it is.
    return {first.isEmpty() ? folderName : first, folder, QStringLiteral("cloud.fill"), std::nullopt};
}

std::vector<Drive> find(const QString& home)
{
    std::vector<Drive> drives;
    const QString iCloud = under(home, "Library/Mobile Documents/com~apple~CloudDocs");
    if (isFolder(iCloud))
        drives.push_back({QStringLiteral("iCloud Drive"), iCloud, QStringLiteral("icloud.fill"), ProviderLogo::iCloud});

    const QString storage = under(home, "Library/CloudStorage");
    // A missing CloudStorage folder gives an empty list, so the loop below adds nothing.
    QStringList names = QDir(storage).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Dot entries such as .DS_Store are not drives.
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString& name) { return name.startsWith(QLatin1Char('.')); }),
                names.end());
    std::sort(names.begin(), names.end()); // plain, case-sensitive order
    for (const QString& name : names)
        drives.push_back(drive(name, storage + QLatin1Char('/') + name));

    struct Older {
        const char* name;
        ProviderLogo logo;
    };
    static const Older older[] = {
        {"Dropbox", ProviderLogo::dropbox}, {"Google Drive", ProviderLogo::googleDrive}, {"OneDrive", ProviderLogo::oneDrive}};
    for (const Older& each : older) {
        const QString path = under(home, each.name);
        const QString name = QLatin1String(each.name);
        // The whole name must match: "OneDrive Work" does not hide ~/OneDrive, but a drive named
        // "Dropbox" hides ~/Dropbox.
        const bool named = std::any_of(drives.begin(), drives.end(), [&](const Drive& d) { return d.name == name; });
        if (isFolder(path) && !named)
            drives.push_back({name, path, QStringLiteral("cloud.fill"), each.logo});
    }
    return drives;
}

std::vector<Drive> find() { return find(QDir::homePath()); }

bool isInDrive(const QString& path, const QString& home)
{
    const QString cleaned = Path::clean(path);
    // The closing slash makes the match stop at a folder boundary, so a sibling such as
    // Library/CloudStorageOld does not count.
    return cleaned.startsWith(under(home, "Library/Mobile Documents") + QLatin1Char('/'))
        || cleaned.startsWith(under(home, "Library/CloudStorage") + QLatin1Char('/'));
}

bool isInDrive(const QString& path) { return isInDrive(path, QDir::homePath()); }

} // namespace CloudDrives
