/*
 * Builds the main window and keeps it in step with a TidyRun, which holds the folder, the files,
 * the plan and the phase. Clicks, drops and menu calls go to the run or to hook functions; the run
 * answers with signals, which observeRun ties to the centre views, the side column and the
 * narration feed. refreshChrome then derives visibility, labels and enabled states from the run's
 * current state, at once for a change of phase and after a short delay for changes that come file
 * by file. The constructor builds the widgets first, since the signals and the refresh use them.
 */
#include "mainwindow/MainWindow.h"

#include "mainwindow/DoneCard.h"
#include "mainwindow/FeedDelegate.h"

#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/L.h"
#include "design/Card.h"
#include "design/Backdrop.h"
#include "design/Pill.h"
#include "design/TabSwitch.h"
#include "design/FlatArea.h"
#include "design/ProgressLine.h"
#include "design/FlippedView.h"
#include "design/Glass.h"
#include "design/VK.h"
#include "design/VKEmptyState.h"
#include "design/VKLabel.h"
#include "design/VKOrbLoader.h"
#include "design/VKRow.h"
#include "design/VKToast.h"
#include "design/VKType.h"
#include "design/StockPalette.h"
#include "mainwindow/RulesNotice.h"
#include "mainwindow/SideWindows.h"
#include "mainwindow/Tours.h"
#include "moves/Journal.h"
#include "panels/HomeScreen.h"
#include "panels/NowDoingLine.h"
#include "run/WorkPools.h"
#include "planning/Duplicates.h"
#include "reading/FileNamer.h"
#include "reading/Thumbnails.h"
#include "views/BucketRow.h"
#include "views/CloudView.h"
#include "views/FileListView.h"
#include "panels/FolderBrowser.h"
#include "panels/InsideList.h"
#include "panels/NamesList.h"
#include "panels/PlacesBar.h"
#include "panels/PlanListView.h"
#include "panels/StepStrip.h"
#include "views/FolderMap.h"
#include "views/TileGrid.h"
#include "views/ScorePanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardPaths>

