#pragma once

#include "design/VK.h"
#include "design/VK.h"
#include "moves/FeedQueue.h"

#include <QWidget>
#include <optional>

class QVBoxLayout;
class VKOrbLoader;
class VKText;

// The running narration of the main window while it reads, plans and sorts:
// a loader, a headline and a step line, and under them a short column of
// one-line messages that appear at a steady pace, the newest at the bottom and
// the older ones fading. A burst of lines waits in a bounded queue, so the
// narration never lags far behind the work. Paced by the shared Clock.
class ActivityFeed : public QWidget {
    Q_OBJECT
public:
    static constexpr int shown = 9;

    explicit ActivityFeed(QWidget* parent = nullptr);

    // Queues a line; on an idle feed it shows at once. `notable` lines report
    // something learned and outlast plain ones when the queue overflows.
    void say(const QString& text, const QString& symbol, const VKColor& color = VK::text2(), bool notable = true);
    // The headline, the step line and, while files are read, the fraction read.
    void status(const QString& headline, const QString& step, std::optional<double> progress = std::nullopt);
    // Empties the queue and the column; the pace stops at its next tick.
    void clear();

    bool isFeeding() const { return queue_.isFeeding(); }
    int waiting() const { return queue_.waiting(); }
    int rowCount() const;
    QString rowText(int row) const;
    double rowOpacity(int row) const;
    QColor rowTextColor(int row) const;
    VKOrbLoader* loader() const { return loader_; }
    VKText* headline() const { return headline_; }
    VKText* detail() const { return detail_; }

private:
    struct Line {
        QString text;
        QString symbol;
        VKColor color;
        bool notable = true;
    };
    void next();
    void scheduleTick();
    void refade();

    FeedQueue<Line> queue_;
    VKOrbLoader* loader_ = nullptr;
    VKText* headline_ = nullptr;
    VKText* detail_ = nullptr;
    QVBoxLayout* column_ = nullptr;
};
