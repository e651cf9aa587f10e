#pragma once

#include "planning/HomeFolders.h"
#include "planning/Scanner.h"

#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class FlatArea;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class VKRow;

// The main window's left column while a folder is open: the looked-after
// places with their file counts, the folders the plan will fill, and what the
// tidy leaves alone. It rebuilds only when what it shows has changed.
class PlacesBar : public QWidget {
    Q_OBJECT
public:
    struct Place {
        MainFolder folder;
        std::optional<int> count;
    };
    struct Suggested {
        QUuid id;
        QString name;
        QString symbol;
        int count = 0;
    };
    struct LeftAlone {
        QString name;
        QString reason;
    };

    explicit PlacesBar(QWidget* parent = nullptr);

    // The word beside a folder left as it is, saying why it was left.
    static QString reasonWord(Scanner::Skip reason);

    void show(const std::vector<Place>& places, const std::optional<QString>& current, const std::vector<Suggested>& buckets,
        const std::vector<LeftAlone>& leftAlone, int leftAloneCount);
    using QWidget::show;

    std::function<void(const QString& folder)> onOpen;
    std::function<void(const std::optional<QUuid>& bucketID)> onHover;

    // What the bar shows, for the owner's checks and for tests.
    std::optional<QUuid> lit() const { return lit_; }
    const QString& signature() const { return signature_; }
    QList<VKRow*> rows() const;
    // The headings in order ("Places", "Suggested folders", "Left alone").
    QStringList headings() const;
    // The "and N more" line, when shown.
    QLabel* moreLine() const { return more_; }
    int rebuilds() const { return rebuilds_; }
    int animations() const { return animations_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild(bool animate);
    QWidget* heading(const QString& text);

    QVBoxLayout* stack_;
    QScrollArea* scroll_;
    FlatArea* fill_;
    std::optional<QUuid> lit_;
    QString signature_;
    QLabel* more_ = nullptr;
    int rebuilds_ = 0;
    int animations_ = 0;

    // The arguments of the last show, kept so a suggested folder's click can show them again.
    std::vector<Place> places_;
    std::optional<QString> current_;
    std::vector<Suggested> buckets_;
    std::vector<LeftAlone> leftAlone_;
    int leftAloneCount_ = 0;
};
