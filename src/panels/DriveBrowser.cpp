/*
 * Shows a linked drive in a tree backed by DriveOutline and keeps a side card in step with the
 * selection. Expanding a row asks the outline to load that folder, and the outline's signals drive
 * the status line. Each selection change runs refreshSide, which rewrites the texts, decides which
 * actions are offered and may start a preview on the pool. previewing_ ties a returning preview to
 * the current choice, so late results are dropped. The action slots read the selection again when
 * pressed and pass the work on to VaultLock, openPage or onTidy.
 */
#include "panels/DriveBrowser.h"

#include "cloud/CloudError.h"
#include "cloud/CloudService.h"
#include "cloud/ProviderLogo.h"
#include "cloud/RemoteCopy.h"
#include "core/L.h"
#include "design/FlatArea.h"
#include "design/VK.h"
#include "design/VKButton.h"
#include "design/VKCard.h"
#include "design/VKLabel.h"
#include "design/VKToast.h"
#include "design/VKType.h"
#include "moves/Savings.h"
#include "panels/DriveOutline.h"
#include "panels/StorageUI.h"
#include "panels/VaultLock.h"
#include "platform/QuietDecoders.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QThreadPool>
#include <QTreeView>
#include <algorithm>

namespace {

constexpr int cardWidth = 240;
// The card's width less its margin on both sides, so a picture fills the column exactly. Previews
// are scaled to this same box.
constexpr QSize pictureBox(cardWidth - 2 * int(VKSpace::m), 160);

// Gives each row a height of 26, which the tree's uniform row heights rely on, and elides long
// text in the middle so that a file name keeps its ending, extension included.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(26);
        return size;
    }
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideMiddle;
    }
};

// Where a node sits in the outline, as row numbers from the top: row order is
// the order of these paths.
std::vector<int> placeOf(const DriveNode* node)
{
    // The root has no parent and adds nothing. The third child of the first top folder gives {0,
    // 2}; vectors compare element by element, so {0} sorts before {0, 2}, and that before {1}: a
    // folder comes before its contents.
    std::vector<int> rows;
    for (; node && node->parent; node = node->parent)
        rows.insert(rows.begin(), node->row());
    return rows;
}

QString countText(qint64 count) { return L::n(count); }

} // namespace

DriveBrowser::DriveBrowser(const RemoteAccount& account, QThreadPool& pool, QWidget* parent)
    : QDialog(parent, parent ? Qt::Sheet : Qt::Window)
    , account_(account)
    , pool_(pool)
{
    setWindowModality(parent ? Qt::WindowModal : Qt::NonModal);
    // Closing only hides the dialog and leaves its lifetime to the owner. tidyPressed depends on
    // this, since it still uses onTidy after close().
    setAttribute(Qt::WA_DeleteOnClose, false);
    openPage = [](const QUrl& page) { QDesktopServices::openUrl(page); };
    outline_ = new DriveOutline(account_, pool_, this);
    build();
    // Connected before the first load so that its signals are not missed, and after build(),
    // because both slots write to the status label created there.
    connect(outline_, &DriveOutline::loadStarted, this, &DriveBrowser::started);
    connect(outline_, &DriveOutline::loadFinished, this, &DriveBrowser::finished);
    outline_->load(outline_->root());
    // Nothing is chosen yet, so this fills the side card with its empty state and sets the buttons
    // to match.
    refreshSide();
}

