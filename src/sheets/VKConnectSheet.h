#pragma once

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class VKButton;
class VKTintedView;

// One side of a connection: a program's name and icon.
struct VKConnectApp {
    QString name;
    QIcon icon;

    // This program.
    static VKConnectApp thisProgram();
    // A sibling: the given name, else its name among the maker's programs,
    // else the identifier; its desktop entry's icon, else a generic one.
    static VKConnectApp installed(const QString& bundleID, const std::optional<QString>& name = std::nullopt);
    // A desktop entry's Icon key (a theme name or a path) as an icon.
    static QIcon iconFor(const QString& iconKey);
};

// The account a connection is made as.
struct VKConnectAccount {
    std::optional<QString> name; // empty counts as none
    QString email;

    QString shown() const;
    // Two letters: of the first two words of the name (or of the address
    // before its "@"), else its first two characters; upper case.
    QString initials() const;
};

// One thing the sibling will be able to do.
struct VKPermission {
    QString symbol;
    QString title;
    std::optional<QString> detail;
};

// Asks once whether a sibling program may use this one from now on without
// asking: both icons, the account, whether its signature checked out, what it
// will be able to do, and "Not now" or "Connect". open() shows it in a dialog
// centred on the main screen; the answer comes to onAnswer (true: connect),
// exactly once, before the dialog closes.
class VKConnectSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 600;

    VKConnectSheet(const VKConnectApp& from, const VKConnectApp& to, const std::vector<VKPermission>& permissions,
        const std::optional<VKConnectAccount>& account, bool verified = true, QWidget* parent = nullptr);

    std::function<void(bool connect)> onAnswer;

    void open();
    QDialog* dialog() const { return dialog_; }
    QString title() const { return title_; }
    VKButton* connectButton() const { return connectButton_; }
    VKButton* laterButton() const { return laterButton_; }
    // The account badge and the signature line; none when not shown.
    QWidget* badge() const { return badge_; }
    QWidget* signatureLine() const { return signatureLine_; }

    void answer(bool connect);

private:
    QWidget* makeBadge(const VKConnectAccount& account);
    QWidget* makeIcons(const VKConnectApp& from, const VKConnectApp& to);
    QWidget* makeSignatureLine(const QString& fromName);
    QWidget* makePermissions(const std::vector<VKPermission>& permissions);
    QWidget* makeButtons(const VKConnectApp& from, const VKConnectApp& to, const std::optional<VKConnectAccount>& account);

    QString title_;
    VKButton* connectButton_ = nullptr;
    VKButton* laterButton_ = nullptr;
    QWidget* badge_ = nullptr;
    QWidget* signatureLine_ = nullptr;
    QPointer<QDialog> dialog_;
    bool answered_ = false;
};
