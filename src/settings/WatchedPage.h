#pragma once

#include "planning/RuleStore.h"
#include "settings/SettingsHooks.h"

#include <QWidget>

class QVBoxLayout;
class VKButton;

// The folders whose new files the watcher sorts by the person's rules: add
// Downloads in one click or any other folder, stop watching one. Each change
// is stored, the watcher follows the new list and the tray icon is brought
// up to date.
class WatchedPage : public QWidget {
    Q_OBJECT
public:
    WatchedPage(SupportFolder support, const SettingsHooks& hooks, QWidget* parent = nullptr);

    void refreshWatched();
    void watchDownloads();
    void addWatched();
    void removeWatched(int position);

    QVBoxLayout* list() const { return list_; }
    VKButton* downloadsButton() const { return downloads_; }
    VKButton* addButton() const { return add_; }

    // "~/…" for a path inside the home folder.
    static QString abbreviated(const QString& path);

private:
    QWidget* row(const QString& path, int position);
    // Adds `folder` unless it is listed already, under this or another spelling.
    void addFolder(const QString& folder);
    void apply(const QStringList& folders);

    RuleStore store_;
    const SettingsHooks& hooks_;
    QVBoxLayout* list_;
    VKButton* downloads_;
    VKButton* add_;
};
