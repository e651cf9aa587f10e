/*
 * Builds a settings window with a sidebar item for each page and one scrolling column that is
 * refilled when the page changes. The constructor, sidebar clicks and present() all go through
 * showPage, which remembers the id, updates the selection, deletes the previous page's views and
 * has the new page make its own. The title and help labels are reused from page to page, while the
 * heading layout and the content views are rebuilt. The Defaults object is held by reference, so
 * it must outlive the window's use of it.
 */
#include "design/VKSettingsWindow.h"

#include "design/VKDivider.h"
#include "design/VKLabel.h"
#include "design/VKOverlayScroller.h"
#include "design/VKSettingsSidebarItem.h"
#include "design/VKTintedView.h"
#include "core/Defaults.h"
#include "core/L.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

VKSettingsWindow::VKSettingsWindow(const QString& appName, QList<VKSettingsPage> pages, Defaults& defaults,
    QWidget* parent)
    : QWidget(parent, Qt::Window)
    , pages_(std::move(pages))
    , defaults_(defaults)
    , scroll_(new QScrollArea)
    , page_(new QWidget)
    , column_(new QVBoxLayout(page_))
    , pageTitle_(new VKText(QString(), VKType::page(), VK::text()))
    , pageHelp_(VKLabel(QString(), VKType::body(), VK::text2(), 0, pageWidth))
{
    Q_ASSERT(!pages_.isEmpty());
    setWindowTitle(L::t(QStringLiteral("%1 Settings"), QStringLiteral("إعدادات %1")).arg(appName));
    resize(size);
    setMinimumSize(minSize);
    setAttribute(Qt::WA_StyledBackground);
    auto paintBackground = [this] {
        VK::Drawing drawing(this);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, VK::background().resolved());
        setPalette(palette);
    };
    paintBackground();
    VK::follow(this, paintBackground);

    const std::optional<QString> stored = defaults_.string(rememberKey);
    // The first page is the fallback when nothing is stored or the stored id matches no page.
    current_ = pages_.front().id;
    for (const VKSettingsPage& page : pages_)
        if (stored && page.id == *stored) {
            current_ = page.id;
            break;
        }

    auto* sidebar = new VKTintedView(VK::sunken(), 0);
    sidebar->setFixedWidth(240);
    auto* list = new QVBoxLayout(sidebar);
    list->setContentsMargins(12, 54, 12, 12);
    list->setSpacing(2);
    sidebar->setAccessibleName(L::t(QStringLiteral("Settings pages"), QStringLiteral("صفحات الإعدادات")));
    for (const VKSettingsPage& page : pages_) {
        // The guarded pointer turns the callback into a no-op once the window is gone, and the id
        // is captured by value so that it does not depend on the loop variable.
        QPointer<VKSettingsWindow> self(this);
        const QString id = page.id;
        auto* item = new VKSettingsSidebarItem(page.title, page.symbol, [self, id] {
            if (self)
                self->showPage(id);
        });
        items_.insert(page.id, item);
        list->addWidget(item);
    }
    list->addStretch(1);

    column_->setContentsMargins(32, 54, 32, 32);
    column_->setSpacing(24);
    column_->setAlignment(Qt::AlignTop);
    scroll_->setWidget(page_);
    // The page takes the viewport's width, which matters because the horizontal scroll bar is
    // switched off.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    page_->setAutoFillBackground(false);
    VKOverlayScroller::install(scroll_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(sidebar);
    row->addWidget(new VKDivider(true));
    row->addWidget(scroll_, 1);

    // Runs last because it uses the items, the column and the scroll area set up above. It also
    // stores the id again, so a fallback to the first page replaces a stored id that matched
    // nothing.
    showPage(current_);
}

QLabel* VKSettingsWindow::pageTitle() const { return pageTitle_; }
QLabel* VKSettingsWindow::pageHelp() const { return pageHelp_; }

void VKSettingsWindow::present(const std::optional<QString>& page)
{
    // The page is switched before the window is shown, so a newly opened window appears with the
    // requested page.
    if (page)
        showPage(*page);
    show();
    raise();
    activateWindow();
}

void VKSettingsWindow::showPage(const QString& id)
{
    const auto found = std::find_if(pages_.begin(), pages_.end(), [&](const VKSettingsPage& p) { return p.id == id; });
    if (found == pages_.end())
        return;
    current_ = id;
    defaults_.setString(rememberKey, id);
    // Every item is visited, so the previous page's item is deselected in the same pass.
    for (auto it = items_.begin(); it != items_.end(); ++it)
        it.value()->setSelected(it.key() == id);

    // The old views are destroyed at once, not deferred, so a view must not call showPage from
    // inside its own signal handler.
    qDeleteAll(shown_);
    shown_.clear();
    // Clears what is left, such as the heading layout and the stretch. Deleting a layout does not
    // delete its widgets, so pageTitle_ and pageHelp_ survive as children of page_ and can be
    // added again below.
    while (QLayoutItem* item = column_->takeAt(0))
        delete item;

    // The help sits 4 points under the title; without help there is no gap.
    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    pageTitle_->setText(found->title);
    heading->addWidget(pageTitle_);
    pageHelp_->setText(found->help.value_or(QString()));
    // Without help the label is in no layout but may still be a child of page_, so it has to be
    // hidden or it would stay visible at its old place.
    pageHelp_->setVisible(found->help.has_value());
    if (found->help)
        heading->addWidget(pageHelp_);
    column_->addLayout(heading);
    // A page without `make` shows just its heading; shown_ is already empty from the clearing
    // above.
    if (found->make)
        shown_ = found->make();
    for (QWidget* view : shown_) {
        view->setMaximumWidth(pageWidth);
        // This makes page_ the parent of the view, while shown_ keeps the pointer so that the next
        // page change can delete it.
        column_->addWidget(view);
    }
    column_->addStretch(1);
    page_->setAccessibleName(found->title);
    // The pages share one scroll area, so without this a page would open at the offset left by the
    // one before.
    scroll_->verticalScrollBar()->setValue(0);
}
