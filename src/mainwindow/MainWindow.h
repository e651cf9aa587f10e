#pragma once
#include "moves/FeedQueue.h"
#include "moves/TrashReader.h"
#include "panels/FlightOverlay.h"
#include "planning/HomeFolders.h"
#include "run/TidyRun.h"
#include "views/CentreView.h"

#include <QHash>
#include <QIcon>
#include <QDesktopServices>
#include <QMainWindow>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

class BucketRow;
class Card;
class DoneCard;
class DuplicatesSheet;
class NowDoingLine;
class QuestionsSheet;
class ScorePanel;
class VKEmptyState;
class VKOrbLoader;
class FileListView;
class FlatArea;
class GlassButton;
class HomeScreen;
class InsideList;
class NamesList;
class PlacesBar;
class StepStrip;
class MacSync;
class StorageOverview;
class Pill;
class ProgressLine;
class QCheckBox;
class QLabel;
class QMimeData;
class QListWidget;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QVBoxLayout;
class TabSwitch;
class Thumbnails;
class Tours;
class VKText;

// The program's one main window. It observes the run of a tidy and sends it
// the person's actions; what every control shows is decided in one place,
// refreshChrome(), from the run's state.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The settings key the window's frame is kept under.
    static QString frameKey() { return QStringLiteral("RazeVidozi"); }
    static constexpr QSize defaultSize {1280, 820};
    static constexpr QSize minimumSize {1080, 660};

    // `arguments`: the run's switches, which choose the tours of a scripted run.
    explicit MainWindow(TidyRun& run, QStringList arguments = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    TidyRun& run() { return run_; }
    // What shows while no folder is open, and the tours over the window.
    HomeScreen* homeScreen() const { return home_; }
    Tours* tours() const { return tours_; }

    // ---- Opening ----------------------------------------------------------
    void open(const QString& folder);
    void openDesktop();
    void openDownloads();
    void openDemo();
    void chooseFolder();
    void goHome();
    void showWindow();

    // The folder a drop would open: the first dragged item, when it is a folder.
    static std::optional<QString> droppedFolder(const QMimeData* data);

    // ---- Centre views -----------------------------------------------------
    ViewMode viewMode() const;
    void setViewMode(ViewMode mode);
    ViewMode shownMode() const;
    // Puts a view in the centre for one mode; the window owns it from now on.
    void setCentreView(ViewMode mode, std::unique_ptr<CentreView> view);
    CentreView& centreView(ViewMode mode);

    // ---- Chrome -------------------------------------------------------------
    void refreshChrome();
    // The same at most once per 0.1 s burst, 0.1 s after its first call.
    void refreshChromeSoon();
    int chromeRefreshes() const { return chromeRefreshes_; }

    // What the person's edits reach; also called by the views.
    void toggleBucket(const QUuid& bucketID);
    void toggleItem(const QUuid& fileID);
    void renameBucket(const QUuid& bucketID, const QString& name);
    const QHash<QUuid, BucketRow*>& bucketRows() const { return bucketRows_; }

    // ---- The plan -------------------------------------------------------------
    // The questions sheet, once per folder in a row, when the plan is ready.
    void askQuestions();
    void answerQuestions();
    void showSideTab(int index);
    QString describePlan() const { return run_.describePlan(); }
    void refreshScore();
    // The score panel from the run's last assessment, without scoring again.
    void showScore();
    // The decide sheet for the given files, only while planning or ready.
    void checkFiles(const QList<QUuid>& ids);
    void checkUnsure();
    void checkFirstFew();
    void showPeople();
    QString peopleTitle() const { return peopleTitle_; }
    // The sheet attached to the window now, if any.
    QDialog* attachedSheet() const;

    // ---- Moving -------------------------------------------------------------------
    void sortPressed();
    // Starts the undo at once (buttons, menu); confirmUndo() asks first (links).
    void undoPressed();
    void confirmUndo();
    void duplicatesPressed();
    void confirmDuplicates();
    void dismissDone();
    void showInFinder();
    bool isDoneShown() const;
    QString doneDetail() const;
    FlightOverlay* overlay() const { return overlay_; }
    NowDoingLine* nowDoing() const { return nowDoing_; }
    // Where a file flying to a planned folder lands, in the overlay's coordinates.
    std::optional<QPointF> landingPoint(const QUuid& bucketID) const;
    std::vector<Flight::Trip> viewTrips(const TidyRun::Motion& motion);
    // The views with tiles or boxes make the flights of a motion from what
    // they show (reverse: back from the folders); none or an empty list lets
    // the now-doing line alone tell the motion, paced by the mover's count.
    std::function<std::vector<Flight::Trip>(const TidyRun::Motion& motion, bool reverse)> makeTrips;
    // Called once copies really moved into the Duplicates folder and the views show it.
    std::function<void()> onDuplicatesMoved;
    // Opens a web page (an open drive's own page) in the desktop's browser.
    std::function<void(const QUrl& page)> openDrivePage = [](const QUrl& page) { QDesktopServices::openUrl(page); };

    // Windows and actions that live elsewhere; an empty hook leaves its
    // control present and disabled.
    std::function<void()> onShowActivity;
    std::function<void()> onShowStorage;
    // What the Storage window shows; set by the app. Storage opens nothing without it.
    StorageOverview* storage = nullptr;
    // The sync across the person's computers, made by the app; none in runs without it.
    MacSync* sync = nullptr;
    std::function<void()> onOpenSettings;
    std::function<void()> onCheckForUpdates;
    std::function<void()> onStartTour;
    std::function<void()> onShowGuide;
    std::function<void()> onUndo;
    std::function<void()> onDuplicates;
    std::function<void()> onSort;
    // The Trash's files folder the Trash sheet shows; set by the app (a
    // demonstration's own Trash), else the user's.
    QString trashFolder = TrashReader::folder();
    // Makes a fresh sample folder and gives its path (empty when none could be made).
    std::function<QString()> makeDemoFolder;
    // Tells the menus and pills that a hook was set or cleared.
    void hooksChanged();

Q_SIGNALS:
    void chromeRefreshed();
    void hooksUpdated();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build();
    QWidget* buildTopBar();
    QWidget* buildFolderBar();
    QWidget* buildSideCard();
    void buildCentreViews();
    // Where the window's toasts stand: across the folder's view and above the
    // map's caption; empty (the whole window) while the home screen shows.
    QRect toastRoom();
    void observeRun();
    // The run's moving signals, the journal's changes from elsewhere, and a
    // sort a crash cut off told when its folder opens.
    void observeMoves();
    void presented();
    void applyViewMode(bool drawSoon = false);
    void refreshCentre(bool full);
    void refreshCentreSoon();
    CentreState centreState() const;
    void rebuildBuckets();
    // The side folder rows for the plan on screen, without the chrome.
    void rebuildRows();
    // A big plan's side list, its chrome and its map, each on a later turn of its own.
    void showBigPlanInTurns();
    // The side panels fed from the run: names, folders inside, places and steps.
    void refreshPanels();
    // The places bar's folders, read again when another folder opens or the
    // person's folders or drives change.
    const std::vector<MainFolder>& chosenPlaces(const QString& folder);
    void watchPlaces();
    void say(const TidyRun::Line& line);
    void flushFeed();
    // The map's caption says where the run stands: each phase starts with its
    // own words, and only phases that tell as they go let the run's lines in.
    void speakPhase();
    static bool captionTakesLines(TidyRun::Phase phase);
    // A plan on screen whose caption is still its own follows its count.
    void keepPhaseCaption();
    std::optional<QString> phaseWords() const;
    void saveFrame();
    void restoreFrame();
    QString sortLabel(const VizeVuzi::Counts& counts) const;
    QString statusText() const;
    DoneCard* buildDoneCard();
    void closeDoneWhenDue(const QUuid& batch);
    void animate(const TidyRun::Motion& motion, std::function<void()> done);
    void mapMotion(const TidyRun::Motion& motion, std::function<qint64()> finished, std::function<void()> done);
    void sortFinished(const TidyRun::SortResult& result);
    void sortFailed(const QString& text);
    void undoFinished(const TidyRun::UndoResult& result);
    void landed(const QUuid& id);
    void showLanded();
    void planShown();
    void scoreAction(const TidyScore::Action& action);

    TidyRun& run_;
    // Before the views: they hold it until they go.
    std::unique_ptr<Thumbnails> thumbnails_;
    std::map<ViewMode, std::unique_ptr<CentreView>> views_;
    std::unique_ptr<FileListView> plainList_;
    QHash<QWidget*, int> stackIndex_;
    QHash<QUuid, BucketRow*> bucketRows_;
    QWidget* noBuckets_ = nullptr; // the side list's line when the plan makes no folder
    bool chromePending_ = false;
    bool centrePending_ = false;
    bool bigPlanPending_ = false;
    int chromeRefreshes_ = 0;

    QWidget* root_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* emptyState_ = nullptr;
    HomeScreen* home_ = nullptr;
    Tours* tours_ = nullptr;
    FlatArea* folderBar_ = nullptr;
    QStackedWidget* centre_ = nullptr;
    FlatArea* sideCard_ = nullptr;
    TabSwitch* viewSwitch_ = nullptr;
    QWidget* sizer_ = nullptr;
    QSlider* sizeSlider_ = nullptr;
    Pill* homePill_ = nullptr;
    Pill* activityPill_ = nullptr;
    Pill* storagePill_ = nullptr;
    Pill* openPill_ = nullptr;
    Pill* tourPill_ = nullptr;
    Pill* settingsPill_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    ProgressLine* progress_ = nullptr;
    QLabel* planTitle_ = nullptr;
    QLabel* planHint_ = nullptr;
    TabSwitch* sideTabs_ = nullptr;
    QListWidget* feed_ = nullptr;
    QScrollArea* bucketScroll_ = nullptr;
    QVBoxLayout* bucketStack_ = nullptr;
    NamesList* names_ = nullptr;
    InsideList* inside_ = nullptr;
    StepStrip* steps_ = nullptr;
    PlacesBar* places_ = nullptr;
    QWidget* scoreView_ = nullptr;
    GlassButton* unsureButton_ = nullptr;
    GlassButton* peopleButton_ = nullptr;
    QCheckBox* renameSwitch_ = nullptr;
    GlassButton* sortButton_ = nullptr;
    GlassButton* undoButton_ = nullptr;
    GlassButton* duplicatesButton_ = nullptr;
    FlightOverlay* overlay_ = nullptr;
    NowDoingLine* nowDoing_ = nullptr;
    QWidget* aiRow_ = nullptr;
    VKOrbLoader* aiWorking_ = nullptr;
    QLabel* aiNote_ = nullptr;
    ScorePanel* scorePanel_ = nullptr;
    QWidget* gridCard_ = nullptr;
    DoneCard* doneCard_ = nullptr;
    VKEmptyState* allSorted_ = nullptr;
    QHash<QUuid, int> rowCounts_; // while files land: how many each folder has received
    QSet<QUuid> landedRows_;      // folders whose count changed since the side list last showed it
    QHash<QUuid, int> sortedCounts_; // after a sort: how many files each folder took in, as every count then says
    std::optional<std::vector<MainFolder>> chosenPlaces_;
    QString chosenPlacesFor_; // the open folder they were read for
    QHash<QUuid, QUuid> landingBucket_; // while files land: each file's planned folder
    std::optional<QString> askedAbout_;
    QPointer<QuestionsSheet> questions_;
    QPointer<DuplicatesSheet> duplicates_;
    QString peopleTitle_;
    FeedQueue<TidyRun::Line> pendingLines_; // narration waiting to join the feed
    qint64 lastFeedFlushMs_ = -1000000;      // when waiting lines last joined the feed
    std::optional<QString> phaseCaption_;    // the phase's own words while the caption shows them
    QHash<QString, QIcon> feedIcons_;        // by symbol, colour and pixel ratio
};
