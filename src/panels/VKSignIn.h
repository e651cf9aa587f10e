#pragma once

#include "core/SignInWords.h"
#include "suite/VarnokPemberSSO.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class VKButton;
class VKOrbLoader;
class VKText;

// The view through which the person signs in to the maker's account: the orb
// with the program's icon over it, the name, why to sign in, and the buttons
// that start the browser sign-in or continue as the account the menu-bar app
// uses. It signs nobody in itself, except on the continue path when its owner
// leaves onContinue empty; its owner drives it back with waiting(), signedIn()
// and failed().
class VKSignIn : public QWidget {
    Q_OBJECT
public:
    using Words = VKSignInWords;

    // An empty icon takes the program's own; no later title, no later button.
    VKSignIn(const QString& appName, const QString& why, const QIcon& icon, const std::optional<QString>& laterTitle,
        Words words, QWidget* parent = nullptr);

    const Words& words() const { return words_; }
    void setWords(Words words);
    bool isWaiting() const { return isWaiting_; }
    void setWaitingFlag(bool on) { isWaiting_ = on; }

    std::function<void()> onSignIn;
    std::function<void()> onLater;
    std::function<void()> onContinue;
    std::function<void(const QString& email)> onBarSignedIn;

    const std::optional<VarnokPemberSSO::BarAccount>& bar() const { return bar_; }
    void setBar(std::optional<VarnokPemberSSO::BarAccount> account);

    void askBar();
    void play();
    void waiting(bool on);
    void signedIn(const std::optional<QString>& email);
    void failed(const QString& message);

    VKButton* button() const { return button_; }
    VKButton* anotherButton() const { return another_; }
    VKButton* laterButton() const { return later_; }
    VKText* status() const { return status_; }
    VKOrbLoader* orb() const { return orb_; }
    bool askedBar() const { return askedBar_; }

    // The settle time after the entrance, after which a quiet orb rests.
    static constexpr int settleMs = 3200;

protected:
    bool event(QEvent* event) override;

private:
    void showBar();
    void relabel();
    void signInPressed();
    void anotherPressed();
    void laterPressed();
    void setMainTitle(const QString& title, const QString& tip);

    Words words_;
    bool isWaiting_ = false;
    bool pressOpensBrowser_ = false;
    bool askedBar_ = false;
    int settleGeneration_ = 0;
    QWidget* topLevel_ = nullptr;
    std::optional<VarnokPemberSSO::BarAccount> bar_;
    QWidget* stage_ = nullptr;
    VKOrbLoader* orb_;
    QLabel* icon_;
    VKText* name_;
    VKText* why_;
    VKText* status_;
    VKButton* button_;
    VKButton* another_;
    VKButton* later_ = nullptr;
};
