#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class VKButton;
class VKText;

// A sheet layout: a title, optional help and content, and a footer of buttons.
// It is shown in a window-modal dialog on a parent window (or on its own) and
// answers true or false exactly once per showing.
class QDialog;
class QScreen;

class VKSheet : public QWidget {
    Q_OBJECT
public:
    VKSheet(const QString& title, const std::optional<QString>& help = std::nullopt, QWidget* content = nullptr,
        const std::optional<QString>& action = std::nullopt, const std::optional<QString>& cancel = defaultCancel(),
        bool destructive = false, const QList<VKButton*>& extra = {}, int width = 600, QWidget* parent = nullptr);

    static std::optional<QString> defaultCancel();
    static int clampWidth(int width);
    // The tallest a sheet may be: 70 % of the free height of `screen`, in
    // whole points (630 without a screen).
    static int heightCap(const QScreen* screen);
    static int heightCap(int freeHeight);
    // Gives a dialog the look and manners of a sheet: its title, window-modal
    // on its parent window (a sheet without one blocks nothing), and the raised
    // surface as its background.
    static void dress(QDialog* dialog, const QString& title);

    void present(QWidget* parentWindow, std::function<void(bool)> done);
    QStringList buttonTitles() const;
    VKButton* primary() const { return primary_; }
    VKButton* cancelButton() const { return cancelButton_; }
    QDialog* sheetWindow() const { return sheetWindow_; }
    VKText* titleLabel() const { return titleLabel_; }

    void accepted() { answer(true); }
    void cancelled() { answer(false); }
    void answerForTests(bool value) { answer(value); }

private:
    void answer(bool value);

    VKText* titleLabel_;
    QHBoxLayout* footer_;
    VKButton* primary_ = nullptr;
    VKButton* cancelButton_ = nullptr;
    QPointer<QDialog> sheetWindow_;
    std::function<void(bool)> answer_;
    int width_;
};
