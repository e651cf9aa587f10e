// Linking a drive through the real main window: the drive menu, the browser
// sign-in against a loopback provider, the toasts, and the drive's row on the
// home screen. The test plays the browser: it catches the address the window
// hands to the desktop and follows it with plain HTTP.
#include "mainwindow/MainWindow.h"
#include "mainwindow/SideWindows.h"
#include "planning/Remembered.h"

#include "cloud/CloudError.h"
#include "cloud/LoopbackBrowser.h"
#include "cloud/RemoteAccounts.h"
#include "cloud/Tokens.h"
#include "common/LoopbackHttpServer.h"
#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "core/EventHub.h"
#include "core/L.h"
#include "design/VK.h"
#include "design/VKToast.h"
#include "moves/Journal.h"
#include "panels/AddFolderCard.h"
#include "panels/FolderRow.h"
#include "panels/HomeScreen.h"
#include "panels/RadarView.h"
#include "run/WorkPools.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

using TestSupport::waitFor;

// Stands in for the desktop's browser: keeps the addresses it is asked to open.
class BrowserStandIn : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

class DriveSignIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        Defaults::replaceStandard(&defaults);
        defaults.set(QStringLiteral("reduceMotion"), true);
        QDir(Journal(SupportFolder::standard()).folder()).removeRecursively();
        RemoteAccounts::useSupportFolder(support.path());
        HomeScreen::scriptedRun = [] { return false; };
        port = LoopbackBrowser::freePort();
        ASSERT_NE(port, 0);
        defaults.set(QStringLiteral("config.signInPort"), port);
        for (const CloudProvider& provider : CloudProvider::allCases()) {
            const QString key = QStringLiteral("config.") + provider.rawValue();
            const QString base = server.address() + QLatin1Char('/') + provider.rawValue();
            defaults.setString(key + QStringLiteral("AuthorizeURL"), base + QStringLiteral("/authorize"));
            defaults.setString(key + QStringLiteral("TokenURL"), base + QStringLiteral("/token"));
            defaults.setString(key + QStringLiteral("APIURL"), server.address());
        }
        server.onRequest = [this](const LoopbackHttpServer::Request& request) { return play(request); };
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        window.reset();
        run.reset();
        pools.shutdown();
        Defaults::replaceStandard(nullptr);
        VK::apply(VK::Look::system);
        QApplication::setLayoutDirection(Qt::LeftToRight);
        L::fixLanguageForRun(false);
    }

    void configure()
    {
        defaults.setString(QStringLiteral("config.googleClientID"), QStringLiteral("google-client"));
        defaults.setString(QStringLiteral("config.dropboxAppKey"), QStringLiteral("dropbox-key"));
    }
    void make(bool arabic = false)
    {
        window.reset();
        run.reset();
        L::fixLanguageForRun(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        run = std::make_unique<TidyRun>(pools, remembered, SupportFolder::standard());
        window = std::make_unique<MainWindow>(*run);
        window->resize(MainWindow::defaultSize);
        window->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the screen built before the hooks
    }
    HomeScreen* home() const { return window->homeScreen(); }

    // The provider: its authorisation page sends the browser straight back
    // with a code; the token and identity calls answer as Google's do.
    LoopbackHttpServer::Response play(const LoopbackHttpServer::Request& request)
    {
        const QUrl url(QStringLiteral("http://provider") + QString::fromUtf8(request.path));
        const QUrlQuery query(url);
        if (url.path().endsWith(QLatin1String("/authorize"))) {
            const QString back = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded) + QStringLiteral("?code=c1&state=")
                + query.queryItemValue(QStringLiteral("state"));
            return {302, {}, "text/html", {{"Location", back.toUtf8()}}};
        }
        if (url.path().endsWith(QLatin1String("/token")))
            return {200, R"({"access_token":"signed-in","refresh_token":"r1","expires_in":3600,"token_type":"Bearer"})"};
        if (refuseIdentity)
            return {401, R"({"error":"invalid_token"})"};
        if (url.path() == QLatin1String("/drive/v3/about"))
            return {200, QByteArray::fromStdString(nlohmann::json {{"user", {{"emailAddress", label.toStdString()}, {"permissionId", key.toStdString()}}}}.dump())};
        if (url.path() == QLatin1String("/2/users/get_current_account"))
            return {200, QByteArray::fromStdString(nlohmann::json {{"email", label.toStdString()}, {"account_id", key.toStdString()}}.dump())};
        return {404, "{}"};
    }

    // What the person does once the browser opened: signs in and is sent back.
    void browse()
    {
        ASSERT_TRUE(waitFor([this] { return !browser.opened.isEmpty(); }));
        const QUrl address = browser.opened.takeLast();
        const LoopbackBrowser::Page page = LoopbackBrowser::get(server.port(), address.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
        const QUrl back(QString::fromUtf8(page.header("Location")));
        ASSERT_EQ(back.port(), port);
        LoopbackBrowser::get(port, back.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    }
    void choose(int item)
    {
        QMenu* menu = home()->driveMenu();
        ASSERT_TRUE(menu->actions().value(item) && menu->actions().value(item)->isEnabled());
        menu->actions().value(item)->trigger();
    }
    QString toastText() const
    {
        const QWidget* toast = window->findChild<QWidget*>(VKToast::cardID);
        return toast ? TestSupport::seen(toast->accessibleName()) : QString();
    }
    void shoot(QWidget* what, const QString& name)
    {
        QApplication::processEvents();
        window->refreshChrome();
        const QString path = TestSupport::screenshotFolder(QStringLiteral("signin")) + QLatin1Char('/') + name + QStringLiteral(".png");
        EXPECT_TRUE(what->grab().save(path)) << path.toStdString();
    }
    // Motion runs on the real clock here: the toast has settled in.
    void settle(int ms = 700)
    {
        QElapsedTimer settling;
        settling.start();
        waitFor([&] { return settling.elapsed() > ms; });
    }

    QTemporaryDir support;
    Defaults defaults;
    LoopbackHttpServer server;
    BrowserStandIn browser;
    quint16 port = 0;
    QString label = QStringLiteral("ann@example.com");
    QString key = QStringLiteral("0123");
    bool refuseIdentity = false;
    WorkPools pools;
    Remembered remembered;
    std::unique_ptr<TidyRun> run;
    std::unique_ptr<MainWindow> window;
};

} // namespace