void DriveBrowser::build()
{
    resize(860, 600);
    setMinimumSize(680, 440);
    VKWindow::style(this);
    setWindowTitle(account_.name());

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* area = new FlatArea(VK::raised());
    page->addWidget(area);
    auto* content = new QVBoxLayout(area);
    const int xl = int(VKSpace::xl), l = int(VKSpace::l);
    content->setContentsMargins(xl, xl, xl, l);
    content->setSpacing(l);
    content->addWidget(header());

    auto* middle = new QHBoxLayout;
    middle->setSpacing(l);
    tree_ = new QTreeView;
    tree_->setObjectName(QStringLiteral("driveOutline"));
    tree_->setModel(outline_);
    outline_->setAppearanceSource(tree_);
    tree_->setItemDelegate(new RowDelegate(tree_));
    // Lets the view measure one row and reuse the height for the rest, which keeps large folders
    // quick to lay out.
    tree_->setUniformRowHeights(true);
    tree_->setFrameShape(QFrame::NoFrame);
    tree_->setIconSize(QSize(16, 16));
    tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // openRow handles the double click and toggles the folder itself. With the built-in expansion
    // left on, one double click would toggle twice and end where it began.
    tree_->setExpandsOnDoubleClick(false);
    tree_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tree_->viewport()->setAutoFillBackground(false);
    tree_->setStyleSheet(QStringLiteral("QTreeView { background: transparent; }"));
    tree_->setAccessibleName(L::t(QStringLiteral("Folders and files in "), QStringLiteral("المجلدات والملفات في ")) + account_.name());
    QHeaderView* columns = tree_->header();
    columns->setMinimumSectionSize(60);
    columns->setSectionsClickable(false);
    columns->setStretchLastSection(false);
    // One width for each outline column, so the array must have at least DriveOutline::columns
    // entries. The name column is set to stretch below and takes whatever space the others leave.
    const int widths[] = {300, 120, 84};
    for (int column = 0; column < DriveOutline::columns; ++column)
        columns->resizeSection(column, widths[column]);
    columns->setSectionResizeMode(DriveOutline::name, QHeaderView::Stretch);
    connect(tree_, &QTreeView::doubleClicked, this, &DriveBrowser::openRow);
    // Folders are listed on demand. Hanging the load on the expanded signal covers the arrow, the
    // keyboard and openRow alike.
    connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& index) { outline_->load(outline_->node(index)); });
    // The selection model comes into being with setModel, so this connection has to follow it.
    // Setting another model later would need it made again.
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &DriveBrowser::refreshSide);
    VK::follow(tree_, [this] { tree_->viewport()->update(); });
    middle->addWidget(tree_, 1);
    middle->addWidget(sideCard());
    content->addLayout(middle, 1);
    QWidget* bar = bottomBar();
    content->addWidget(bar);
    // A toast stands above the status line and Done, never over them.
    VKToast::setRoom(this, [this, bar] { return QRect(0, 0, width(), bar->mapTo(this, QPoint(0, 0)).y()); });
}

QWidget* DriveBrowser::header()
{
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(VKSpace::s));
    auto* logo = new QLabel;
    logo->setFixedSize(24, 24);
    logo->setPixmap(ProviderLogos::image(account_.provider.logo()).pixmap(QSize(24, 24), devicePixelRatioF()));
    logo->setAccessibleName(account_.name());
    row->addWidget(logo, 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    names->addWidget(StorageUI::label(account_.name(), VKType::title(), VK::text()));
    names->addWidget(StorageUI::label(account_.label, VKType::small(), VK::text2()));
    row->addLayout(names);
    row->addStretch(1);
    row->addWidget(StorageUI::label(L::t(QStringLiteral("Looking changes nothing. Tidy this folder sorts it, with Undo."),
                                         QStringLiteral("التصفّح لا يغيّر شيئًا. «رتّب هذا المجلد» يفرزه مع إمكانية التراجع.")),
                       VKType::small(), VK::text3()),
        0, Qt::AlignVCenter);
    return strip;
}

