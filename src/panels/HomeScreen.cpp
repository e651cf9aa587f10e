/*
 * Builds the home screen, a radar beside a column of folder rows and action cards, and runs the
 * surveys that fill them. The radar lives as long as the screen, while the column is thrown away
 * and built again by rebuildHome() whenever the folders or hooks change; build_ tells timers of an
 * earlier column to do nothing. scanFolders() starts one pass over the chosen folders, workers
 * take the surveys, and reveal() shows them in order on the main thread through showSurvey().
 * surveys_ keeps the results, so ticking a folder can redraw the radar without reading the others
 * again.
 */
#include "panels/HomeScreen.h"

#include "cloud/RemoteAccounts.h"
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "core/EventHub.h"
#include "core/L.h"
#include "design/AppAppearance.h"
#include "design/Card.h"
#include "design/FlippedView.h"
#include "design/Glass.h"
#include "design/VKLabel.h"
#include "design/VKLayer.h"
#include "design/VKOverlayScroller.h"
#include "moves/Savings.h"
#include "panels/AddFolderCard.h"
#include "panels/FolderRow.h"
#include "panels/RadarBlip.h"
#include "panels/RadarView.h"
#include "panels/Toast.h"
#include "panels/TourOverlay.h"
#include "planning/FolderVerdict.h"
#include "planning/Scanner.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QThreadPool>
#include <QTreeView>
#include <algorithm>
#include <cmath>

namespace {

// How far Arabic letters of this font reach past the face's own line.
int arabicOverhang(const QFont& font)
{
    // Rounded up so that part of a pixel still counts: a line of 21.5 against the face's own 18.2
    // gives 4.
    return int(std::ceil(lineHeightWithArabic(font) - QFontMetricsF(font).lineSpacing()));
}

// The card round the radar: the radar stays square and centred in it.
class RadarCard : public Card {
public:
    RadarCard(RadarView* radar, QWidget* parent)
        : Card(VKRadius::card, parent)
        , radar_(radar)
    {
        setTone(Tone::sunken);
        // The card becomes the radar's parent and so its owner.
        radar->setParent(this);
        setMinimumWidth(360);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        Card::resizeEvent(event);
        // The side is 86 % of the height or 90 % of the width, whichever is less. In a card of 600
        // by 500 that is 430 against 540, so a square of 430 is placed at 85, 35.
        const int side = int(std::min(height() * 0.86, width() * 0.9));
        radar_->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
    }

private:
    RadarView* radar_;
};

// The folder list grows with its rows and scrolls only when the column runs out of room.
class FitScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // As tall as the list is at the width it is shown at: its wrapping lines
    // are as many there as they will be, so the column gives it no more room
    // than its rows take (nor less).
    QSize sizeHint() const override
    {
        if (!widget())
            return {};
        const QSize inner = widget()->sizeHint();
        // Before the first layout the list may have no width yet, so its preferred width stands
        // in.
        const int width = widget()->width() > 0 ? widget()->width() : inner.width();
        const int height = widget()->hasHeightForWidth() ? widget()->heightForWidth(width) : inner.height();
        // A height for width of -1 means none is known and is raised to 0; the frame is added for
        // the top and bottom edge.
        return {inner.width(), std::max(height, 0) + 2 * frameWidth()};
    }
    // How far the list may be squeezed before the column has to ask for more room.
    QSize minimumSizeHint() const override { return {120, 120}; }

protected:
    // Once the list knows its width its height is asked again.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // QScrollArea already filters the events of the widget it holds, so the list's resizes
        // pass through here. Only a new width is acted on: it decides how lines wrap, whereas
        // answering changes of height too would ask for layout after layout for nothing.
        const bool handled = QScrollArea::eventFilter(watched, event);
        if (watched == widget() && event->type() == QEvent::Resize
            && static_cast<QResizeEvent*>(event)->oldSize().width() != widget()->width())
            updateGeometry();
        return handled;
    }
};

