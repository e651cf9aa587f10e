#pragma once

#include <QColor>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QVBoxLayout;
class VKGlassView;
class VKOrbLoader;
class VKScoreRing;

// The small glass panel in the map's top-leading corner: a working line with a
// spinner while a folder is read, the organising score counted up with its band
// words, up to six chips of what reading found, and the time a sort saved. It
// only shows: the pointer passes through it to the map beneath. Count-ups run on
// the injectable clock.
class MapOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 250;
    static constexpr int maxFound = 6;

    explicit MapOverlay(QWidget* parent = nullptr);

    // The working line; none hides the spinner and keeps the last line.
    void working(const std::optional<QString>& text);
    // Back to waiting before a new folder is read.
    void reset();
    // Counts the ring and its words from the value on display to `score`.
    void setScore(int score);
    // Where, in the overlay's own coordinates, the next chip of `chipWidth` appears.
    QPointF nextFoundCentre(double chipWidth);
    // One found chip; the dot is always the accent, whatever `color` says.
    static QWidget* chip(const QString& text, const QColor& color);
    void addFound(const QString& text, const QColor& color);
    // Counts the time saved up; none or not above 0 hides the section.
    void showSaved(std::optional<double> seconds);

    VKScoreRing* ring() const { return ring_; }
    QString word() const;
    bool spinnerShown() const;
    QStringList found() const;
    bool foundShown() const;
    QString saved() const;
    bool savedShown() const;
    bool counting() const { return heading_.has_value(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshSections();
    void setWord(const QString& text);
    void countTick(int run, int from, int to, qint64 startMs, double duration);
    void savedTick(int run, double seconds, qint64 startMs);
    void land(int score);

    VKGlassView* glass_;
    VKScoreRing* ring_;
    QLabel* word_;
    QLabel* foundTitle_;
    QWidget* foundList_;
    QVBoxLayout* foundLayout_;
    QLabel* savedTitle_;
    QLabel* saved_;
    VKOrbLoader* spinner_ = nullptr;
    std::optional<int> shown_;
    std::optional<int> showing_;
    std::optional<int> heading_;
    int counterRun_ = 0;   // a new count-up or a reset outdates the ticks of the old one
    bool counterLive_ = false;
    int savedRun_ = 0;
};
