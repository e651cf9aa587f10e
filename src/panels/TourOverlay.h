#pragma once

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class VKButton;
class VKCard;
class VKText;

// A spotlight tour over a window's content: everything is dimmed except a
// rounded hole round the control a step talks about, an accent ring traces the
// hole, and a card tells the step with progress dots, Back, Next and "End tour".
// A step may prepare the window first and wait until it is ready. Finishing or
// ending the tour remembers that the tour was seen, except in scripted runs.
class TourOverlay : public QWidget {
    Q_OBJECT
public:
    struct Step {
        QString title;
        QString words;
        std::function<QWidget*()> target;   // none: a centred card without a hole
        std::function<void()> before;       // each time the step is shown
        std::function<bool()> ready;        // none: always ready
        std::optional<QString> button;      // the Next label of this step
    };
    inline static const QString seenKey = QStringLiteral("tourSeen");
    // Whether a scripted run is going on (then nothing is remembered).
    static std::function<bool()> scriptRuns;

    explicit TourOverlay(std::vector<Step> steps);
    ~TourOverlay() override;

    void start(QWidget* over);
    void close();
    std::function<void()> onFinish;
    // Places on screen (global coordinates) the card moves up or down to stay
    // clear of when it stands beside a spotlight: the radar's tiles, so no
    // folder's ring or name is cut.
    std::function<QList<QRect>()> keepClear;

    void nextPressed();
    void backPressed();
    void finish();

    int index() const { return index_; }
    const std::vector<Step>& steps() const { return steps_; }
    bool isWaiting() const { return waiting_; }
    bool isFinished() const { return finished_; }
    QRectF hole() const { return hole_; }
    QWidget* card() const;
    VKButton* nextButton() const { return next_; }
    VKButton* backButton() const { return back_; }
    VKButton* endButton() const { return end_; }
    QString heading() const;
    QString words() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(int index);
    void poll(int index);
    void spotlight(QWidget* target, bool animated);
    void placeCard();
    // The card's place moved up or down, inside `room` and off the spotlight,
    // as little as it takes to stand clear of `keepClear`; where nothing is
    // clear, the place that covers the least of it.
    QRectF clearOfFigures(const QRectF& card, const QRectF& room) const;
    QRectF holeNow() const;
    void holeFrames();
    double shadeOpacity() const;
    void fadeFrames();

    std::vector<Step> steps_;
    int index_ = 0;
    QRectF hole_;
    QRectF holeFrom_;
    qint64 holeStart_ = 0;
    bool holeMoving_ = false;
    VKCard* card_ = nullptr;
    QWidget* dots_ = nullptr;
    VKText* heading_ = nullptr;
    VKText* words_ = nullptr;
    VKButton* end_ = nullptr;
    VKButton* back_ = nullptr;
    VKButton* next_ = nullptr;
    bool waiting_ = false;
    int waitGeneration_ = 0;
    bool finished_ = false;
    QSize placedFor_;
    double fadeFrom_ = 1, fadeTo_ = 1;
    qint64 fadeStart_ = 0;
    double fadeSeconds_ = 0;
    QPointer<QWidget> over_;
};