// A borderless line of text that acts as a link.
class LinkButton : public QAbstractButton {
public:
    LinkButton(const QString& text, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(VKType::body());
        return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 6};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        VK::Drawing drawing(this);
        QPainter p(this);
        p.setFont(VKType::body());
        p.setPen(QColor(underMouse() ? VK::text2() : VK::text3()));
        p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeading, text());
    }
    // The colour is chosen from underMouse() while painting, so entering and leaving need only ask
    // for a repaint.
    void enterEvent(QEnterEvent* event) override
    {
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        update();
        QAbstractButton::leaveEvent(event);
    }
};

// The linked account whose mirror root `folder` is, if any.
std::optional<RemoteAccount> accountAt(const QString& folder)
{
    std::optional<RemoteAccount> account = RemoteAccounts::account(folder);
    // An account found for a folder inside its mirror doesn't count. Otherwise removing the row of
    // such a subfolder would remove the whole account.
    if (account && account->root() != folder)
        account.reset();
    return account;
}

} // namespace

// Read once by each screen as it is built, so it has to be set before that. A true answer turns
// off the survey and the tour that otherwise start by themselves.
std::function<bool()> HomeScreen::scriptedRun = [] { return false; };

HomeScreen::StorageCardWords HomeScreen::storageCardWords(const QStringList& otherMacs)
{
    if (otherMacs.isEmpty())
        return {L::t(QStringLiteral("See your storage"), QStringLiteral("اطّلع على مساحة التخزين")),
            L::t(QStringLiteral("What takes room on this Mac and on your drives"), QStringLiteral("ما يشغل المساحة على هذا الماك وعلى أقراصك")),
            QStringLiteral("internaldrive")};
    // A single other Mac is called by its name; two or more are given as a number.
    const QString others = otherMacs.size() == 1 ? L::name(otherMacs.first()) : L::macs(otherMacs.size());
    return {L::t(QStringLiteral("See your storage and Macs"), QStringLiteral("اطّلع على مساحة التخزين وأجهزة الماك")),
        L::t(QStringLiteral("This Mac, ") + others + QStringLiteral(" and your drives"),
            QStringLiteral("هذا الماك، ") + others + QStringLiteral(" وأقراصك")),
        QStringLiteral("laptopcomputer")};
}

// The hooks aren't set yet, so the first column is built with the cards that need one switched
// off, and setHooks() builds it again. The survey pool is held by reference and has to outlive the
// screen.
HomeScreen::HomeScreen(QThreadPool& surveys, Journal journal, QThreadPool* thumbnails, QWidget* parent)
    : QWidget(parent)
    , surveyPool_(surveys)
    , journal_(std::move(journal))
{
    setObjectName(QStringLiteral("homeScreen"));
    // Read before buildEmptyState(), which decides by it whether to start its timers.
    scripted = scriptedRun && scriptedRun();
    radar_ = new RadarView(thumbnails);
    radar_->setObjectName(QStringLiteral("radar"));
    auto* card = new RadarCard(radar_, this);
    card->setObjectName(QStringLiteral("radarCard"));
    tourRadar_ = card;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 12, 16);
    row->setSpacing(32);
    row->addWidget(card, 1);
    buildEmptyState();
}

HomeScreen::~HomeScreen() = default;

// The radar card's place in the window's coordinates, less 20 pixels at the bottom. The window has
// to be an ancestor of this screen, or mapTo has no path to follow.
QRect HomeScreen::noticeRoom(const QWidget* window) const
{
    constexpr int gap = 20;
    const QRect card(tourRadar_->mapTo(window, QPoint(0, 0)), tourRadar_->size());
    return card.adjusted(0, 0, 0, -gap);
}

// The cards look at the hooks while they are being built, so new hooks mean a new column.
void HomeScreen::setHooks(Hooks given)
{
    hooks = std::move(given);
    rebuildHome();
}

// From here on these folders replace the library's, and they count as chosen too. The column then
// starts no survey or tour by itself.
void HomeScreen::showMadeUpFolders(std::vector<MainFolder> folders)
{
    madeUp_ = std::move(folders);
    rebuildHome();
}

std::vector<MainFolder> HomeScreen::allFolders() const { return madeUp_ ? *madeUp_ : MainFolder::all(); }

std::vector<MainFolder> HomeScreen::chosenFolders() const { return madeUp_ ? *madeUp_ : MainFolder::chosen(); }

