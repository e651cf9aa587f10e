#pragma once

#include "core/VizeVuzi.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class Remembered;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class Thumbnails;
class VKButton;
class VKRow;
class VKText;

// Walks through unsure files one at a time: what is known about each, where
// the plan sends it and why, up to five folders to choose from and a field for
// any other. Every decision goes back at once through `onDecide` (no folder:
// leave it where it is); the sheet never changes the plan itself.
class DecideSheet : public QDialog {
    Q_OBJECT
public:
    using Decide = std::function<void(const QUuid& id, const std::optional<QString>& folder)>;

    // `plan` is asked afresh whenever the sheet needs the owner's plan.
    // `remembered` (the person's projects and people) must outlive the sheet.
    DecideSheet(std::vector<DariVado> items, std::function<VizeVuzi()> plan, QStringList folders,
                const Remembered& remembered, Decide onDecide, std::function<void()> onDone, QWidget* parent = nullptr);
    static DecideSheet* open(QWidget* parent, std::vector<DariVado> items, std::function<VizeVuzi()> plan,
                             QStringList folders, const Remembered& remembered, Decide onDecide,
                             std::function<void()> onDone);

    int index() const { return index_; }
    QString counter() const;
    int pipCount() const;
    const std::vector<VKRow*>& rows() const { return optionRows_; }
    QComboBox* elsewhere() const { return elsewhere_; }
    // Why the typed folder was refused, under the field; empty when it was not.
    QString problemText() const;
    QLabel* picture() const { return picture_; }
    VKButton* lockButton() const { return lock_; }
    QWidget* pip(int index) const;

    // Pictures of the files come from `thumbnails` (which must outlive the sheet);
    // without it each file shows its kind's symbol.
    void setThumbnails(Thumbnails* thumbnails);
    // Locks a copy of the file on show into Cofra; the button stays hidden without it.
    void setOnLock(std::function<void(const DariVado&)> onLock);

public Q_SLOTS:
    void leaveIt();
    void skip();
    void applyChoice();
    void finish();
    void typedFolder();
    void openFile();
    void lockInVault();

protected:
    void reject() override { finish(); }

private:
    struct Picked {
        bool leave = false;
        QString folder;
    };
    void build();
    void showFile();
    void next();
    void showPicture(const DariVado& file);
    void decide(const std::optional<QString>& folder);
    // The folder the gate made of the typed text; a refusal shows its reason.
    std::optional<QString> typed();

    std::vector<DariVado> queue_;
    int index_ = 0;
    std::function<VizeVuzi()> plan_;
    QStringList folders_;
    const Remembered& remembered_;
    Decide onDecide_;
    std::function<void()> onDone_;
    bool done_ = false;
    std::optional<Picked> picked_;
    VKText* counter_ = nullptr;
    QHBoxLayout* pips_ = nullptr;
    QLabel* fileIcon_ = nullptr;
    VKText* fileName_ = nullptr;
    VKText* sureness_ = nullptr;
    VKText* summary_ = nullptr;
    QVBoxLayout* evidence_ = nullptr;
    QVBoxLayout* choices_ = nullptr;
    QComboBox* elsewhere_ = nullptr;
    VKText* problem_ = nullptr;
    VKText* metaWhere_ = nullptr;
    VKText* metaAdded_ = nullptr;
    VKText* metaSize_ = nullptr;
    QLabel* picture_ = nullptr;
    VKButton* lock_ = nullptr;
    Thumbnails* thumbnails_ = nullptr;
    std::function<void(const DariVado&)> onLock_;
    std::vector<VKRow*> optionRows_;
};
