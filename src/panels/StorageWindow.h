#pragma once

#include "cloud/CloudProvider.h"
#include "cloud/RemoteAccounts.h"
#include "storage/StoragePlace.h"

#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class AddFolderCard;

class QVBoxLayout;
class StorageOverview;
class VKButton;
class VKText;

// One of the user's other machines, as the sync across them reports it.
struct OtherMac {
    QString id;
    QString name;
    QDateTime updated; // invalid: never
    StoragePlace place;
    QString line; // one status sentence
};

// What the window asks of the sync across the user's machines. The sync
// fills these in; with `isOn` empty the sync is off.
struct OtherMacs {
    std::function<bool()> isOn;
    std::function<std::optional<QString>()> pausedBecause;
    std::function<std::vector<OtherMac>()> others;
    std::function<void(const QString& id)> remove;
    std::function<void()> syncNow;
    // Asks the secure-records program to connect; empty until it can.
    std::function<void(QWidget* over)> connectVault;
};

// The one window that shows what takes room: this computer by category, the
// other machines, the other mounted volumes, every linked drive with its
// quota, and a card to link another. It counts nothing itself: it shows the
// overview and rebuilds its content whenever the overview or the other
// machines change, at most once per turn of the event loop. Closing it only
// hides it.
class StorageWindow : public QWidget {
    Q_OBJECT
public:
    explicit StorageWindow(StorageOverview& overview, QWidget* parent = nullptr);
    // The program's one Storage window; the first call decides its overview.
    static StorageWindow& shared(StorageOverview& overview);

    // Set by the main window.
    std::function<void(const QString& folder)> onTidy;
    std::function<void(QWidget* anchor)> onConnect;
    std::function<void(const CloudProvider& provider)> onSignIn;
    std::function<void()> onSignedOut;
    // Makes the drive browser over this window; Browse stays disabled without it.
    std::function<QWidget*(const RemoteAccount& account, QWidget* over)> openBrowser;

    void setOtherMacs(OtherMacs macs);
    // The other machines changed: the content is rebuilt on the next turn.
    void macsChanged();

    // Brings the count up to date, rebuilds and shows the window.
    void present();
    // Rebuilds the content now.
    void fill();

    // The window's actions. Those about one account or machine do nothing
    // when it has gone meanwhile.
    void refreshNow();
    void allowAccess();
    void browsePressed(const QString& accountID);
    void tidyPressed(const QString& accountID);
    void signOutPressed(const QString& accountID);
    void signInAgain(const QString& accountID);
    void connectPressed(QWidget* anchor);
    void connectVault();
    void removeMac(const QString& macID);

    // For tests: what the window shows now.
    VKButton* refreshButton() const { return refresh_; }
    VKText* stampLabel() const { return stamp_; }
    QWidget* content() const { return content_; }
    QList<QWidget*> shownViews() const;
    AddFolderCard* connectCard() const { return connect_; }
    QMessageBox* alert() const { return alert_; }
    QWidget* browser() const { return browser_; }
    int fills() const { return fills_; }

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    QWidget* topStrip();
    QWidget* footer();
    void scheduleFill();
    void add(QWidget* view, int after);
    QWidget* macTile();
    QWidget* accessAction();
    QWidget* volumeTile(const StoragePlace& place);
    QWidget* driveTile(const RemoteAccount& account);
    QList<QWidget*> macsSection();
    QWidget* otherMacTile(const OtherMac& mac);
    VKButton* accountButton(const QString& title, int kind, const QString& symbol, const QString& tip, const QString& id,
        void (StorageWindow::*action)(const QString&));
    bool countRanWithoutAccess() const;

    StorageOverview& overview_;
    OtherMacs macs_;
    QVBoxLayout* stack_ = nullptr;
    QWidget* content_ = nullptr;
    VKText* stamp_ = nullptr;
    VKButton* refresh_ = nullptr;
    AddFolderCard* connect_ = nullptr;
    QPointer<QMessageBox> alert_;
    QPointer<QWidget> browser_;
    bool fillQueued_ = false;
    int fills_ = 0;
};