namespace {

const QString tileSizeKey = QStringLiteral("tileSize");
constexpr qint64 chromeDelayMs = 100;
constexpr int feedLimit = 200; // the narration keeps its latest lines only
constexpr qint64 feedGapMs = 100;
constexpr size_t bigPlanFiles = 2000; // a listing or plan for more files than this is drawn on a turn of its own

QString n(qint64 number) { return L::n(number); }

// A label that follows the light or dark appearance as it changes.
QLabel* plainLabel(const QFont& font, const VKColor& color, QWidget* parent)
{
    auto* label = new VKText(QString(), font, color, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The tooltip doubles as the accessible name unless a shorter one is given, so a button that shows
// only a symbol still has words for a screen reader.
void tip(QAbstractButton* button, const QString& tooltip, const QString& name = {})
{
    button->setToolTip(tooltip);
    button->setAccessibleName(name.isEmpty() ? tooltip : name);
}

} // namespace

// The order matters: build() makes root_ and centre_, which the overlay and the centre views need,
// and the run is observed only once these widgets exist. The sort, undo and duplicates hooks get
// the window's own actions before the tours and side windows are installed. applyViewMode and
// refreshChrome come last, when there is something for them to show and hide.
MainWindow::MainWindow(TidyRun& run, QStringList arguments, QWidget* parent)
    : QMainWindow(parent)
    , run_(run)
    , plainList_(std::make_unique<FileListView>())
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(AppConfig::appName());
    setMinimumSize(minimumSize);
    setAcceptDrops(true);
    VKWindow::style(this);
    build();
    buildCentreViews();
    VKToast::setRoom(this, [this] { return toastRoom(); });
    overlay_ = new FlightOverlay(root_);
    overlay_->setObjectName(QStringLiteral("flightOverlay"));
    // The side column's buttons call these hooks and not the methods, so whoever replaces a hook
    // redirects the button, and for undo and duplicates the menu item too.
    onSort = [this] { sortPressed(); };
    onUndo = [this] { undoPressed(); };
    onDuplicates = [this] { duplicatesPressed(); };
    const QPointer<MainWindow> self(this);
    // The run is only borrowed and may still hold this function after the window is gone, so the
    // window is held weakly. Whichever branch is taken, done is passed on or called; dropping it
    // would leave the run without its answer.
    run_.animate = [self](const TidyRun::Motion& motion, std::function<void()> done) {
        if (self)
            self->animate(motion, std::move(done));
        else
            done();
    };
    restoreFrame();
    observeRun();
    watchPlaces();
    tours_ = new Tours(*this, std::move(arguments));
    SideWindows::install(*this);
    RulesNotice::install(*this);
    applyViewMode();
    refreshChrome();
}

MainWindow::~MainWindow()
{
    // The views' widgets sit in the centre stack; take them out before their
    // owners go so no widget is deleted twice.
    for (auto& [mode, view] : views_)
        if (view && view->widget())
            view->widget()->setParent(nullptr);
    if (plainList_->widget())
        plainList_->widget()->setParent(nullptr);
}

// ---- Building ----------------------------------------------------------------

void MainWindow::build()
{
    // The column holds the top bar and, below it, body_ for an open folder and emptyState_ for the
    // home screen. Both have stretch 1 and refreshChrome shows one of the two, so each gets the
    // full height in its turn.
    root_ = new Backdrop(this);
    root_->setObjectName(QStringLiteral("root"));
    auto* column = new QVBoxLayout(root_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());

    body_ = new QWidget(root_);
    auto* rows = new QHBoxLayout(body_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    auto* middle = new QWidget(body_);
    auto* middleColumn = new QVBoxLayout(middle);
    middleColumn->setContentsMargins(0, 0, 0, 0);
    middleColumn->setSpacing(0);
    middleColumn->addWidget(buildFolderBar());
    auto* gridCard = new Card(0, middle);
    gridCard_ = gridCard;
    gridCard->setObjectName(QStringLiteral("gridCard"));
    gridCard->setTone(VKCard::Tone::sunken);
    auto* cardLayout = new QVBoxLayout(gridCard);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    centre_ = new QStackedWidget(gridCard);
    centre_->setObjectName(QStringLiteral("centre"));
    cardLayout->addWidget(centre_);
    middleColumn->addWidget(gridCard, 1);
    auto* openAnother = new VKButton(L::t(QStringLiteral("Open another folder"), QStringLiteral("افتح مجلدًا آخر")), VKButton::Kind::secondary,
        VKButton::Size::regular, QStringLiteral("folder"));
    tip(openAnother, L::t(QStringLiteral("Choose another folder to tidy"), QStringLiteral("اختر مجلدًا آخر لترتيبه")));
    connect(openAnother, &QAbstractButton::clicked, this, &MainWindow::chooseFolder);
    allSorted_ = new VKEmptyState(QStringLiteral("checkmark.circle"), L::t(QStringLiteral("Nothing left to sort here"), QStringLiteral("لا شيء بقي لترتيبه هنا")),
        L::t(QStringLiteral("Every file is in its folder. Open another folder, or use Undo or Activity to put things back."),
            QStringLiteral("كل ملف في مجلده. افتح مجلدًا آخر، أو استخدم «تراجع» أو «النشاط» لإعادة الأشياء إلى مكانها.")),
        openAnother, middle);
    allSorted_->setObjectName(QStringLiteral("allSorted"));
    allSorted_->hide();
    middleColumn->addWidget(allSorted_, 1);
    buildDoneCard()->floatOver(gridCard);
    places_ = new PlacesBar(body_);
    places_->setFixedWidth(int(VKLayout::sidebarWidth));
    // These callbacks are plain functions that Qt does not disconnect, unlike the connect calls
    // with a context object, so each holds the window through a QPointer and does nothing once it
    // is gone.
    places_->onOpen = [self = QPointer<MainWindow>(this)](const QString& folder) { if (self) self->open(folder); };
    places_->onHover = [self = QPointer<MainWindow>(this)](const std::optional<QUuid>& id) {
        if (self)
            self->centreView(self->shownMode()).spotlight(id);
    };
    rows->addWidget(places_);
    rows->addWidget(middle, 1);
    rows->addWidget(buildSideCard());

    // The home screen stands where the folder's view would be.
    emptyState_ = new QWidget(root_);
    emptyState_->setObjectName(QStringLiteral("emptyState"));
    auto* homeLayout = new QVBoxLayout(emptyState_);
    homeLayout->setContentsMargins(0, 0, 0, 0);
    home_ = new HomeScreen(run_.pools().pool(WorkPools::Pool::survey), run_.journal(), &run_.pools().pool(WorkPools::Pool::thumbnails), emptyState_);
    homeLayout->addWidget(home_);

    column->addWidget(body_, 1);
    column->addWidget(emptyState_, 1);
    // QMainWindow takes ownership of root_ and deletes it with everything below, after this
    // class's own members are gone. That is why the destructor must first take out the widgets
    // that the views own.
    setCentralWidget(root_);
}

QWidget* MainWindow::buildTopBar()
{
    auto* bar = new FlatArea(VK::panel(), {FlatArea::Edge::bottom}, root_);
    bar->setObjectName(QStringLiteral("topBar"));
    bar->dragsWindow = true;
    bar->setFixedHeight(int(VKWindow::toolbarHeight));
    auto* row = new QHBoxLayout(bar);
    // Native decorations carry the window buttons, so the bar starts near the edge.
    row->setContentsMargins(14, 0, 10, 0);
    row->setSpacing(6);
    row->addWidget(new VKAppHeader(AppConfig::appName()));
    row->addSpacing(18);
    steps_ = new StepStrip(bar);
    row->addWidget(steps_);
    row->addStretch(1);

    // The segments are in the order ViewModes::atSegment counts them, so a new view needs its
    // label, symbol, tooltip and segment number at the same place. Only the first two carry words;
    // the tooltips name all five.
    viewSwitch_ = new TabSwitch({L::t(QStringLiteral("Map"), QStringLiteral("خريطة")), L::t(QStringLiteral("List"), QStringLiteral("قائمة")),
                                    QString(), QString(), QString()},
        QStringList {QStringLiteral("point.3.connected.trianglepath.dotted"), QStringLiteral("list.bullet"),
            QStringLiteral("circle.hexagongrid"), QStringLiteral("square.grid.3x3"), QStringLiteral("folder")},
        0, bar);
    viewSwitch_->setObjectName(QStringLiteral("viewSwitch"));
    const QStringList tips {L::t(QStringLiteral("Map"), QStringLiteral("خريطة")), L::t(QStringLiteral("List"), QStringLiteral("قائمة")),
        L::t(QStringLiteral("Cloud"), QStringLiteral("سحابة")), L::t(QStringLiteral("Tiles"), QStringLiteral("مربعات")),
        L::t(QStringLiteral("Folder"), QStringLiteral("مجلد"))};
    for (int i = 0; i < tips.size(); ++i)
        viewSwitch_->setToolTip(tips[i], i);
    connect(viewSwitch_, &TabSwitch::triggered, this,
        [this] { setViewMode(ViewModes::atSegment(std::max(0, viewSwitch_->selectedSegment()))); });
    row->addWidget(viewSwitch_);
    row->addSpacing(12);

    // Each pill joins the row as it is made, so the order of the calls below is the order on the
    // bar. A pill without a title takes its tooltip as its accessible name.
    auto pill = [bar, row](const QString& title, const QString& symbol, bool accent, const QString& tooltip, const QString& name) {
        auto* made = new Pill(title, symbol, accent, bar);
        made->setObjectName(name);
        tip(made, tooltip, title.isEmpty() ? tooltip : title);
        row->addWidget(made);
        return made;
    };
    homePill_ = pill(L::t(QStringLiteral("Home"), QStringLiteral("الرئيسية")), QStringLiteral("dot.radiowaves.left.and.right"), false,
        L::t(QStringLiteral("Back to your folders and the radar"), QStringLiteral("العودة إلى مجلداتك والرادار")), QStringLiteral("homePill"));
    activityPill_ = pill(L::t(QStringLiteral("Activity"), QStringLiteral("النشاط")), QStringLiteral("clock.arrow.circlepath"), false,
        L::t(QStringLiteral("Everything sorted so far, with Undo for each sort or each file"),
            QStringLiteral("كل ما رُتّب حتى الآن، مع التراجع عن كل ترتيب أو كل ملف")),
        QStringLiteral("activityPill"));
    storagePill_ = pill(L::t(QStringLiteral("Storage"), QStringLiteral("التخزين")), QStringLiteral("internaldrive"), false,
        L::t(QStringLiteral("What takes room on this Mac and on your drives"), QStringLiteral("ما يشغل المساحة على هذا الماك وعلى أقراصك")),
        QStringLiteral("storagePill"));
    openPill_ = pill(L::t(QStringLiteral("Open folder"), QStringLiteral("افتح مجلدًا")), QStringLiteral("folder"), true,
        L::t(QStringLiteral("Tidy any folder once, without adding it to your list"), QStringLiteral("رتّب أي مجلد مرة واحدة دون إضافته إلى قائمتك")),
        QStringLiteral("openPill"));
    tourPill_ = pill(QString(), QStringLiteral("questionmark.circle"), false,
        L::t(QStringLiteral("Show me how it works"), QStringLiteral("أرني كيف يعمل")), QStringLiteral("tourPill"));
    settingsPill_ = pill(QString(), QStringLiteral("gearshape"), false,
        L::t(QStringLiteral("Settings: privacy, rules, watched folders and history (Ctrl+,)"),
            QStringLiteral("الإعدادات: الخصوصية والقواعد والمجلدات المراقبة والسجل (Ctrl+,)")),
        QStringLiteral("settingsPill"));
    connect(homePill_, &QAbstractButton::clicked, this, &MainWindow::goHome);
    connect(openPill_, &QAbstractButton::clicked, this, &MainWindow::chooseFolder);
    // The hooks are looked up at the click, not copied here, so one that is set or replaced later
    // works without a new connection, and an unset one does nothing.
    connect(activityPill_, &QAbstractButton::clicked, this, [this] { if (onShowActivity) onShowActivity(); });
    connect(storagePill_, &QAbstractButton::clicked, this, [this] { if (onShowStorage) onShowStorage(); });
    // isMoving is asked again at the click because the pill's enabled state is only as fresh as
    // the last refreshChrome.
    connect(tourPill_, &QAbstractButton::clicked, this, [this] { if (onStartTour && !run_.isMoving()) onStartTour(); });
    connect(settingsPill_, &QAbstractButton::clicked, this, [this] { if (onOpenSettings) onOpenSettings(); });
    return bar;
}

QWidget* MainWindow::buildFolderBar()
{
    folderBar_ = new FlatArea(VK::panel(), {FlatArea::Edge::bottom});
    folderBar_->setObjectName(QStringLiteral("folderBar"));
    folderBar_->setMinimumHeight(44);
    auto* row = new QHBoxLayout(folderBar_);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(10);
    folderLabel_ = plainLabel(VKType::bodyStrong(), VK::text(), folderBar_);
    folderLabel_->setObjectName(QStringLiteral("folderLabel"));
    folderLabel_->setWordWrap(true);
    auto* status = new VKText(QString(), VKType::label(), VK::text2(), folderBar_);
    // One line beside the slider, cut with "…" where the bar runs out: the tooltip holds it all.
    status->setElideMode(Qt::ElideRight);
    // Ignored keeps a long status text from asking for its full width, which would widen the
    // window or squeeze its neighbours; the stretch gives it what the row has left.
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusLabel_ = status;
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    progress_ = new ProgressLine(folderBar_);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setFixedSize(64, 6);
    row->addWidget(folderLabel_);
    row->addWidget(statusLabel_, 1);
    row->addWidget(progress_);
    row->addSpacing(14);

    sizer_ = new QWidget(folderBar_);
    sizer_->setObjectName(QStringLiteral("sizer"));
    auto* sizes = new QHBoxLayout(sizer_);
    sizes->setContentsMargins(0, 0, 0, 0);
    sizes->setSpacing(6);
    auto symbol = [this](qreal size) {
        auto* label = new QLabel(sizer_);
        if (const auto image = VKSymbol::image(QStringLiteral("photo"), size))
            label->setPixmap(image->pixmap(VK::text3(), devicePixelRatioF()));
        return label;
    };
    sizeSlider_ = new QSlider(Qt::Horizontal, sizer_);
    sizeSlider_->setObjectName(QStringLiteral("sizeSlider"));
    // The range is set before the value: a slider's default range ends at 99, so a stored 1.25,
    // which is 125 here, would be cut to 99. A stored 0.5 becomes 50 and is raised to 60.
    sizeSlider_->setRange(60, 180);
    sizeSlider_->setFixedWidth(96);
    sizeSlider_->setToolTip(L::t(QStringLiteral("Make the files bigger or smaller"), QStringLiteral("كبّر الملفات أو صغّرها")));
    sizeSlider_->setAccessibleName(sizeSlider_->toolTip());
    // Nothing stored counts as 1.0, so 100. The value is set before valueChanged is connected, so
    // restoring it neither writes the setting back nor rescales the views.
    sizeSlider_->setValue(int(Defaults::standard().number(tileSizeKey).value_or(1.0) * 100));
    // Each step of the slider is saved and passed on at once: 120 is stored as 1.2, and every view
    // in views_ gets it, not just the shown one, so switching views keeps the size.
    connect(sizeSlider_, &QSlider::valueChanged, this, [this](int value) {
        const double scale = value / 100.0;
        Defaults::standard().set(tileSizeKey, scale);
        for (auto& [mode, view] : views_)
            view->setScale(scale);
    });
    sizes->addWidget(symbol(10));
    sizes->addWidget(sizeSlider_);
    sizes->addWidget(symbol(15));
    row->addWidget(sizer_);
    return folderBar_;
}

// The feed, folder rows, names, inside list and score are stacked in one column, each with stretch
// 1. refreshChrome shows at most one of them, the feed while the run reads or plans and otherwise
// the pane of the chosen tab, so that one fills the space. A new pane needs both its place here
// and its condition there.
QWidget* MainWindow::buildSideCard()
{
    sideCard_ = new FlatArea(VK::panel(), {FlatArea::Edge::leading});
    sideCard_->setObjectName(QStringLiteral("sideCard"));
    sideCard_->setFixedWidth(348);
    auto* stack = new QVBoxLayout(sideCard_);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(8);

    planTitle_ = plainLabel(VKType::display(QString(), 26), VK::text(), sideCard_);
    planTitle_->setObjectName(QStringLiteral("planTitle"));
    planHint_ = plainLabel(VKType::small(), VK::text2(), sideCard_);
    planHint_->setObjectName(QStringLiteral("planHint"));
    planHint_->setWordWrap(true);
    // The tabs are known by position elsewhere: 0 folders, 1 names, 2 inside, 3 score. Moving one
    // means changing the numbers in refreshChrome and in the slots that fill the names list.
    sideTabs_ = new TabSwitch({L::t(QStringLiteral("Folders"), QStringLiteral("المجلدات")), L::t(QStringLiteral("Names"), QStringLiteral("الأسماء")),
                                 L::t(QStringLiteral("Inside"), QStringLiteral("في الداخل")), L::t(QStringLiteral("Score"), QStringLiteral("التقييم"))},
        std::nullopt, 0, sideCard_);
    sideTabs_->setObjectName(QStringLiteral("sideTabs"));
    // TabSwitch has a setToolTip of its own that takes a segment, so the widget's one is named in
    // full to put the text on the whole strip.
    sideTabs_->QWidget::setToolTip(L::t(QStringLiteral("Folders: where files will go. Names: the clear names it suggests. Inside: the folders inside this one. "
                                              "Score: how organised it is now, and what to improve."),
        QStringLiteral("المجلدات: أين ستذهب الملفات. الأسماء: الأسماء الواضحة المقترحة. في الداخل: المجلدات داخل هذا المجلد. "
                       "التقييم: مدى تنظيمه الآن وما يمكن تحسينه.")));
    // Slots run in the order they were connected: refreshChrome first shows the chosen pane, then
    // the names list is filled if it is that pane. The planChanged slot leaves the list alone
    // while its tab is not chosen, so this fill is what brings it up to date.
    connect(sideTabs_, &TabSwitch::triggered, this, &MainWindow::refreshChrome);
    connect(sideTabs_, &TabSwitch::triggered, this, [this] {
        if (sideTabs_->selectedSegment() == 1)
            names_->show(run_.plan(), run_.presentFiles());
    });

    feed_ = new QListWidget(sideCard_);
    feed_->setObjectName(QStringLiteral("feed"));
    feed_->setFrameShape(QFrame::NoFrame);
    feed_->setWordWrap(true);
    feed_->setFocusPolicy(Qt::NoFocus);
    feed_->setAccessibleName(L::t(QStringLiteral("What it's doing"), QStringLiteral("ما يفعله الآن")));
    feed_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    // A view does not take ownership of its delegate, so the feed is made its parent and deletes
    // it.
    feed_->setItemDelegate(new FeedDelegate(feed_));

    bucketScroll_ = new QScrollArea(sideCard_);
    bucketScroll_->setObjectName(QStringLiteral("bucketScroll"));
    bucketScroll_->setFrameShape(QFrame::NoFrame);
    bucketScroll_->setWidgetResizable(true);
    bucketScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* document = new FlippedView;
    bucketStack_ = new QVBoxLayout(document);
    bucketStack_->setContentsMargins(0, 0, 0, 0);
    bucketStack_->setSpacing(2);
    bucketStack_->addStretch(1);
    bucketScroll_->setWidget(document);
    // After setWidget, which fills it; a style sheet would restyle every row as it comes.
    document->setAutoFillBackground(false);
    bucketScroll_->viewport()->setAutoFillBackground(false);

    // The Names, Inside and Score panes are their panels' own; they take this place when they join.
    names_ = new NamesList(sideCard_);
    names_->onChange = [self = QPointer<MainWindow>(this)](const QUuid& id, const std::optional<QString>& name) {
        if (self)
            self->run_.setNewName(id, name);
    };
    names_->onKeep = [self = QPointer<MainWindow>(this)](const QUuid& id, bool keep) {
        if (self)
            self->run_.setKeepName(id, keep);
    };
    inside_ = new InsideList(sideCard_);
    // The ticks are kept by TidyRun for each folder, not in this window: a change reads the stored
    // set, alters it, stores it and shows the list again from it. With no folder open there is
    // nothing to store them under, so the click is dropped.
    inside_->onToggle = [self = QPointer<MainWindow>(this)](const QString& subfolder, bool on) {
        if (!self || !self->run_.folder())
            return;
        QSet<QString> ticked = TidyRun::includedSubfolders(*self->run_.folder());
        if (on)
            ticked.insert(subfolder);
        else
            ticked.remove(subfolder);
        TidyRun::setIncluded(ticked, *self->run_.folder());
        self->inside_->show(self->run_.verdicts(), ticked);
    };
    inside_->onSelectRecommended = [self = QPointer<MainWindow>(this)] {
        if (!self || !self->run_.folder())
            return;
        QSet<QString> ticked = TidyRun::includedSubfolders(*self->run_.folder());
        // Recommended folders are added to the ticks already there and none are taken away: with A
        // ticked and B recommended, both end up ticked.
        for (const FolderVerdict& verdict : self->run_.verdicts())
            if (verdict.isRecommended())
                ticked.insert(verdict.url);
        TidyRun::setIncluded(ticked, *self->run_.folder());
        self->inside_->show(self->run_.verdicts(), ticked);
    };
    scorePanel_ = new ScorePanel(sideCard_);
    scorePanel_->setObjectName(QStringLiteral("scorePanel"));
    scorePanel_->onAction = [self = QPointer<MainWindow>(this)](const TidyScore::Action& action) {
        if (self)
            self->scoreAction(action);
    };
    scoreView_ = scorePanel_;

    unsureButton_ = new GlassButton(QString(), false, sideCard_);
    unsureButton_->setObjectName(QStringLiteral("unsureButton"));
    tip(unsureButton_, L::t(QStringLiteral("Look at the files it isn't sure about and choose where they go"),
                           QStringLiteral("انظر إلى الملفات غير المتأكد منها واختر أين تذهب")));
    peopleButton_ = new GlassButton(L::t(QStringLiteral("People"), QStringLiteral("الأشخاص")), false, sideCard_);
    peopleButton_->setObjectName(QStringLiteral("peopleButton"));
    connect(peopleButton_, &QAbstractButton::clicked, this, &MainWindow::showPeople);
    connect(unsureButton_, &QAbstractButton::clicked, this, &MainWindow::checkUnsure);
    tip(peopleButton_, L::t(QStringLiteral("Name the people found in your photos"), QStringLiteral("سمِّ الأشخاص الموجودين في صورك")));

    renameSwitch_ = new QCheckBox(sideCard_);
    renameSwitch_->setObjectName(QStringLiteral("renameSwitch"));
    renameSwitch_->setChecked(FileNamer::isEnabled());
    StockPalette::follow(renameSwitch_); // its label in the kit's ink, also in the dark look
    renameSwitch_->setToolTip(L::t(QStringLiteral("Files with names like IMG_2041 or Screenshot 2025-10-02 get a clear name from what's in them. "
                                                  "Undo puts the old names back."),
        QStringLiteral("الملفات ذات الأسماء مثل IMG_2041 أو Screenshot 2025-10-02 تحصل على اسم واضح مما فيها. التراجع يعيد الأسماء القديمة.")));
    renameSwitch_->setAccessibleName(L::t(QStringLiteral("Give files with unclear names a clear name as they're sorted"),
        QStringLiteral("أعطِ الملفات ذات الأسماء غير الواضحة اسمًا واضحًا عند ترتيبها")));
    // refreshChrome sets the switch with its signals blocked, so this slot does not answer the
    // window's own updates.
    connect(renameSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        run_.setRenames(on);
        refreshChrome();
    });

    sortButton_ = new GlassButton(L::t(QStringLiteral("Zuro"), QStringLiteral("رتّب")), true, sideCard_);
    sortButton_->setObjectName(QStringLiteral("sortButton"));
    tip(sortButton_, L::t(QStringLiteral("Moves every ticked file into its folder, with its clear name. Nothing is deleted, and Undo puts it all back."),
                         QStringLiteral("ينقل كل ملف محدد إلى مجلده باسمه الواضح. لا يُحذف شيء، والتراجع يعيد كل شيء.")),
        L::t(QStringLiteral("Zuro"), QStringLiteral("رتّب")));
    connect(sortButton_, &QAbstractButton::clicked, this, [this] { if (onSort) onSort(); });
    undoButton_ = new GlassButton(L::t(QStringLiteral("Undo"), QStringLiteral("تراجع")), false, sideCard_);
    undoButton_->setObjectName(QStringLiteral("undoButton"));
    tip(undoButton_, L::t(QStringLiteral("Puts every file from the last sort back where it was, with its old name (Ctrl+Z)"),
                         QStringLiteral("يعيد كل ملف من آخر ترتيب إلى مكانه باسمه القديم (Ctrl+Z)")),
        L::t(QStringLiteral("Undo"), QStringLiteral("تراجع")));
    connect(undoButton_, &QAbstractButton::clicked, this, [this] { if (onUndo) onUndo(); });
    duplicatesButton_ = new GlassButton(L::t(QStringLiteral("Duplicates"), QStringLiteral("النسخ المكررة")), false, sideCard_);
    duplicatesButton_->setObjectName(QStringLiteral("duplicatesButton"));
    tip(duplicatesButton_, L::t(QStringLiteral("Exact copies and look-alike photos. You pick which to keep; the rest go to a Duplicates folder."),
                               QStringLiteral("نسخ مطابقة وصور متشابهة. تختار ما تحتفظ به، ويذهب الباقي إلى مجلد النسخ المكررة.")),
        L::t(QStringLiteral("Duplicates"), QStringLiteral("النسخ المكررة")));
    connect(duplicatesButton_, &QAbstractButton::clicked, this, [this] { if (onDuplicates) onDuplicates(); });

    // The language model's note: hidden until a model is asked.
    aiRow_ = new QWidget(sideCard_);
    aiRow_->setObjectName(QStringLiteral("aiRow"));
    auto* aiLine = new QHBoxLayout(aiRow_);
    aiLine->setContentsMargins(0, 0, 0, 0);
    aiLine->setSpacing(6);
    aiWorking_ = new VKOrbLoader(16, VKOrbLoader::Mode::spin, aiRow_);
    aiNote_ = plainLabel(VKType::small(), VK::accentText(), aiRow_);
    aiNote_->setObjectName(QStringLiteral("aiNote"));
    aiNote_->setWordWrap(true);
    aiLine->addWidget(aiWorking_, 0, Qt::AlignVCenter);
    aiLine->addWidget(aiNote_, 1, Qt::AlignVCenter);
    aiRow_->hide();

    stack->addWidget(planTitle_);
    stack->addWidget(planHint_);
    stack->addWidget(sideTabs_);
    stack->addWidget(aiRow_);
    stack->addSpacing(6);
    stack->addWidget(feed_, 1);
    stack->addWidget(bucketScroll_, 1);
    stack->addWidget(names_, 1);
    stack->addWidget(inside_, 1);
    stack->addWidget(scoreView_, 1);
    stack->addSpacing(12);
    stack->addWidget(unsureButton_);
    stack->addWidget(peopleButton_);
    stack->addWidget(renameSwitch_);
    stack->addSpacing(12);
    nowDoing_ = new NowDoingLine(sideCard_);
    nowDoing_->setObjectName(QStringLiteral("nowDoing"));
    stack->addWidget(nowDoing_);
    stack->addWidget(sortButton_);
    // The column's buttons span it, the last two sharing a row in equal halves.
    for (GlassButton* button : {unsureButton_, peopleButton_, sortButton_, undoButton_, duplicatesButton_})
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(undoButton_, 1);
    buttons->addWidget(duplicatesButton_, 1);
    stack->addLayout(buttons);
    return sideCard_;
}

// ---- The run -------------------------------------------------------------------

void MainWindow::observeRun()
{
    // presented has two slots. This one clears what belonged to the last folder and rebuilds the
    // rows; the one further down fills the inside list, and runs second because slots run in
    // connection order.
    connect(&run_, &TidyRun::presented, this, &MainWindow::presented);
    connect(&run_, &TidyRun::phaseChanged, this, [this](TidyRun::Phase phase) {
        refreshChrome();
        speakPhase();
        // Busy here also covers sorting and undoing, while in refreshChrome it means reading and
        // planning only, when the feed replaces the tabs.
        const bool busy = phase == TidyRun::Phase::reading || phase == TidyRun::Phase::planning || phase == TidyRun::Phase::sorting
            || phase == TidyRun::Phase::undoing;
        for (auto& [mode, view] : views_)
            view->setEnergy(busy ? 0.9 : 0.25);
    });
    connect(&run_, &TidyRun::said, this, &MainWindow::say);
    // This can come for each file of a big folder, so the chrome is refreshed through the delayed
    // path. A line without text only pulses its file in the shown view.
    connect(&run_, &TidyRun::itemRead, this, [this](const QUuid& id, const TidyRun::Line& line) {
        centreView(shownMode()).pulse(id);
        if (!line.text.isEmpty())
            say(line);
        refreshChromeSoon();
    });
    connect(&run_, &TidyRun::itemsChanged, this, [this] {
        refreshCentre(false);
        refreshChromeSoon();
    });
    connect(&run_, &TidyRun::planChanged, this, [this] {
        planShown();
        // A plan for exactly 2000 files is still drawn here in one go; from 2001 on it is left to
        // showBigPlanInTurns.
        if (run_.items().size() > bigPlanFiles) {
            showBigPlanInTurns();
        } else {
            rebuildBuckets();
            refreshCentre(true);
        }
        // A row per renamed file: a big folder's names would hold the window for
        // seconds, so the list is made when its tab is chosen.
        if (sideTabs_->selectedSegment() == 1)
            names_->show(run_.plan(), run_.presentFiles());
    });
    connect(&run_, &TidyRun::presented, this, [this] {
        if (const auto& folder = run_.folder())
            inside_->show(run_.verdicts(), TidyRun::includedSubfolders(*folder));
    });
    connect(&run_, &TidyRun::planEdited, this, [this] {
        refreshCentre(false);
        refreshChromeSoon();
    });
    connect(&run_, &TidyRun::planReady, this, &MainWindow::askQuestions);
    // An empty text hides the whole row, loader included, whatever working says; with a text, the
    // loader shows only while working is true.
    connect(&run_, &TidyRun::modelNote, this, [this](const QString& text, bool working) {
        aiNote_->setText(text);
        aiWorking_->setVisible(working);
        aiRow_->setVisible(!text.isEmpty());
    });
    observeMoves();
    connect(&run_, &TidyRun::progressChanged, this, [this](double value) { progress_->setValue(value); });
    connect(&run_, &TidyRun::refused, this, [this](const QString& text) { VKToast::show(text, VKTone::warn, this); });
    connect(&run_, &TidyRun::notice, this,
        [this](const QString& text, const QString& symbol) { VKToast::show(text, symbol, VK::ok(), this); });
}

void MainWindow::presented()
{
    // Lines still queued from the last folder are dropped along with the shown ones, or the next
    // flush would add them to this folder's feed. A flush already on its way then finds an empty
    // queue, or only lines said since.
    aiRow_->hide();
    pendingLines_.clear();
    feed_->clear();
    // The last folder's score, finds and time saved are not this folder's.
    centreView(ViewMode::graph).resetMoments();
    // The run's phase follows at once and refreshes the chrome.
    rebuildRows();
    // A big listing is drawn on a turn after the window's first paint of it.
    applyViewMode(run_.items().size() > bigPlanFiles);
    if (const auto& folder = run_.folder()) {
        // The title takes the account's label only at the account's top: a remote folder whose
        // parent path is not empty and belongs to no account. A folder further down, whose parent
        // still resolves to an account, and a local folder go by their own name.
        const QString name = run_.remoteAccount() && !QFileInfo(*folder).path().isEmpty() && run_.accountAt(QFileInfo(*folder).path()) == std::nullopt
            ? run_.remoteAccount()->label
            : QFileInfo(*folder).fileName();
        setWindowTitle(AppConfig::appName() + QStringLiteral(" – ") + name);
    }
}

void MainWindow::say(const TidyRun::Line& line)
{
    // Lines come a file at a time while a big folder is read: they join the
    // feed together once the run hands the main thread back, and a burst is
    // cut back to what the queue keeps (the plain lines go first).
    // Each joining lays the feed's rows out anew, so they join at most every
    // feedGapMs: a big folder's readings otherwise relaid them on every turn.
    if (!pendingLines_.say(line))
        return;
    // The wait runs from the last flush: one at 5000 and a line at 5040 leave 60 ms, while a line
    // at 5100 or later leaves none. Even then the flush is queued, not called, so that lines said
    // in the same turn join it.
    const qint64 wait = lastFeedFlushMs_ + feedGapMs - Clock::shared().elapsedMs();
    if (wait <= 0)
        QMetaObject::invokeMethod(this, &MainWindow::flushFeed, Qt::QueuedConnection);
    else
        Clock::shared().after(wait, this, [this] { flushFeed(); });
}

void MainWindow::flushFeed()
{
    lastFeedFlushMs_ = Clock::shared().elapsedMs();
    std::vector<TidyRun::Line> lines;
    while (auto line = pendingLines_.next())
        lines.push_back(std::move(*line));
    if (lines.empty())
        return;
    // Of 250 lines the first 50 are skipped, as the feed would drop them again at once. The
    // comparison comes first because the sizes are unsigned: 30 less 200 would wrap to a huge
    // number. A notable line among the skipped ones is not spoken either.
    const size_t from = lines.size() > size_t(feedLimit) ? lines.size() - size_t(feedLimit) : 0;
    const qreal ratio = devicePixelRatioF();
    std::optional<QString> spoken;
    feed_->setUpdatesEnabled(false);
    for (size_t i = from; i < lines.size(); ++i) {
        const TidyRun::Line& line = lines[i];
        auto* item = new QListWidgetItem(line.text);
        const QColor tint(line.tone == TidyRun::Tone::warn ? VK::warn() : VK::text2());
        // Colour and pixel ratio are part of the key, so a change of appearance or a move to
        // another screen draws a new icon instead of reusing one that no longer fits. A symbol
        // with no image is not kept, and its line goes without an icon.
        const QString key = line.symbol + QLatin1Char(' ') + tint.name() + QLatin1Char(' ') + QString::number(ratio);
        auto icon = feedIcons_.find(key);
        if (icon == feedIcons_.end())
            if (const auto symbol = VKSymbol::image(line.symbol, 13))
                icon = feedIcons_.insert(key, QIcon(symbol->pixmap(tint, ratio)));
        if (icon != feedIcons_.end())
            item->setIcon(*icon);
        item->setForeground(QColor(line.notable ? VK::text2() : VK::text3()));
        feed_->addItem(item);
        if (line.notable)
            spoken = line.text;
    }
    // takeItem hands the ownership back, so the row must be deleted here. With 200 rows shown and
    // 30 added, the 30 oldest go.
    while (feed_->count() > feedLimit)
        delete feed_->takeItem(0);
    feed_->setUpdatesEnabled(true);
    feed_->scrollToBottom();
    // At most one line of a batch is spoken, the last notable one. It is spoken only in phases
    // that captionTakesLines allows, and the remembered phase caption is reset first.
    if (spoken && captionTakesLines(run_.phase())) {
        phaseCaption_.reset();
        centreView(shownMode()).speak(*spoken);
        VKToast::keepInRoom(this); // a toast stands above the caption, never on it
    }
}

// ---- Opening -------------------------------------------------------------------

void MainWindow::open(const QString& folder) { run_.open(folder); }

void MainWindow::openDesktop() { open(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)); }

