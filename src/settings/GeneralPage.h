#pragma once

#include "settings/SettingsHooks.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QThreadPool;
class VKButton;
class VKText;
class VKTrustedAppsList;

// The standing switches: look, language, the home radar, opening at login,
// the names kept apart, the Desktop line-up, place and model naming, the
// sibling programs let in, and what the program never does. Built once with
// the window; every control writes its setting the moment it changes.
class GeneralPage : public QWidget {
    Q_OBJECT
public:
    GeneralPage(const SettingsHooks& hooks, QThreadPool& background, QWidget* parent = nullptr);

    QComboBox* lookBox() const { return look_; }
    QComboBox* languageBox() const { return language_; }
    QComboBox* radarBox() const { return radar_; }
    QCheckBox* radarPicturesBox() const { return radarPictures_; }
    QCheckBox* loginBox() const { return login_; }
    VKButton* keptApartButton() const { return keptApart_; }
    QCheckBox* lineUpBox() const { return lineUp_; }
    QCheckBox* placesBox() const { return places_; }
    QCheckBox* modelBox() const { return model_; }
    VKText* modelLine() const { return modelLine_; }
    // True once the language model's answer is shown.
    bool modelAnswered() const { return modelAnswered_; }

    void lookChanged(int index);
    void languageChanged(int index);
    void radarChanged(int index);
    void forgetKeptApart();

private:
    QWidget* content();
    QComboBox* popUp(const QStringList& items, int selected, const QString& tip);
    QCheckBox* checkbox(const QString& title, bool on, const QString& tip);
    void askModel(QThreadPool& background);
    void showModel(const SmartNamer::Availability& availability);

    const SettingsHooks& hooks_;
    QComboBox* look_ = nullptr;
    QComboBox* language_ = nullptr;
    QComboBox* radar_ = nullptr;
    QCheckBox* radarPictures_ = nullptr;
    QCheckBox* login_ = nullptr;
    VKButton* keptApart_ = nullptr;
    QCheckBox* lineUp_ = nullptr;
    QCheckBox* places_ = nullptr;
    QCheckBox* model_ = nullptr;
    VKText* modelLine_ = nullptr;
    bool modelAnswered_ = false;
};