QWidget* DriveBrowser::sideCard()
{
    auto* card = new VKCard(VKRadius::small);
    card->setTone(VKCard::Tone::sunken);
    card->setFixedWidth(cardWidth);
    auto* stack = new QVBoxLayout(card);
    const int m = int(VKSpace::m);
    stack->setContentsMargins(m, m, m, m);
    stack->setSpacing(int(VKSpace::s));
    picture_ = new QLabel;
    picture_->setFixedSize(pictureBox);
    picture_->setAlignment(Qt::AlignCenter);
    stack->addWidget(picture_);
    fileName_ = StorageUI::label(QString(), VKType::bodyStrong(), VK::text(), 3);
    fileDetail_ = StorageUI::label(QString(), VKType::small(), VK::text2(), 6);
    stack->addWidget(fileName_);
    stack->addWidget(fileDetail_);
    stack->addStretch(1);

    tidyButton_ = new VKButton(L::t(QStringLiteral("Tidy the top folder"), QStringLiteral("رتّب المجلد الأعلى")), VKButton::Kind::secondary,
                               VKButton::Size::regular, QStringLiteral("sparkles"));
    tidyButton_->setToolTip(L::t(QStringLiteral("Zuro the loose files in this folder, the way any folder is sorted. Every move can be undone."),
                                 QStringLiteral("رتّب الملفات المتناثرة في هذا المجلد كما يُرتَّب أي مجلد. يمكن التراجع عن كل نقل.")));
    connect(tidyButton_, &VKButton::clicked, this, &DriveBrowser::tidyPressed);
    webButton_ = new VKButton(L::t(QStringLiteral("Open on the web"), QStringLiteral("افتح على الويب")), VKButton::Kind::secondary,
                              VKButton::Size::regular, QStringLiteral("safari"));
    webButton_->setToolTip(L::t(QStringLiteral("Open the chosen file in "), QStringLiteral("افتح الملف المختار في ")) + account_.name()
                           + L::t(QStringLiteral(" in your browser"), QStringLiteral(" في متصفحك")));
    webButton_->setAccessibleName(L::t(QStringLiteral("Open on the web"), QStringLiteral("افتح على الويب")));
    connect(webButton_, &VKButton::clicked, this, &DriveBrowser::webPressed);
    lockButton_ = new VKButton(L::t(QStringLiteral("Lock in Cofra"), QStringLiteral("اقفل في Cofra")), VKButton::Kind::primary,
                               VKButton::Size::regular, QStringLiteral("lock.fill"));
    lockButton_->setToolTip(L::t(QStringLiteral("Copy the chosen files into your Varnok Cofra, locked on this Mac first. The originals stay on the drive."),
                                 QStringLiteral("انسخ الملفات المختارة إلى Varnok Cofra لديك مقفلةً على هذا الماك أولًا. تبقى الأصول على القرص.")));
    connect(lockButton_, &VKButton::clicked, this, &DriveBrowser::lockPressed);
    for (VKButton* button : {tidyButton_, webButton_, lockButton_}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        stack->addWidget(button);
    }
    return card;
}

QWidget* DriveBrowser::bottomBar()
{
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(VKSpace::s));
    status_ = StorageUI::label(QString(), VKType::small(), VK::text3());
    row->addWidget(status_, 1, Qt::AlignVCenter);
    const QString title = L::t(QStringLiteral("Done"), QStringLiteral("تم"));
    done_ = new VKButton(title, VKButton::Kind::secondary, VKButton::Size::regular);
    done_->setAccessibleName(title);
    done_->setToolTip(L::t(QStringLiteral("Close (Esc)"), QStringLiteral("أغلق (Esc)")));
    connect(done_, &VKButton::clicked, this, &DriveBrowser::donePressed);
    row->addWidget(done_, 0, Qt::AlignVCenter);
    return bar;
}

// The selection model returns rows in no promised order, so they are sorted by their place in the
// tree. selectedRows gives one index per row, so a node is not repeated for its columns. The
// pointers are borrowed from the outline and should be used at once, not kept.
QList<DriveNode*> DriveBrowser::selected() const
{
    QList<DriveNode*> nodes;
    for (const QModelIndex& index : tree_->selectionModel()->selectedRows())
        if (DriveNode* node = outline_->node(index))
            nodes.push_back(node);
    std::sort(nodes.begin(), nodes.end(), [](const DriveNode* a, const DriveNode* b) { return placeOf(a) < placeOf(b); });
    return nodes;
}