void MainWindow::openDownloads() { open(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)); }

void MainWindow::openDemo()
{
    // makeDemoFolder is a hook that may be unset; then, or when it returns an empty path, nothing
    // is opened.
    const QString folder = makeDemoFolder ? makeDemoFolder() : QString();
    if (!folder.isEmpty())
        open(folder);
}

void MainWindow::chooseFolder()
{
    // The dialog is window-modal and shown with open(), which returns at once, so the choice
    // arrives later through fileSelected. Cancelling does not emit that signal and the current
    // folder stays. The dialog deletes itself when closed, so no pointer to it may be kept.
    auto* dialog = new QFileDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // The process's working folder means nothing to the person: start at home.
    dialog->setDirectory(QDir::homePath());
    dialog->setWindowTitle(L::t(QStringLiteral("Choose a folder to tidy. Only the files directly inside it are sorted."),
        QStringLiteral("اختر مجلدًا لترتيبه. تُرتب الملفات الموجودة فيه مباشرة فقط.")));
    dialog->setLabelText(QFileDialog::Accept, L::t(QStringLiteral("Tidy this folder"), QStringLiteral("رتّب هذا المجلد")));
    dialog->setWindowModality(Qt::WindowModal);
    const QPointer<MainWindow> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& folder) {
        if (self)
            self->open(folder);
    });
    dialog->open();
}

