/*
 * Builds throwaway home folders and checks which cloud drives are recognised in them. The first
 * test turns single folder names into a drive's name, path, symbol and logo; the second reads a
 * whole home and checks the order of the list and which older folders are left out; the last asks
 * only whether a path lies inside a drive. Each test sets up its own input, so nothing passes from
 * one to the next.
 */
#include "cloud/CloudDrives.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The folder and its contents are deleted when a Home goes out of scope, so paths taken from it
// are good only until then.
struct Home {
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    QString make(const QString& relative) const
    {
        // mkpath creates missing parents and accepts a folder that already exists, so calls may
        // overlap and come in any order.
        const QString folder = path() + QLatin1Char('/') + relative;
        QDir().mkpath(folder);
        return folder;
    }
};

TEST(CloudDrives, CloudStorageNames)
{
    Home home;
    const QString storage = home.make(QStringLiteral("Library/CloudStorage"));
    const QString google = home.make(QStringLiteral("Library/CloudStorage/GoogleDrive-me@example.com"));
    // Only this account gets a "My Drive" folder, so its drive must point inside.
    // "GoogleDrive-other" has none and must keep its own path.
    home.make(QStringLiteral("Library/CloudStorage/GoogleDrive-me@example.com/My Drive"));
    using Drive = CloudDrives::Drive;
    const QString cloud = QStringLiteral("cloud.fill"), box = QStringLiteral("shippingbox.fill");
    struct Case {
        QString name;
        Drive expected;
    };
    const auto at = [&](const QString& name) { return storage + QLatin1Char('/') + name; };
    // What follows the first hyphen is a label: "OneDrive-Work Team" gives "OneDrive Work Team".
    // "Personal", a repeat of the provider's name and Google's account are dropped. An unknown
    // provider keeps only the part before the hyphen, and "---", with nothing there, keeps its
    // whole name.
    const std::vector<Case> cases {
        {QStringLiteral("GoogleDrive-me@example.com"), {QStringLiteral("Google Drive"), google + QStringLiteral("/My Drive"), cloud, ProviderLogo::googleDrive}},
        {QStringLiteral("GoogleDrive-other"), {QStringLiteral("Google Drive"), at(QStringLiteral("GoogleDrive-other")), cloud, ProviderLogo::googleDrive}},
        {QStringLiteral("OneDrive-Personal"), {QStringLiteral("OneDrive"), at(QStringLiteral("OneDrive-Personal")), cloud, ProviderLogo::oneDrive}},
        {QStringLiteral("OneDrive-Work Team"), {QStringLiteral("OneDrive Work Team"), at(QStringLiteral("OneDrive-Work Team")), cloud, ProviderLogo::oneDrive}},
        {QStringLiteral("OneDrive"), {QStringLiteral("OneDrive"), at(QStringLiteral("OneDrive")), cloud, ProviderLogo::oneDrive}},
        {QStringLiteral("Dropbox-Studio"), {QStringLiteral("Dropbox Studio"), at(QStringLiteral("Dropbox-Studio")), box, ProviderLogo::dropbox}},
        {QStringLiteral("Box-Box"), {QStringLiteral("Box"), at(QStringLiteral("Box-Box")), box, ProviderLogo::box}},
        {QStringLiteral("Sample Drive"), {QStringLiteral("Sample Drive"), at(QStringLiteral("Sample Drive")), cloud, std::nullopt}},
        {QStringLiteral("Drivex-user-2"), {QStringLiteral("Drivex"), at(QStringLiteral("Drivex-user-2")), cloud, std::nullopt}},
        {QStringLiteral("---"), {QStringLiteral("---"), at(QStringLiteral("---")), cloud, std::nullopt}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CloudDrives::drive(c.name, at(c.name)), c.expected) << c.name.toStdString();
}

TEST(CloudDrives, FindsInOrderAndOlderFoldersOnlyWhenNew)
{
    Home home;
    home.make(QStringLiteral("Library/Mobile Documents/com~apple~CloudDocs"));
    // Made before Dropbox-Studio but expected after it, so the list can't simply follow the order
    // of creation.
    home.make(QStringLiteral("Library/CloudStorage/OneDrive-Personal"));
    home.make(QStringLiteral("Library/CloudStorage/Dropbox-Studio"));
    home.make(QStringLiteral("Library/CloudStorage/.DS_Store"));
    home.make(QStringLiteral("Dropbox"));
    home.make(QStringLiteral("OneDrive"));
    home.make(QStringLiteral("Google Drive"));
    QStringList names;
    for (const CloudDrives::Drive& drive : CloudDrives::find(home.path()))
        names << drive.name;
    // OneDrive-Personal is "OneDrive", which hides ~/OneDrive; "Dropbox Studio" does not hide ~/Dropbox.
    EXPECT_EQ(names, (QStringList {"iCloud Drive", "Dropbox Studio", "OneDrive", "Dropbox", "Google Drive"}));

    Home empty;
    EXPECT_TRUE(CloudDrives::find(empty.path()).empty());
}

TEST(CloudDrives, InsideADrive)
{
    const QString home = QStringLiteral("/home/u");
    // The container itself is not inside a drive. "CloudStorageX" catches a prefix comparison that
    // forgets the separator, and ~/Dropbox doesn't count here although find() can list it.
    const std::vector<std::pair<QString, bool>> cases {
        {QStringLiteral("/home/u/Library/CloudStorage/Dropbox/Team"), true},
        {QStringLiteral("/home/u/Library/Mobile Documents/iCloud~com~app/Documents"), true},
        {QStringLiteral("/home/u/Library/CloudStorage"), false},
        {QStringLiteral("/home/u/Library/CloudStorageX/a"), false},
        {QStringLiteral("/home/u/Dropbox"), false},
    };
    for (const auto& [path, inside] : cases)
        EXPECT_EQ(CloudDrives::isInDrive(path, home), inside) << path.toStdString();
    EXPECT_TRUE(CloudDrives::sharedNames().contains(QStringLiteral("shared with me")));
}

} // namespace
