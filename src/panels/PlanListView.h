#pragma once

#include "core/DariVado.h"
#include "core/VizeVuzi.h"
#include "views/CentreView.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class PlanRow;
class QScrollArea;
class QVBoxLayout;
class Thumbnails;
class VKScoreRing;
class VKText;

// The plan as a list: the folder's score, name, verdict and one sentence on
// what the plan will do, then one row per planned folder grouped under its
// family. It never changes the plan: every action leaves through a callback,
// and it rebuilds only when something it shows has changed.
class PlanListView : public QWidget, public CentreView {
    Q_OBJECT
public:
    explicit PlanListView(QWidget* parent = nullptr);

    void show(const QString& folderName, std::optional<int> score, const VizeVuzi& plan,
        const std::vector<DariVado>& items, const QSet<QUuid>& away);
    using QWidget::show;

    // A row was clicked: its files that have not moved yet, in the folder's order.
    std::function<void(const QList<QUuid>& fileIDs)> onCheck;
    std::function<void(const QUuid& bucketID)> onToggle;

    // Where the rows get their pictures; none leaves the squares empty.
    void setThumbnails(Thumbnails* thumbnails) { thumbnails_ = thumbnails; }

    // As a centre view of the main window.
    QWidget* widget() override { return this; }
    void show(const CentreState& state) override;

    // What the list shows, for the owner's checks and for tests.
    const QString& signature() const { return signature_; }
    QList<PlanRow*> rows() const;
    // The family headings in order.
    QStringList families() const;
    VKText* headline() const { return headline_; }
    VKText* subtitle() const { return subtitle_; }
    VKText* overline() const { return overline_; }
    VKScoreRing* ring() const { return ring_; }
    int rebuilds() const { return rebuilds_; }

    // The sentence under the headline for a plan (no folders, all sorted, or counts).
    static QString sentence(bool hasFolders, int total, int folders);

private:
    void rebuild(const QString& folderName, std::optional<int> score, const VizeVuzi& plan,
        const std::vector<DariVado>& items, const QSet<QUuid>& away);
    void clearColumn();

    QScrollArea* scroll_;
    QVBoxLayout* column_;
    VKScoreRing* ring_;
    VKText* overline_;
    VKText* headline_;
    VKText* subtitle_;
    QWidget* top_;
    QString signature_;
    Thumbnails* thumbnails_ = nullptr;
    int rebuilds_ = 0;
};