void MainWindow::goHome()
{
    // When the run refuses, nothing here has been touched and the folder stays on screen. The
    // widgets are reset only after it has agreed, so that rebuildBuckets and applyViewMode work
    // from the run's new state and not from the folder just left.
    if (!run_.goHome()) {
        VKToast::show(L::t(QStringLiteral("Files are moving right now. Try again when they've landed."),
                          QStringLiteral("الملفات تُنقل الآن. حاول مرة أخرى عندما تستقر.")),
            VKTone::warn, this);
        return;
    }
    feed_->clear();
    rebuildBuckets();
    setWindowTitle(AppConfig::appName());
    applyViewMode();
    home_->cameHome();
}

void MainWindow::showWindow()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

// Both the drag's entry and the drop ask this, so the two go by the same rule. The result is the
// absolute path of an existing folder; a web address, a file or a missing path gives nothing.
std::optional<QString> MainWindow::droppedFolder(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return std::nullopt;
    // Only the first item counts: a file dragged before a folder opens nothing.
    const QUrl first = data->urls().front();
    if (!first.isLocalFile())
        return std::nullopt;
    const QFileInfo info(first.toLocalFile());
    if (!info.exists() || !info.isDir())
        return std::nullopt;
    return info.absoluteFilePath();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (droppedFolder(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    // The folder is looked up again, not remembered from the drag's entry, as it may have gone in
    // between.
    const auto folder = droppedFolder(event->mimeData());
    if (!folder) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    open(*folder);
}

// ---- Frame -----------------------------------------------------------------------

void MainWindow::restoreFrame()
{
    // The default size, centred in the part of the screen that panels leave free, is set first. A
    // saved frame then replaces it; restoreGeometry refuses data it cannot read, and the default
    // stays.
    resize(defaultSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), defaultSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    if (const auto saved = Defaults::standard().string(frameKey()))
        restoreGeometry(QByteArray::fromBase64(saved->toLatin1()));
}

void MainWindow::saveFrame()
{
    // The geometry is binary, so it is stored as Base64 text. restoreFrame undoes these steps
    // under the same key, and the two must change together.
    Defaults::standard().setString(frameKey(), QString::fromLatin1(saveGeometry().toBase64()));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    saveFrame();
    QMainWindow::closeEvent(event);
}

// ---- Chrome ------------------------------------------------------------------------

void MainWindow::refreshChromeSoon()
{
    // Later calls join the waiting refresh and do not push it back, so a steady stream still gets
    // one about every 100 ms: calls at 0, 30 and 90 share the refresh at 100, and one at 110 is
    // served at 210.
    if (chromePending_)
        return;
    chromePending_ = true;
    Clock::shared().after(chromeDelayMs, this, [this] {
        // Cleared before the refresh, so that a request made during it starts a new wait instead
        // of being lost.
        chromePending_ = false;
        refreshChrome();
    });
}

// The widgets are set afresh from the run's current state, so no caller has to say what changed
// and repeated calls give the same result. The order counts in places: the empty state is set
// before the card that gives way to it, and chromeRefreshed goes out last, when listeners find the
// new state in place. It runs often, so costly counting belongs in the run or under a phase
// condition.
void MainWindow::refreshChrome()
{
    ++chromeRefreshes_;
    const TidyRun::Phase phase = run_.phase();
    const bool hasFolder = run_.folder().has_value();
    const bool busy = phase == TidyRun::Phase::reading || phase == TidyRun::Phase::planning;
    const VizeVuzi& plan = run_.plan();
    const int tab = sideTabs_->selectedSegment();

    // 1. Home or folder.
    emptyState_->setVisible(!hasFolder);
    body_->setVisible(hasFolder);
    homePill_->setVisible(hasFolder);
    viewSwitch_->setVisible(hasFolder);
    sizer_->setVisible(hasFolder && shownMode() != ViewMode::folder);

    // 4, 6, 7. The folder bar.
    folderLabel_->setText(hasFolder ? (run_.remoteAccount() ? run_.remoteAccount()->label : QFileInfo(*run_.folder()).fileName()) : QString());
    statusLabel_->setText(hasFolder ? statusText() : QString());
    statusLabel_->setToolTip(statusLabel_->text());
    progress_->setVisible(phase == TidyRun::Phase::reading);
    // With no items the bar counts as full, which also avoids dividing by zero; 50 of 200 files
    // read give 0.25.
    const qint64 total = qint64(run_.items().size());
    progress_->setValue(total == 0 ? 1.0 : double(run_.readCount()) / double(total));

    // 8 to 13. The side column.
    feed_->setVisible(busy);
    // Verdicts alone are enough for the tabs: a plan without buckets can still have something to
    // show in the Inside pane.
    sideTabs_->setVisible(!busy && (!plan.buckets.empty() || !run_.verdicts().empty()));
    const qsizetype names = plan.newNames.size();
    sideTabs_->setLabel(names > 0 ? L::t(QStringLiteral("Names (") + n(names) + QStringLiteral(")"), QStringLiteral("الأسماء (") + n(names) + QStringLiteral(")"))
                                  : L::t(QStringLiteral("Names"), QStringLiteral("الأسماء")),
        1);
    const qint64 verdicts = qint64(run_.verdicts().size());
    sideTabs_->setLabel(verdicts > 0 ? L::t(QStringLiteral("Inside (") + n(verdicts) + QStringLiteral(")"),
                                           QStringLiteral("في الداخل (") + n(verdicts) + QStringLiteral(")"))
                                     : L::t(QStringLiteral("Inside"), QStringLiteral("في الداخل")),
        2);
    // The score rides on its tab only while the tab is chosen, so the other labels keep their room.
    sideTabs_->setLabel(tab == 3 ? L::t(QStringLiteral("Score ") + n(run_.lastScore()), QStringLiteral("التقييم ") + n(run_.lastScore()))
                                 : L::t(QStringLiteral("Score"), QStringLiteral("التقييم")),
        3);
    bucketScroll_->setVisible(!busy && tab == 0);
    names_->setVisible(!busy && tab == 1);
    inside_->setVisible(!busy && tab == 2);
    scoreView_->setVisible(!busy && tab == 3);
    planHint_->setVisible(!busy && tab != 2 && tab != 3 && !(tab == 0 && plan.buckets.empty()));
    planHint_->setText(tab == 1 ? L::t(QStringLiteral("Clear names for files whose names say nothing. Click a name to change it, or untick it to keep the old one."),
                                      QStringLiteral("أسماء واضحة للملفات التي لا تقول أسماؤها شيئًا. انقر اسمًا لتغييره، أو ألغِ تحديده لتبقي القديم."))
                                : L::t(QStringLiteral("Untick anything to leave it where it is. Click a folder's name to rename it. "
                                                      "Right-click any file to check it and choose where it goes."),
                                      QStringLiteral("ألغِ تحديد أي شيء لتتركه في مكانه. انقر اسم مجلد لتغييره. "
                                                     "انقر بالزر الأيمن على أي ملف لمراجعته واختيار مكانه.")));
    planTitle_->setText(busy ? L::t(QStringLiteral("Thinking"), QStringLiteral("أفكّر")) : L::t(QStringLiteral("Your folders"), QStringLiteral("مجلداتك")));
    planTitle_->setVisible(hasFolder);

    refreshPanels();

    // 15. Zuro. What it would move is counted once: it walks every planned file.
    const bool idle = phase == TidyRun::Phase::empty || phase == TidyRun::Phase::ready;
    const bool sorted = phase == TidyRun::Phase::sorted;
    const VizeVuzi::Counts counts = idle || sorted ? run_.movingCount() : VizeVuzi::Counts {};
    sortButton_->setLabel(sortLabel(counts));
    // Folder moves count only before a sort and only for a local folder. So no files and 3 folder
    // moves enable the button in the ready phase, but not after a sort, where files alone decide.
    const qint64 moves = idle && !run_.remoteAccount() ? qint64(plan.folderMoves.size()) : 0;
    const bool sortable = (idle || sorted) && (counts.files > 0 || moves > 0);
    sortButton_->setEnabled(sortable && onSort != nullptr);
    sortButton_->setProperty("alpha", sortable ? 1.0 : 0.55);

    // 16. Undo.
    const bool moving = run_.isMoving();
    // Undo is offered from the journal, not from the phase, so it stays available for as long as
    // the journal has something undoable and no files are moving.
    const bool undoable = !moving && run_.journal().hasUndoable();
    undoButton_->setEnabled(undoable && onUndo != nullptr);
    undoButton_->setProperty("alpha", undoable ? 1.0 : 0.45);

    // 17. Duplicates among the read files still here.
    // Counted by the run as files are read and moved: walking every file here would hold the window.
    const qint64 extras = run_.duplicateExtras();
    duplicatesButton_->setLabel(extras == 0 ? L::t(QStringLiteral("No duplicates"), QStringLiteral("لا نسخ مكررة"))
                                               : L::t(QStringLiteral("Duplicates (") + n(extras) + QStringLiteral(")"),
                                                     QStringLiteral("النسخ المكررة (") + n(extras) + QStringLiteral(")")));
    const bool duplicable = extras > 0 && (phase == TidyRun::Phase::ready || phase == TidyRun::Phase::sorted);
    duplicatesButton_->setEnabled(duplicable && onDuplicates != nullptr);
    duplicatesButton_->setProperty("alpha", duplicable ? 1.0 : 0.45);

    // 19. The clear-names switch.
    qint64 unclear = 0;
    // A suggested name counts only while its file is still here: 5 names with 2 files moved away
    // give 3.
    for (auto it = plan.newNames.cbegin(); it != plan.newNames.cend(); ++it)
        unclear += !run_.movedAway().contains(it.key());
    const qint64 renamed = plan.newNames.isEmpty() ? 0 : run_.renameCount();
    renameSwitch_->setVisible(unclear > 0 && phase != TidyRun::Phase::sorted);
    // With renaming on, the label gives the run's count of renames; with it off, the number of
    // files that have a clear name waiting.
    const qint64 shown = plan.renames ? renamed : unclear;
    renameSwitch_->setText(L::t(QStringLiteral("  Give ") + n(shown) + QStringLiteral(" unclear file names a clear name"),
        QStringLiteral("  أعطِ الملفات ذات الأسماء غير الواضحة أسماءً واضحة: ") + L::files(shown)));
    {
        // Without the blocker, setChecked could emit toggled, whose slot changes the run's setting
        // and calls refreshChrome again from inside itself. The braces end the blocking right
        // after this one call.
        const QSignalBlocker quiet(renameSwitch_);
        renameSwitch_->setChecked(plan.renames);
    }

    // 20, 21. Unsure files and people.
    const int unsure = run_.unsureCount();
    unsureButton_->setVisible(phase == TidyRun::Phase::ready && unsure > 0);
    unsureButton_->setLabel(unsure == 1 ? L::t(QStringLiteral("Check the 1 file I'm unsure of"), QStringLiteral("راجع الملف الذي لست متأكدًا منه"))
                                        : L::t(QStringLiteral("Check the ") + n(unsure) + QStringLiteral(" files I'm unsure of"),
                                              QStringLiteral("راجع ما لست متأكدًا منه: ") + L::files(unsure)));
    peopleButton_->setVisible(!peopleTitle_.isEmpty() && (phase == TidyRun::Phase::ready || phase == TidyRun::Phase::sorted));
    peopleButton_->setLabel(peopleTitle_.isEmpty() ? L::t(QStringLiteral("People"), QStringLiteral("الأشخاص")) : peopleTitle_);

    // Nothing left to sort: the empty state takes the place of a list. The map
    // and the live folder stay, as they show where everything went.
    const ViewMode mode = shownMode();
    const bool listed = mode == ViewMode::list || mode == ViewMode::cloud || mode == ViewMode::grid;
    // An empty folder is not a sorted one: there must be items, and none of them may still be
    // present. While files are moving the view stays, even if the count is already zero.
    const bool allSorted = listed && hasFolder && run_.presentCount() == 0 && !run_.items().empty() && !run_.isMoving();
    // The done card goes first: while it is up, the empty state waits. isHidden asks about the
    // card's own state, whereas isVisible would also be false when only a parent is hidden.
    allSorted_->setVisible(allSorted && doneCard_->isHidden());
    // Read back from allSorted_, so this must follow the line above. isVisible is also false while
    // the window itself is not shown, and the card then stays.
    gridCard_->setVisible(!allSorted_->isVisible());
    if (phase != TidyRun::Phase::sorted && phase != TidyRun::Phase::sorting)
        doneCard_->hide();

    activityPill_->setEnabled(onShowActivity != nullptr);
    storagePill_->setEnabled(onShowStorage != nullptr);
    tourPill_->setEnabled(onStartTour != nullptr && !moving);
    settingsPill_->setEnabled(onOpenSettings != nullptr);
    keepPhaseCaption();
    Q_EMIT chromeRefreshed();
}

// The hooks are plain functions and assigning one tells nobody, so whoever sets or clears one
// calls this afterwards. refreshChrome updates the pills and buttons; hooksUpdated reaches the
// menu items, which each check their own hook.
void MainWindow::hooksChanged()
{
    refreshChrome();
    Q_EMIT hooksUpdated();
}
