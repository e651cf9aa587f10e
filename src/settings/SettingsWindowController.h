#pragma once

#include "core/SupportFolder.h"
#include "settings/SettingsHooks.h"

#include <QList>
#include <QWidget>

class AccountLink;
class AccountPage;
class GeneralPage;
class HistoryPage;
class ProjectsPage;
class QStackedWidget;
class QThreadPool;
class RulesPage;
class VKRow;
class WatchedPage;

namespace KnownProjects {
class Store;
}

// The one window where the person changes the program's standing choices:
// a header, a sidebar of six pages and the page chosen. Every control acts at
// once on the store it shows; nothing waits for a Save. The app makes it
// once and keeps it; each showing reads the history afresh. Main thread.
class SettingsWindowController : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize windowSize {864, 580};
    static constexpr int pageCount = 6;

    // What the pages read and write. The pools must outlive the window:
    // `moves` puts batches back, `background` reads the journal and asks
    // the language model.
    struct Stores {
        SupportFolder support;
        KnownProjects::Store& projects;
        QThreadPool& moves;
        QThreadPool& background;
    };

    SettingsWindowController(Stores stores, AccountLink& account, SettingsHooks hooks, QWidget* parent = nullptr);

    // Reads the history again, then shows the window in front.
    void showWindow();
    // Shows page 0 (General) to 5 (Account); any other number changes nothing.
    void showTab(int index);
    int currentTab() const;

    VKRow* sideRow(int index) const { return sideRows_.value(index); }
    GeneralPage* general() const { return general_; }
    ProjectsPage* projects() const { return projects_; }
    RulesPage* rules() const { return rules_; }
    WatchedPage* watched() const { return watched_; }
    HistoryPage* history() const { return history_; }
    AccountPage* account() const { return account_; }

private:
    QWidget* header();
    QWidget* sidebar();
    void addPage(QWidget* page, const QString& symbol, const QString& title);
    static SettingsHooks withDefaults(SettingsHooks hooks);

    SettingsHooks hooks_;
    bool placed_ = false;
    QStackedWidget* tabs_;
    QList<VKRow*> sideRows_;
    QWidget* sideStack_ = nullptr;
    GeneralPage* general_;
    ProjectsPage* projects_;
    RulesPage* rules_;
    WatchedPage* watched_;
    HistoryPage* history_;
    AccountPage* account_;
};
