#pragma once

#include "panels/VKSignIn.h"
#include "settings/SettingsHooks.h"

#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class AccountLink;
class VKButton;
class VKText;

// Whether the program is signed in to the maker's account, and the one button
// that signs in (in a sheet that hands over to the browser and closes by
// itself once the account arrives) or out. A demonstration shows no one
// signed in and leaves the real sign-in alone.
class AccountPage : public QWidget {
    Q_OBJECT
public:
    // How long the sheet shows the signed-in words before it closes.
    static constexpr int closeAfterMs = 1200;

    AccountPage(AccountLink& account, const SettingsHooks& hooks, QWidget* parent = nullptr);

    void refreshAccount();
    void accountPressed();
    void showSignIn();

    VKText* words() const { return words_; }
    VKButton* accountButton() const { return button_; }
    QDialog* signInSheet() const { return sheet_; }
    VKSignIn* signInPanel() const { return panel_; }

private:
    bool isDemonstration() const;
    void closeSignIn();

    AccountLink& account_;
    const SettingsHooks& hooks_;
    VKText* words_;
    VKButton* button_;
    QPointer<QDialog> sheet_;
    QPointer<VKSignIn> panel_;
    QMetaObject::Connection signInWatch_;
};
