#pragma once

#include <QMap>
#include <QWidget>
#include <functional>
#include <optional>

class Defaults;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class VKSettingsSidebarItem;
class VKText;

// One page of the kit's settings window; it builds its views each time it shows.
struct VKSettingsPage {
    QString id;
    QString title;
    QString symbol;
    std::optional<QString> help;
    std::function<QList<QWidget*>()> make;
};

// A settings window with a sidebar of pages and the chosen page's title, help
// and content in a scroll area. The last page shown is remembered.
class VKSettingsWindow : public QWidget {
    Q_OBJECT
public:
    static inline const QString rememberKey = QStringLiteral("VKSettingsLastPage");
    static constexpr QSize size {880, 580};
    static constexpr QSize minSize {760, 460};
    static constexpr int pageWidth = 560;

    // `pages` must hold at least one page.
    VKSettingsWindow(const QString& appName, QList<VKSettingsPage> pages, Defaults& defaults, QWidget* parent = nullptr);

    void present(const std::optional<QString>& page = std::nullopt);
    // Shows that page; an id no page has changes nothing.
    void showPage(const QString& id);
    QString current() const { return current_; }

    VKSettingsSidebarItem* item(const QString& id) const { return items_.value(id); }
    QLabel* pageTitle() const;
    QLabel* pageHelp() const;
    // The views the current page made.
    QList<QWidget*> pageViews() const { return shown_; }
    QScrollArea* scroll() const { return scroll_; }

private:
    QList<VKSettingsPage> pages_;
    Defaults& defaults_;
    QString current_;
    QMap<QString, VKSettingsSidebarItem*> items_;
    QScrollArea* scroll_;
    QWidget* page_;
    QVBoxLayout* column_;
    VKText* pageTitle_;
    VKText* pageHelp_;
    QList<QWidget*> shown_;
};
