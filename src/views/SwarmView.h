#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

class HoverTip;

// Where the sorted files went, on the done card: each of the biggest folders
// (and one grey group for the rest) is a round cluster of small dots. On first
// show every dot springs from a scattered grey start into its cluster and takes
// its folder's colour; then halos, names and counts fade in. One dot stands for
// a fixed step of files so there are never many more than 120.
class SwarmView : public QWidget {
    Q_OBJECT
public:
    struct Group {
        QString name;
        int files = 0;
        bool operator==(const Group&) const = default;
    };
    struct Dot {
        int group = 0;
        QPointF start;
        QPointF target;
        double delay = 0; // seconds after the entrance begins
        double paintDelay = 0;
    };

    explicit SwarmView(QWidget* parent = nullptr);

    static std::vector<Group> groups(const std::vector<std::pair<QString, int>>& pairs);
    static int filesPerDot(int total);
    static QString spoken(const std::vector<Group>& groups);
    static QString otherName();

    void show(const std::vector<Group>& groups);
    using QWidget::show;
    // The colour of the group at `index`, for the window's legend.
    QColor colour(int index) const;

    // What is drawn, for whoever inspects the view.
    const std::vector<Group>& shownGroups() const { return groups_; }
    int perDot() const { return perDot_; }
    const std::vector<Dot>& dots() const { return dots_; }
    const std::vector<QPointF>& centres() const { return centres_; }
    const std::vector<double>& radii() const { return radii_; }
    bool played() const { return played_; }
    // A dot's place and its colour's progress (0 grey … 1 its folder's) now.
    QPointF dotAt(int index) const;
    double labelOpacity() const;
    HoverTip* tip() const { return tip_; }
    // The text of a group's tip.
    QString tipText(int group) const;
    // A group's name as drawn (one line, or two with a line break) and the
    // boxes of its name and count. The names of a row where one takes two
    // lines are all that tall.
    QString shownName(int group) const;
    static QFont nameFont();
    double nameHeightOf(int row) const;
    QRectF nameBox(int group) const;
    QRectF countBox(int group) const;
    static constexpr double nameHeight = 15;

    // The height the clusters look best at; a card short of room may give it less.
    QSize sizeHint() const override { return {480, 230}; }
    // The height at which every cluster, with its name above and count below,
    // stands unsqueezed and no band is left empty.
    int fittingHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void build();
    double labelWidth() const;
    void play();
    void tick(int run);
    double elapsed() const;

    std::vector<Group> groups_;
    int perDot_ = 1;
    std::vector<Dot> dots_;
    std::vector<QPointF> centres_;
    std::vector<double> radii_;
    HoverTip* tip_;
    bool played_ = false;
    bool still_ = false;
    qint64 startMs_ = 0;
    QSize builtFor_;
    int run_ = 0;
};