// Clears showsPreview_ because a symbol now stands in the picture. A name the symbol set lacks
// empties the picture, so that nothing from the previous choice lingers.
void DriveBrowser::showSymbol(const QString& name, int size, QFont::Weight weight, bool tertiary)
{
    showsPreview_ = false;
    VK::Drawing drawing(picture_);
    const auto image = VKSymbol::image(name, size, weight);
    picture_->setPixmap(image ? image->pixmap((tertiary ? VK::text3() : VK::text2()).resolved(), devicePixelRatioF()) : QPixmap());
}

// Derives the whole side card from the current selection and keeps nothing from the previous one,
// so it can be called at any time. The buttons are settled first, then the texts and picture for
// one of three cases: one entry, none, or several.
void DriveBrowser::refreshSide()
{
    const QList<DriveNode*> chosen = selected();
    const auto files = std::count_if(chosen.begin(), chosen.end(), [](const DriveNode* node) { return !node->isFolder(); });

    lockButton_->setEnabled(files > 0);
    // Disabled, it looks like its disabled neighbours rather than a faded call to action.
    lockButton_->setKind(files > 0 ? VKButton::Kind::primary : VKButton::Kind::secondary);
    // With no file or one file the title stays plain; with three it reads "Lock 3 in Cofra".
    // Folders are not counted, since lockPressed skips them.
    lockButton_->setTitle(files < 2 ? L::t(QStringLiteral("Lock in Cofra"), QStringLiteral("اقفل في Cofra"))
                                    : L::t(QStringLiteral("Lock ") + countText(files) + QStringLiteral(" in Cofra"),
                                           QStringLiteral("اقفل ") + countText(files) + QStringLiteral(" في Cofra")));
    // Needs exactly one chosen entry with a web address; a folder that has one qualifies too.
    webButton_->setEnabled(chosen.size() == 1 && chosen[0]->entry.web);
    // Tidy takes one folder at a time: the drive's root when nothing is chosen, or a single folder
    // that is neither locked nor unsafe. For a file or several entries the button is hidden rather
    // than disabled.
    const bool oneOpenFolder = chosen.size() == 1 && chosen[0]->isFolder() && !chosen[0]->entry.isLocked && !chosen[0]->isUnsafe();
    tidyButton_->setVisible(chosen.isEmpty() || oneOpenFolder);
    const QString tidyTitle = chosen.isEmpty() ? L::t(QStringLiteral("Tidy the top folder"), QStringLiteral("رتّب المجلد الأعلى"))
                                               : L::t(QStringLiteral("Tidy this folder"), QStringLiteral("رتّب هذا المجلد"));
    tidyButton_->setTitle(tidyTitle);

    if (chosen.size() == 1) {
        const RemoteEntry& entry = chosen[0]->entry;
        fileName_->setText(entry.name);
        QStringList parts;
        // A size of zero is left out instead of being shown as an empty file.
        if (!entry.isFolder && entry.size > 0)
            parts << Savings::bytes(entry.size);
        if (entry.modified)
            parts << L::t(QStringLiteral("Changed "), QStringLiteral("تغيّر في ")) + DriveOutline::dateText(entry.modified);
        if (entry.isFolder)
            parts << L::t(QStringLiteral("Double-click to open it"), QStringLiteral("انقر مرتين لفتحه"));
        // Goes in front of the date already collected. The size must be zero and the type one that
        // RemoteCopy lists as a Google document, so an ordinary empty file gets no such note.
        if (!entry.isFolder && entry.size == 0 && entry.mime && RemoteCopy::googleDocuments().contains(*entry.mime))
            parts.prepend(L::t(QStringLiteral("A Google document, copied as a PDF"), QStringLiteral("مستند Google يُنسخ بصيغة PDF")));
        fileDetail_->setText(parts.join(L::dot()));
        // The symbol goes up at once and a preview replaces it later. If the preview fails or is
        // empty, the symbol simply stays.
        showSymbol(entry.isFolder ? QStringLiteral("folder.fill") : DriveOutline::symbolFor(entry), 44, QFont::Light, false);
        // Other providers are asked only when the entry names a thumbnail; Dropbox is asked for
        // any file. Without a request the marker is cleared, so an earlier preview still on its
        // way cannot land on this entry.
        if (!entry.isFolder && (entry.thumbnail || account_.provider == CloudProvider::dropbox))
            requestPreview(entry);
        else
            previewing_.reset();
        return;
    }
    // With none or several chosen no preview applies, and one still running for an earlier choice
    // is dropped when it arrives.
    previewing_.reset();
    showSymbol(QStringLiteral("doc.text.magnifyingglass"), 40, QFont::ExtraLight, true);
    if (chosen.isEmpty()) {
        fileName_->setText(L::t(QStringLiteral("Choose a file or folder"), QStringLiteral("اختر ملفًا أو مجلدًا")));
        fileDetail_->setText(L::t(QStringLiteral("Click a file to see it here, or a folder to tidy it. Hold Ctrl to choose more than one."),
                                  QStringLiteral("انقر ملفًا لتراه هنا أو مجلدًا لترتيبه. اضغط Ctrl مع النقر لاختيار أكثر من واحد.")));
        return;
    }
    fileName_->setText(L::t(countText(chosen.size()) + QStringLiteral(" chosen"), QStringLiteral("المختارة: ") + countText(chosen.size())));
    // files counts only non-folders, so 2 files among 3 chosen means a folder is included and the
    // hint is shown.
    const bool anyFolder = files < chosen.size();
    fileDetail_->setText(anyFolder ? L::t(QStringLiteral("Folders are left out of Lock in Cofra: open them and choose the files."),
                                          QStringLiteral("تُستثنى المجلدات من «اقفل في Cofra»: افتحها واختر الملفات."))
                                   : QString());
}