// Without client ids every provider waits; with them the card's menu offers
// each in order with its logo.
TEST_F(DriveSignIn, TheMenuOffersTheProvidersThatCanSignIn)
{
    make();
    QStringList titles;
    for (QAction* item : home()->driveMenu()->actions()) {
        titles << item->text();
        EXPECT_FALSE(item->isEnabled());
    }
    EXPECT_EQ(titles, (QStringList {QStringLiteral("Google Drive (coming soon)"), QStringLiteral("OneDrive (coming soon)"),
                          QStringLiteral("Dropbox (coming soon)")}));

    configure();
    auto* card = home()->findChild<AddFolderCard*>(QStringLiteral("driveCard"));
    ASSERT_NE(card, nullptr);
    card->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the menu listed above
    auto* menu = home()->findChild<QMenu*>(QStringLiteral("driveMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(waitFor([menu] { return menu->isVisible(); }));
    titles.clear();
    QList<bool> enabled;
    for (QAction* item : menu->actions()) {
        titles << item->text();
        enabled << item->isEnabled();
        EXPECT_FALSE(item->icon().isNull());
    }
    EXPECT_EQ(titles, (QStringList {QStringLiteral("Google Drive"), QStringLiteral("OneDrive (coming soon)"), QStringLiteral("Dropbox")}));
    EXPECT_EQ(enabled, (QList<bool> {true, false, true}));
    menu->close();
}

// A sign-in is announced, the browser comes back, the drive is ticked, told
// and listed with its logo; a second account of the same provider is named
// with its label; removing a drive's row signs it out.
TEST_F(DriveSignIn, ASignedInDriveJoinsTheHomeFolders)
{
    configure();
    make();
    int drivesChanged = 0;
    const auto connection = QObject::connect(&EventHub::shared(), &EventHub::drivesChanged, [&] { ++drivesChanged; });

    choose(0);
    EXPECT_EQ(toastText(), QStringLiteral("Sign in to Google Drive in your browser, then come back here."));
    browse();
    ASSERT_TRUE(waitFor([this] { return toastText().startsWith(QStringLiteral("Connected")); }));
    EXPECT_EQ(toastText(), QStringLiteral("Connected Google Drive (ann@example.com). Nothing is downloaded."));
    ASSERT_EQ(RemoteAccounts::all().size(), 1u);
    const RemoteAccount first = RemoteAccounts::all().front();
    EXPECT_TRUE(Keychain::load(first.id));
    EXPECT_TRUE(FolderLibrary::isChosen(first.root()));
    EXPECT_EQ(drivesChanged, 1);
    FolderRow* row = home()->row(first.root());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->folder().name, QStringLiteral("Google Drive"));
    EXPECT_EQ(row->folder().logo, ProviderLogo::googleDrive);
    EXPECT_TRUE(row->isChosen());
    EXPECT_NE(row->removeButton(), nullptr);
    ASSERT_NE(home()->radar()->blip(first.root()), nullptr);

    label = QStringLiteral("bo@example.com");
    key = QStringLiteral("4567");
    choose(0);
    browse();
    ASSERT_TRUE(waitFor([this] { return RemoteAccounts::all().size() == 2 && toastText().startsWith(QStringLiteral("Connected")); }));
    const RemoteAccount second = RemoteAccounts::all().back();
    ASSERT_NE(home()->row(second.root()), nullptr);
    EXPECT_EQ(home()->row(second.root())->folder().name, QStringLiteral("Google Drive (bo@example.com)"));
    EXPECT_EQ(home()->row(first.root())->folder().name, QStringLiteral("Google Drive"));

    home()->row(first.root())->removePressed();
    ASSERT_TRUE(waitFor([&] { return home()->row(first.root()) == nullptr; }));
    EXPECT_EQ(RemoteAccounts::all(), std::vector {second});
    EXPECT_FALSE(Keychain::load(first.id));
    EXPECT_EQ(drivesChanged, 3);
    QObject::disconnect(connection);
}

// A failed sign-in is told in a warning with the error's words; nothing is
// stored and no row appears.
TEST_F(DriveSignIn, AFailureIsToldAndChangesNothing)
{
    configure();
    make();
    refuseIdentity = true;
    const size_t rows = home()->rows().size();
    choose(2);
    EXPECT_EQ(toastText(), QStringLiteral("Sign in to Dropbox in your browser, then come back here."));
    browse();
    ASSERT_TRUE(waitFor([this] { return !toastText().startsWith(QStringLiteral("Sign in")); }));
    EXPECT_FALSE(toastText().isEmpty());
    EXPECT_FALSE(toastText().startsWith(QStringLiteral("Connected")));
    EXPECT_TRUE(RemoteAccounts::all().empty());
    EXPECT_EQ(size_t(home()->rows().size()), rows);
}

// A port someone else holds ends the sign-in at once: its warning stays
// instead of the words asking for the browser, and no browser opens.
TEST_F(DriveSignIn, ABusyPortIsToldAtOnce)
{
    configure();
    make();
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, port));
    choose(0);
    EXPECT_EQ(toastText(), CloudError::portBusy().description);
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_TRUE(RemoteAccounts::all().empty());
}