bool HomeScreen::isChoosingFolders() const
{
    // Made-up folders skip the choosing step even when setup was never done; the preview switch
    // brings it up in either case.
    return (!FolderLibrary::setupDone() && !madeUp_) || MainFolder::previewSetup();
}

QString HomeScreen::title() const { return title_ ? title_->text() : QString(); }

// Takes the word for "about" out in both languages, so "about 5 minutes" reads "5 minutes" in the
// tile.
QString HomeScreen::timeSaved(double seconds)
{
    QString text = Savings::time(seconds);
    text.remove(QStringLiteral("about "));
    text.remove(QStringLiteral("نحو "));
    return text;
}

// Builds the whole right-hand column and puts it into the layout. It doesn't clear away an older
// one: outside the constructor it has to be reached through rebuildHome(), which does.
void HomeScreen::buildEmptyState()
{
    ++build_;
    const bool choosing = isChoosingFolders();
    const QString app = AppConfig::appName();

    radar_->setFolders(chosenFolders());
    const QPointer<HomeScreen> self(this);
    // The radar keeps this callback across rebuilds, hence the guarded pointer. hooks is read at
    // the click, so the current hook is used.
    radar_->onPick = [self](const MainFolder& folder) {
        if (self && self->hooks.open)
            self->hooks.open(folder.url);
    };

    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("homeColumn"));
    content_->setFixedWidth(440);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    // Spaced so that the whole list fits the window's default size.
    column->setSpacing(5);
    // This stretch and the one after the demo link share the spare height and keep the column
    // centred.
    column->addStretch(1);

    title_ = Brand::displayLabel(choosing ? L::t(QStringLiteral("Choose your folders"), QStringLiteral("اختر مجلداتك"))
                                          : L::t(QStringLiteral("Your files, kept tidy"), QStringLiteral("ملفاتك، مرتّبة دائمًا")),
        44);
    title_->setObjectName(QStringLiteral("homeTitle"));
    column->addWidget(title_);

    const QString explanation = choosing
        ? L::t(QStringLiteral("Tick the folders %1 should look after. It remembers them, scans them each time you open it, and you can add or remove folders whenever you like. Code projects and app folders inside them are always left alone."),
              QStringLiteral("ضع علامة على المجلدات التي يعتني بها %1. يتذكّرها ويفحصها في كل مرة تفتحه، ويمكنك إضافة مجلدات أو إزالتها متى شئت. تُترك مشاريع البرمجة ومجلدات التطبيقات داخلها دائمًا كما هي.")).arg(app)
        : L::t(QStringLiteral("%1 looks after the folders and drives you ticked. It reads every file on this Mac, suggests tidy folders and clear names, then moves everything in one go. Nothing is uploaded or deleted, and Undo puts it all back."),
              QStringLiteral("يعتني %1 بالمجلدات والأقراص التي اخترتها. يقرأ كل ملف على هذا الماك، ويقترح مجلدات مرتّبة وأسماء واضحة، ثم ينقل كل شيء دفعة واحدة. لا يُرفع شيء ولا يُحذف، والتراجع يعيد كل شيء.")).arg(app);
    auto* words = VKLabel(explanation, VKType::body(), VK::text2(), 0, 440);
    words->setObjectName(QStringLiteral("homeExplanation"));
    column->addWidget(words);
    // The explanation stands apart from the figures and rows under it; Arabic
    // letters reach further below the line than the face's own, so an Arabic
    // explanation gets that much more room to look as far apart.
    column->addSpacing(8 - 5 + (L::isArabic() ? arabicOverhang(words->font()) : 0));

    // Cleared first because the strip may be left out, while choosing or when nothing has been
    // saved yet, and the tour must not point at the old one.
    tourSavings_ = nullptr;
    if (!choosing) {
        if (QWidget* strip = savingsStrip()) {
            strip->setParent(content_);
            column->addWidget(strip);
            tourSavings_ = strip;
        }
    }

    scanButton_ = new GlassButton(choosing ? L::t(QStringLiteral("Start with these folders"), QStringLiteral("ابدأ بهذه المجلدات"))
                                           : L::t(QStringLiteral("Scan my folders"), QStringLiteral("افحص مجلداتي")),
        true, content_);
    scanButton_->setObjectName(QStringLiteral("scanButton"));
    scanButton_->setAccessibleName(scanButton_->label());
    // The button is there while choosing and until this visit's first scan has started.
    scanButton_->setVisible(choosing || !hasScanned_);
    connect(scanButton_, &QAbstractButton::clicked, this, &HomeScreen::scanFolders);
    column->addWidget(scanButton_);
    // The column already puts 5 between its items, so 10 - 5 adds what is missing for a gap of 10.
    column->addSpacing(10 - 5);

    // Has no parent until the scroll area takes it over in setWidget below; rows and cards hang
    // from it.
    auto* document = new FlippedView;
    auto* stack = new QVBoxLayout(document);
    stack->setContentsMargins(0, 2, 0, 2);
    stack->setSpacing(4);
    rows_.clear();
    const std::vector<MainFolder> all = allFolders();
    for (size_t i = 0; i < all.size(); ++i)
        stack->addWidget(makeRow(all[i], int(i)));

    cards_.clear();
    // Makes one card, puts it under the rows and returns it, so the tour can keep hold of one. An
    // empty action gives a dimmed card that can't be clicked. The action receives the card itself,
    // which the drive menu needs to open beneath it.
    auto addCard = [&](const QString& title, const QString& detail, const QString& symbol, const QString& name,
                       const std::function<void(QWidget*)>& action) {
        auto* card = new AddFolderCard(title, detail, symbol, document);
        card->setObjectName(name);
        if (action) {
            connect(card, &QAbstractButton::clicked, this, [card, action] { action(card); });
        } else {
            card->setEnabled(false);
            VKLayer* layer = VKLayer::of(card);
            layer->alpha = 0.45;
            layer->changed();
        }
        stack->addWidget(card);
        cards_ << card;
        return card;
    };
    addCard(AddFolderCard::defaultTitle(), AddFolderCard::defaultDetail(), QStringLiteral("plus"), QStringLiteral("addCard"),
        [this](QWidget*) { addFolder(); });
    addCard(L::t(QStringLiteral("Connect a drive"), QStringLiteral("اربط قرصًا")),
        L::t(QStringLiteral("Google Drive, OneDrive or Dropbox, without downloading a thing"),
            QStringLiteral("من Google Drive أو OneDrive أو Dropbox، دون تنزيل أي شيء")),
        QStringLiteral("link"), QStringLiteral("driveCard"), [this](QWidget* card) { connectAccount(card); });
    const StorageCardWords storage = storageCardWords(hooks.otherMacs ? hooks.otherMacs() : QStringList());
    // Whether the hook is there is settled at this moment, not at the click; the Trash card below
    // works the same way.
    addCard(storage.title, storage.detail, storage.symbol, QStringLiteral("storageCard"),
        hooks.showStorage ? std::function<void(QWidget*)>([this](QWidget*) { hooks.showStorage(); }) : std::function<void(QWidget*)>());
    tourTrash_ = addCard(L::t(QStringLiteral("Review the Trash"), QStringLiteral("راجع سلة المهملات")),
        L::t(QStringLiteral("See what's in it, and choose what to empty"), QStringLiteral("اطّلع على ما فيها، واختر ما تفرغه")),
        QStringLiteral("trash"), QStringLiteral("trashCard"),
        hooks.reviewTrash ? std::function<void(QWidget*)>([this](QWidget*) { hooks.reviewTrash(); }) : std::function<void(QWidget*)>());
    // Room the list has beyond its rows stays below them: every row and card
    // keeps the height of its own content.
    stack->addStretch(1);

    auto* list = new FitScroll(content_);
    list->setObjectName(QStringLiteral("folderList"));
    list->setFrameShape(QFrame::NoFrame);
    // Gives the document the width of the viewport, so its lines wrap there and no sideways
    // scrolling is needed.
    list->setWidgetResizable(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->viewport()->setAutoFillBackground(false);
    document->setAutoFillBackground(false);
    list->setWidget(document);
    VKOverlayScroller::install(list);
    list->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    column->addWidget(list, 0);
    tourList_ = list;
    column->addSpacing(4 - 5);

    auto* demo = new LinkButton(L::t(QStringLiteral("New here? Try it on a demo folder first  →"), QStringLiteral("جديد هنا؟ جرّبه على مجلد تجريبي أولًا  ←")), content_);
    demo->setObjectName(QStringLiteral("demoLink"));
    demo->setToolTip(L::t(QStringLiteral("Makes a messy folder of sample files to try on. Your own files aren't touched."),
        QStringLiteral("يصنع مجلدًا فوضويًا من ملفات نموذجية للتجربة. لن تُمسّ ملفاتك.")));
    demo->setAccessibleName(demo->text());
    connect(demo, &QAbstractButton::clicked, this, [this] {
        if (hooks.openDemo)
            hooks.openDemo();
    });
    column->addWidget(demo);
    column->addStretch(1);
    // When the column runs out of room only the folder list gives way.
    for (QWidget* fixed : {static_cast<QWidget*>(title_), static_cast<QWidget*>(words), static_cast<QWidget*>(scanButton_),
             static_cast<QWidget*>(demo), tourSavings_.data()})
        if (fixed)
            fixed->setSizePolicy(fixed->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    // Relies on the row layout made in the constructor. With a stretch of 0 against the radar
    // card's 1, extra width goes to the radar.
    static_cast<QHBoxLayout*>(layout())->addWidget(content_, 0);

    // From the second visit on the screen surveys itself and, once, offers the tour.
    if (FolderLibrary::setupDone() && !scripted && !madeUp_) {
        // The timers compare this number with build_ when they fire. The first column is build 1;
        // setHooks() raises the number to 2 in rebuildHome() and to 3 in buildEmptyState(), so the
        // first column's timers find a mismatch and do nothing, and only those of build 3 act.
        const int build = build_;
        Clock::shared().after(600, this, [this, build] {
            if (build == build_)
                scanFolders();
        });
        // A setting that was never written counts as a tour not yet seen.
        if (!Defaults::standard().boolean(TourOverlay::seenKey).value_or(false)) {
            Clock::shared().after(2500, this, [this, build] {
                if (build != build_ || !hooks.startTour)
                    return;
                // The owner may hold the tour back; without this hook it is allowed.
                if (hooks.mayStartTour && !hooks.mayStartTour())
                    return;
                hooks.startTour();
            });
        }
    }
}

FolderRow* HomeScreen::makeRow(const MainFolder& folder, int index)
{
    // Made-up folders are shown ticked without asking the library.
    const bool chosen = madeUp_ || FolderLibrary::isChosen(folder.url);
    // A linked drive's row signs its account out when removed.
    const bool removable = FolderLibrary::isAdded(folder.url) || accountAt(folder.url);
    auto* row = new FolderRow(folder, chosen, removable);
    row->setObjectName(QStringLiteral("folderRow"));
    row->setProperty("index", index);
    const QString path = folder.url;
    const QPointer<HomeScreen> self(this);
    connect(row, &QAbstractButton::clicked, this, [this, path] {
        // The row opens its own folder while the folder is still listed.
        const std::vector<MainFolder> all = allFolders();
        const bool listed = std::any_of(all.begin(), all.end(), [&](const MainFolder& f) { return f.url == path; });
        if (listed && hooks.open)
            hooks.open(path);
    });
    // The folder is copied into both callbacks, since the list it came from is gone once the
    // column is built.
    row->onTick = [self, folder](bool on) {
        if (self)
            self->ticked(folder, on);
    };
    row->onRemove = [self, folder] {
        if (self)
            self->removed(folder);
    };
    // Surveys find their row by the folder's path, so this key has to match the one scan() sends
    // along.
    rows_.insert(folder.url, row);
    return row;
}

// Gives null when no file was sorted and no byte freed, so a new user sees no row of zeros. The
// strip has no parent yet: the caller has to take it over.
QWidget* HomeScreen::savingsStrip()
{
    const Savings::Totals totals = Savings::totals(journal_.all());
    if (totals.files < 1 && totals.bytesFreed < 1)
        return nullptr;
    auto* strip = new Card(VKRadius::small);
    strip->setObjectName(QStringLiteral("savingsStrip"));
    strip->setTone(VKCard::Tone::panel);
    strip->setFixedWidth(440);
    strip->setToolTip(L::t(QStringLiteral("Time saved counts about %1 seconds a file and %2 more for each clear name. Anything put back stops counting."),
        QStringLiteral("يُحتسب الوقت الموفَّر بنحو %1 ثوانٍ لكل ملف و%2 أخرى لكل اسم واضح. ما يُعاد لا يُحتسب."))
                          .arg(L::n(qint64(Savings::secondsPerFile)), L::n(qint64(Savings::secondsPerRename))));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    // Files may have been sorted without any space being freed, so this tile needs words for zero.
    const QString freed = totals.bytesFreed < 1 ? L::t(QStringLiteral("Nothing yet"), QStringLiteral("لا شيء بعد")) : Savings::bytes(totals.bytesFreed);
    const std::array<std::pair<QString, QString>, 3> tiles {{
        {L::t(QStringLiteral("FILES SORTED"), QStringLiteral("ملفات رُتّبت")), L::n(totals.files)},
        {L::t(QStringLiteral("TIME SAVED"), QStringLiteral("وقت موفَّر")), timeSaved(totals.seconds())},
        {L::t(QStringLiteral("SPACE FREED"), QStringLiteral("مساحة محرّرة")), freed},
    }};
    for (const auto& [caption, value] : tiles) {
        auto* tile = new QVBoxLayout;
        tile->setSpacing(2);
        auto* top = new VKText(caption, Glass::sectionFont(), VK::text3(), strip);
        auto* number = new VKText(value, Brand::numberFont(18, QFont::DemiBold), VK::text(), strip);
        number->setObjectName(QStringLiteral("savingsValue"));
        tile->addWidget(top);
        tile->addWidget(number);
        row->addLayout(tile, 1);
    }
    return strip;
}

// Replaces the column and forgets this visit's scan. surveys_ is kept, but the new rows start
// empty until a scan fills them. hasScanned_ has to be cleared before buildEmptyState(), which
// decides by it whether the scan button shows.
void HomeScreen::rebuildHome()
{
    ++build_;
    if (content_) {
        content_->hide();
        // The call may come from a click on a button inside the column, so the column is hidden at
        // once and deleted only after that click has been dealt with.
        content_->deleteLater();
        content_ = nullptr;
    }
    // The rows die with the column. Emptying the map keeps a late survey from reaching one of
    // them.
    rows_.clear();
    radar_->setFolders({});
    radar_->resetBlips();
    hasScanned_ = false;
    buildEmptyState();
}

// Starts at most one pass until hasScanned_ is cleared again, so the button and the 600 ms timer
// can't both start one.
void HomeScreen::scanFolders()
{
    if (hasScanned_)
        return;
    // Read before the flag is set below, or the very first scan could not be told from later ones.
    const bool wasDone = FolderLibrary::setupDone();
    const bool madeUp = madeUp_.has_value();
    hasScanned_ = true;
    // Comes before the rebuild, which would otherwise build the choosing screen again. Made-up
    // folders leave the stored setting alone.
    if (!madeUp)
        FolderLibrary::setSetupDone(true);
    if (scanButton_)
        scanButton_->hide();
    if (!wasDone && !madeUp) {
        rebuildHome();
        // The rebuild has just cleared this and brought the button back. Set again, it also stops
        // the new column's own timer from scanning a second time.
        hasScanned_ = true;
        if (scanButton_)
            scanButton_->hide();
    }
    scan(chosenFolders());
}

// Surveys again on return to the screen without building the column anew, so rows keep their last
// figures until new ones arrive.
void HomeScreen::cameHome()
{
    hasScanned_ = false;
    scanFolders();
}

void HomeScreen::scan(const std::vector<MainFolder>& folders)
{
    // The first folder is taken below without a further check, so an empty list has to stop here.
    if (folders.empty())
        return;
    // Shared by the jobs and the timers of this pass, so it lives until the last of them is done,
    // even if the screen goes first.
    auto scan = std::make_shared<Scan>();
    scan->folders = folders;
    scan->results.resize(folders.size());
    running_ += int(folders.size());
    // Only the first folder is marked now; reveal() marks each following one as the one before it
    // is shown.
    scanning(folders.front().url);
    // Every folder is counted as soon as a worker is free; the tiles still
    // light up one after another, a short pause apart.
    const QPointer<HomeScreen> self(this);
    for (size_t i = 0; i < folders.size(); ++i) {
        const QString path = folders[i].url;
        // The worker only takes the survey. Neither the screen nor the shared pass is changed
        // there, which is why neither needs a lock.
        surveyPool_.start([self, scan, i, path] {
            const std::optional<FolderSurvey> survey = FolderSurvey::take(path);
            // Posted to the application object rather than the screen, which may be gone by then.
            // The result is stored and shown on the main thread, after a check that the screen
            // still exists.
            QMetaObject::invokeMethod(qApp, [self, scan, i, survey] {
                if (!self)
                    return;
                scan->results[i] = survey;
                self->reveal(scan);
            }, Qt::QueuedConnection);
        });
    }
}

void HomeScreen::scanning(const QString& folder)
{
    radar_->scanning(folder);
    // Finds no row when the folder has left the list since the pass began.
    if (FolderRow* row = rows_.value(folder))
        row->scanning();
}

// Shows results in the order of the list, however they arrive: if the second folder is back first,
// it waits for the first. It is called for each result and after each pause, and shows as many as
// are due.
void HomeScreen::reveal(const std::shared_ptr<Scan>& scan)
{
    // A pause is already running and will come back here; a second timer would break the pace.
    if (scan->waiting)
        return;
    while (scan->next < scan->folders.size() && scan->results[scan->next]) {
        const qint64 now = Clock::shared().elapsedMs();
        // The first result is due at once, later ones pace seconds after the one before. With a
        // pace of 0.5 and the last shown at 1000 ms, the next is due at 1500, so a call at 1200
        // waits 300 ms.
        const qint64 due = scan->lastShown ? *scan->lastShown + qint64(pace * 1000) : now;
        if (now < due) {
            scan->waiting = true;
            const QPointer<HomeScreen> self(this);
            Clock::shared().after(due - now, this, [self, scan] {
                // Cleared before reveal() is called, which would otherwise return at its first
                // line.
                scan->waiting = false;
                if (self)
                    self->reveal(scan);
            });
            return;
        }
        // Takes back one of the folders that scan() added to running_, whether or not its survey
        // succeeded.
        --running_;
        showSurvey(scan->folders[scan->next].url, *scan->results[scan->next]);
        scan->lastShown = now;
        ++scan->next;
        if (scan->next < scan->folders.size())
            scanning(scan->folders[scan->next].url);
    }
}

// No survey means the folder couldn't be read, and row and radar say so. The signal is sent in
// both cases, after both have been updated.
void HomeScreen::showSurvey(const QString& folder, const std::optional<FolderSurvey>& survey)
{
    if (survey) {
        surveys_.insert(folder, *survey);
        radar_->show(*survey, folder);
        if (FolderRow* row = rows_.value(folder))
            row->show(*survey);
    } else {
        radar_->unavailable(folder);
        if (FolderRow* row = rows_.value(folder))
            row->unavailable();
    }
    Q_EMIT surveyShown(folder);
}

void HomeScreen::ticked(const MainFolder& folder, bool on)
{
    // Stored first, because chosenFolders() below reads the choice back.
    FolderLibrary::choose(folder.url, on);
    radar_->resetBlips();
    radar_->setFolders(chosenFolders());
    // While folders are still being chosen nothing is surveyed; that waits for the start button.
    if (!FolderLibrary::setupDone())
        return;
    // Clearing the radar took the known results off it, so they are put back from surveys_. With
    // three folders surveyed and a fourth ticked, three return at once and only the fourth is read
    // from disk.
    for (const MainFolder& chosen : chosenFolders())
        if (const auto known = surveys_.constFind(chosen.url); known != surveys_.constEnd())
            radar_->show(*known, chosen.url);
    if (on)
        scan({folder});
}

void HomeScreen::removed(const MainFolder& folder)
{
    // Asked before anything is removed. A linked drive loses its account as well as its row, and
    // listeners elsewhere are told that the drives changed.
    if (const std::optional<RemoteAccount> account = accountAt(folder.url)) {
        RemoteAccounts::remove(*account);
        Q_EMIT EventHub::shared().drivesChanged();
    }
    FolderLibrary::remove(folder.url);
    // The row that asked is still handling its click: rebuild once it is done.
    const QPointer<HomeScreen> self(this);
    Clock::shared().after(0, this, [self] {
        if (!self)
            return;
        // The rebuild clears hasScanned_, so the scan below starts straight away and the new
        // column's timer later finds it done.
        self->rebuildHome();
        if (FolderLibrary::setupDone())
            self->scanFolders();
    });
}

void HomeScreen::addFolder()
{
    QWidget* window = this->window();
    if (!window)
        return;
    auto* dialog = new QFileDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // Only Qt's own dialog lets several folders be picked at once.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // In this mode the dialog lets one folder be picked; extended selection in its list and tree
    // allows several.
    for (auto* view : dialog->findChildren<QAbstractItemView*>())
        if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dialog->setWindowTitle(L::t(QStringLiteral("Choose folders for %1 to look after. Code projects and app folders are always left alone."),
        QStringLiteral("اختر مجلدات ليعتني بها %1. تُترك مشاريع البرمجة ومجلدات التطبيقات دائمًا كما هي."))
                               .arg(AppConfig::appName()));
    dialog->setLabelText(QFileDialog::Accept, L::t(QStringLiteral("Look After These"), QStringLiteral("اعتنِ بهذه")));
    dialog->setWindowModality(Qt::WindowModal);
    const QPointer<HomeScreen> self(this);
    connect(dialog, &QFileDialog::filesSelected, this, [self](const QStringList& folders) {
        if (self)
            self->addFolders(folders);
    });
    // Returns at once without waiting for an answer. The choice arrives through filesSelected, and
    // a cancelled dialog simply deletes itself.
    dialog->open();
}

// A refused folder gets a warning and is skipped, while the others picked with it are still added.
// The column is built once after the loop, not once for each folder.
void HomeScreen::addFolders(const QStringList& folders)
{
    for (const QString& folder : folders) {
        const QString path = QFileInfo(folder).absoluteFilePath();
        if (Scanner::isProtected(path) || FolderInspector::inspect(path).isLocked()) {
            Toast::warn(L::t(QStringLiteral("%1 is a system or code folder, so it's left alone."),
                            QStringLiteral("%1 مجلد نظام أو برمجة، لذا يُترك كما هو."))
                            .arg(L::name(QFileInfo(path).fileName())),
                window());
            continue;
        }
        FolderLibrary::add(path);
    }
    rebuildHome();
    // During the choosing step the new rows only wait there for the start button.
    if (FolderLibrary::setupDone())
        scanFolders();
}

QMenu* HomeScreen::driveMenu()
{
    // The old menu may still be finishing its own click, so it is deleted later rather than at
    // once.
    if (driveMenu_)
        driveMenu_->deleteLater();
    driveMenu_ = new QMenu(this);
    driveMenu_->setObjectName(QStringLiteral("driveMenu"));
    // A provider can be signed in to only once the program has its client id.
    for (const CloudProvider& provider : CloudProvider::allCases()) {
        // Needs both the program's client id for the provider and an owner that can sign in;
        // otherwise the entry is greyed out and marked as coming soon.
        const bool available = provider.isAvailable() && hooks.signIn;
        const QString title = available ? provider.name() : provider.name() + L::t(QStringLiteral(" (coming soon)"), QStringLiteral(" (قريبًا)"));
        QAction* item = driveMenu_->addAction(ProviderLogos::image(provider.logo()), title);
        item->setData(provider.rawValue());
        item->setEnabled(available);
        // The raw value is copied, since the loop's provider is gone by the time an entry is
        // chosen.
        connect(item, &QAction::triggered, this, [this, raw = provider.rawValue()] { signIn(raw); });
    }
    return driveMenu_;
}

void HomeScreen::signIn(const QString& raw)
{
    const std::optional<CloudProvider> provider = CloudProvider::fromRaw(raw);
    // A raw value that matches no provider is ignored.
    if (provider && hooks.signIn)
        hooks.signIn(*provider);
}

void HomeScreen::connectAccount(QWidget* sender)
{
    QMenu* menu = driveMenu();
    // Opens 4 pixels below the card and 18 in from its left edge, or at the mouse when no card is
    // given. popup() returns at once, which is why the menu belongs to the screen and not to this
    // method.
    const QPoint at = sender ? sender->mapToGlobal(QPoint(18, sender->height() + 4)) : QCursor::pos();
    menu->popup(at);
}