// Marks the entry as awaited, fetches and decodes its picture on the pool, then shows it on the
// dialog's thread. Several requests can overlap when the choice changes quickly; the id decides
// which result counts.
void DriveBrowser::requestPreview(const RemoteEntry& entry)
{
    previewing_ = entry.id;
    QPointer<DriveBrowser> self(this);
    // The job gets its own copies of account and entry, because it may still be running after the
    // dialog or the listing is gone.
    const RemoteAccount account = account_;
    pool_.start([self, account, entry] {
        QImage image;
        try {
            if (const auto bytes = RemoteAccounts::service(account)->preview(entry)) {
                const QuietDecoders quiet; // a picture from the person's drive: its flaws are no news for standard error
                image = QImage::fromData(*bytes);
            }
        } catch (const CloudError&) {
        }
        // Pixmaps and widgets belong to the GUI thread, so the worker hands over a plain QImage
        // and the rest happens here. A failed fetch or an undecodable picture arrives as a null
        // image and changes nothing.
        QMetaObject::invokeMethod(self, [self, id = entry.id, image] {
            // A preview of an earlier choice never replaces a later one.
            if (!self || self->previewing_ != id || image.isNull())
                return;
            // Scaled in device pixels, then tagged with the ratio: at ratio 2 the box is 320
            // pixels high but still takes up 160 units in the layout. The aspect ratio is kept, so
            // a picture may fill only one side of the box.
            const qreal ratio = self->devicePixelRatioF();
            QPixmap shown = QPixmap::fromImage(image.scaled(pictureBox * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            shown.setDevicePixelRatio(ratio);
            self->picture_->setPixmap(shown);
            self->showsPreview_ = true;
        }, Qt::QueuedConnection);
    });
}

void DriveBrowser::started(DriveNode* folder)
{
    status_->setText(L::t(QStringLiteral("Opening "), QStringLiteral("جارٍ فتح ")) + folder->entry.name + QStringLiteral("…"));
}

// Which folder finished does not matter: the status line goes back to describing the top level,
// which also replaces the "Opening" text of a subfolder.
void DriveBrowser::finished(DriveNode*) { updateStatus(); }

// Looks at the root alone, in order of weight: a problem first, then nothing loaded or an empty
// drive, then the counts. The colour is set on both paths, so a warning colour does not outlast
// its problem.
void DriveBrowser::updateStatus()
{
    const DriveNode* root = outline_->root();
    if (root->problem) {
        status_->setColor(VK::warn());
        status_->setText(*root->problem);
        return;
    }
    status_->setColor(VK::text3());
    // Missing children mean the root has no listing yet and leave the line blank; a listing with
    // no entries says the drive is empty. The test for missing comes first because the second one
    // dereferences.
    if (!root->children || root->children->empty()) {
        status_->setText(root->children ? account_.name() + QStringLiteral(" is empty.") : QString());
        return;
    }
    // Counts direct children of the root only. With 10 entries of which 4 are folders, the line
    // reports 4 folders and 6 files.
    const auto folders = std::count_if(root->children->begin(), root->children->end(), [](const auto& node) { return node->isFolder(); });
    const auto files = qsizetype(root->children->size()) - folders;
    status_->setText(QString::number(folders) + QStringLiteral(" folders and ") + QString::number(files)
                     + QStringLiteral(" files at the top. Open a folder to see inside."));
}

// The address comes from the drive's listing and the default openPage gives it to the desktop,
// which would also act on schemes such as file. Anything but http and https is therefore dropped
// silently, as is an invalid address or an unset openPage.
void DriveBrowser::openWeb(const QUrl& page)
{
    const QString scheme = page.scheme().toLower();
    if (page.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http")) && openPage)
        openPage(page);
}

// A folder toggles open or shut, and a file opens its web page if it has one. Expanding does not
// load here: it makes the tree emit expanded, and the handler connected in build() starts the
// listing.
void DriveBrowser::openRow(const QModelIndex& index)
{
    DriveNode* node = outline_->node(index);
    if (!node)
        return;
    if (node->isFolder()) {
        // The double click may land in any column, so the row is looked up again from its node
        // before asking the tree whether it is expanded.
        const QModelIndex row = outline_->indexOf(node);
        if (!node->canOpen())
            return;
        if (tree_->isExpanded(row))
            tree_->collapse(row);
        else
            tree_->expand(row);
        return;
    }
    if (node->entry.web)
        openWeb(*node->entry.web);
}

// The button is enabled for a single entry only; called directly with several chosen, this uses
// the topmost one.
void DriveBrowser::webPressed()
{
    const QList<DriveNode*> chosen = selected();
    if (!chosen.isEmpty() && chosen[0]->entry.web)
        openWeb(*chosen[0]->entry.web);
}

// Folders are passed over, so a mixed selection locks just its files, in row order, and a
// selection of folders alone does nothing.
void DriveBrowser::lockPressed()
{
    QList<VaultLock::Source> sources;
    for (const DriveNode* node : selected())
        if (!node->isFolder())
            sources << VaultLock::Source::drive(account_, node->entry);
    if (sources.isEmpty())
        return;
    VaultLock::lock(sources, parentWidget() ? parentWidget() : this);
}

// With nothing chosen the account's root is handed on, otherwise the first chosen folder's path. A
// file, or a folder that is locked or cannot be opened, ends here with the browser still open.
void DriveBrowser::tidyPressed()
{
    const QList<DriveNode*> chosen = selected();
    QString folder = account_.root();
    if (!chosen.isEmpty()) {
        // Only a folder whose name is safe to stand in a path is handed on.
        if (!chosen[0]->canOpen() || chosen[0]->entry.isLocked)
            return;
        folder = chosen[0]->url;
    }
    // The path is already copied, so nothing below needs the selection. Closing first takes the
    // modal sheet off the parent window before onTidy starts work there.
    close();
    if (onTidy)
        onTidy(folder);
}

void DriveBrowser::donePressed() { close(); }