// The drive menu with its logos and the connected toast over the home
// screen, light and dark, in English and Arabic.
TEST_F(DriveSignIn, PicturesOfTheMenuAndTheConnectedToast)
{
    configure();
    for (const bool arabic : {false, true})
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            RemoteAccounts::save({});
            make(arabic);
            VK::apply(look);
            const QString tag = QString(arabic ? QStringLiteral("ar-") : QStringLiteral("en-"))
                + (look == VK::Look::light ? QStringLiteral("light") : QStringLiteral("dark"));
            auto* card = home()->findChild<AddFolderCard*>(QStringLiteral("driveCard"));
            ASSERT_NE(card, nullptr);
            card->click();
            auto* menu = home()->findChild<QMenu*>(QStringLiteral("driveMenu"));
            ASSERT_TRUE(menu && waitFor([menu] { return menu->isVisible(); }));
            shoot(menu, QStringLiteral("drive-menu-") + tag);
            menu->close();

            choose(0);
            browse();
            ASSERT_TRUE(waitFor([this] { return RemoteAccounts::all().size() == 1; }));
            settle();
            EXPECT_EQ(toastText(), TestSupport::seen(SideWindows::connectedWords(RemoteAccounts::all().front())));
            shoot(window.get(), QStringLiteral("connected-") + tag);
            // The folder list at rest shows no scroller beside its cards.
            auto* list = home()->findChild<QScrollArea*>(QStringLiteral("folderList"));
            ASSERT_NE(list, nullptr);
            for (const QScrollBar* resting : list->findChildren<QScrollBar*>())
                EXPECT_FALSE(resting->isVisible()) << tag.toStdString();
        }
}

#include "DriveSignInTest.moc"
