#pragma once

#include "cloud/CloudProvider.h"
#include "moves/Journal.h"
#include "planning/FolderSurvey.h"
#include "planning/HomeFolders.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class AddFolderCard;
class FolderRow;
class GlassButton;
class QLabel;
class QMenu;
class QScrollArea;
class QThreadPool;
class RadarView;
class VKText;

// What the main window shows while no folder is open: the radar of the
// looked-after folders on one side; on the other a title, the savings so far,
// the scan button, one row per folder, the action cards and the way to the
// demo folder. In the first run it asks which folders to look after; from then
// on it surveys the ticked folders by itself. Rows, tiles and surveys are all
// keyed by the folder's path, so two folders of the same name never mix.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    // What the screen asks of the window it lives in; an empty hook leaves
    // its card present and disabled.
    struct Hooks {
        std::function<void(const QString& folder)> open;
        std::function<void()> openDemo;
        std::function<void()> reviewTrash;
        std::function<void()> showStorage;
        // The names of the person's other computers; read once per build.
        std::function<QStringList()> otherMacs;
        // Starts the browser sign-in to a drive; without it the drive menu
        // offers nothing.
        std::function<void(const CloudProvider& provider)> signIn;
        std::function<void()> startTour;
        // Whether a tour may start by itself now (no folder open, no sheet).
        std::function<bool()> mayStartTour;
    };

    // Surveys run on `surveys`; radar pictures are made on `thumbnails`; the
    // time saved is counted from `journal`.
    HomeScreen(QThreadPool& surveys, Journal journal, QThreadPool* thumbnails = nullptr, QWidget* parent = nullptr);
    ~HomeScreen() override;

    Hooks hooks;
    // The storage card's title, line and symbol, for the other computers' names.
    struct StorageCardWords {
        QString title;
        QString detail;
        QString symbol;
    };
    static StorageCardWords storageCardWords(const QStringList& otherMacs);
    // Takes the window's hooks and builds the screen again with them.
    void setHooks(Hooks given);
    // A scripted run: nothing starts by itself. Read when the screen is made.
    bool scripted = false;
    // Whether this run is scripted; the launch sets it from the run's switches.
    static std::function<bool()> scriptedRun;
    // The pause between one folder's survey and the next, in seconds.
    double pace = 0.35;

    // Made-up folders for scripted radar runs and benchmarks: shown, all ticked,
    // instead of the user's, and no choice of folders is stored.
    void showMadeUpFolders(std::vector<MainFolder> folders);

    bool isChoosingFolders() const;
    void rebuildHome();
    void scanFolders();
    void scan(const std::vector<MainFolder>& folders);
    // Back from an open folder: the folders are surveyed again.
    void cameHome();
    void addFolder();
    // The folders picked in the folder dialog: protected ones are refused.
    void addFolders(const QStringList& folders);
    void connectAccount(QWidget* sender);
    // The drive menu as it would pop up: one item per provider, enabled once
    // the program has the provider's client id.
    QMenu* driveMenu();
    // A drive menu item's choice: its provider's raw value; any other text does nothing.
    void signIn(const QString& raw);

    RadarView* radar() const { return radar_; }
    FolderRow* row(const QString& folder) const { return rows_.value(folder); }
    const QHash<QString, FolderRow*>& rows() const { return rows_; }
    const QHash<QString, FolderSurvey>& surveys() const { return surveys_; }
    GlassButton* scanButton() const { return scanButton_; }
    QString title() const;
    bool hasScanned() const { return hasScanned_; }
    // Surveys not yet shown.
    int surveysRunning() const { return running_; }
    QList<AddFolderCard*> cards() const { return cards_; }

    // Where a notice stands over the home screen, in `window`'s coordinates:
    // the radar's card, short of its bottom edge, so the folder column beside
    // it stays readable.
    QRect noticeRoom(const QWidget* window) const;

    // Spotlight targets of the home tour; the savings strip is none when no savings show.
    QWidget* tourRadar() const { return tourRadar_; }
    QWidget* tourList() const { return tourList_; }
    QWidget* tourTrash() const { return tourTrash_; }
    QWidget* tourSavings() const { return tourSavings_; }

    static QString timeSaved(double seconds);

Q_SIGNALS:
    // One folder's survey (or its failure) was shown.
    void surveyShown(const QString& folder);

private:
    std::vector<MainFolder> allFolders() const;
    std::vector<MainFolder> chosenFolders() const;
    void buildEmptyState();
    QWidget* savingsStrip();
    FolderRow* makeRow(const MainFolder& folder, int index);
    void ticked(const MainFolder& folder, bool on);
    void removed(const MainFolder& folder);
    // One survey of several folders: results arrive in any order and are shown in order.
    struct Scan {
        std::vector<MainFolder> folders;
        std::vector<std::optional<std::optional<FolderSurvey>>> results;
        size_t next = 0;
        bool waiting = false;
        std::optional<qint64> lastShown;
    };
    void scanning(const QString& folder);
    void reveal(const std::shared_ptr<Scan>& scan);
    void showSurvey(const QString& folder, const std::optional<FolderSurvey>& survey);

    QThreadPool& surveyPool_;
    const Journal journal_;
    RadarView* radar_ = nullptr;
    QWidget* content_ = nullptr;
    QHash<QString, FolderRow*> rows_;
    std::optional<std::vector<MainFolder>> madeUp_;
    QHash<QString, FolderSurvey> surveys_;
    QList<AddFolderCard*> cards_;
    GlassButton* scanButton_ = nullptr;
    QLabel* title_ = nullptr;
    bool hasScanned_ = false;
    int running_ = 0;
    int build_ = 0;
    QPointer<QWidget> tourRadar_, tourList_, tourTrash_, tourSavings_;
    QPointer<QMenu> driveMenu_;
};
