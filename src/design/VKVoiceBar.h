#pragma once

#include "design/VK.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class VKButton;
class VKIconButton;
class VKText;

// The kit's recording strip for voice input: a pulsing record dot, level bars
// that scroll towards the time as levels arrive, the elapsed time, a stop
// button and, when given a title, a done button. The owner feeds levels and
// learns from onStop and onDone how recording ended.
class VKVoiceBar : public QWidget {
    Q_OBJECT
public:
    explicit VKVoiceBar(int count = 36, const std::optional<QString>& done = std::nullopt, QWidget* parent = nullptr);

    std::function<void()> onStop;
    std::function<void()> onDone;

    // A level in decibels as a 0 to 1 bar height: -50 dB and below are silent.
    static double level(float decibels);

    // Starts from zero: no levels, "0:00", the dot pulsing.
    void start();
    // Drops the oldest level and adds `level` (kept within 0.04 and 1).
    void push(double level);
    // Stops the time and the pulse.
    void finishClock();

    const std::vector<double>& levels() const { return levels_; }
    int count() const { return count_; }
    bool isRecording() const { return recording_; }
    QString timeText() const;
    VKIconButton* stopButton() const { return stopButton_; }
    VKButton* doneButton() const { return doneButton_; }
    QWidget* dot() const { return dot_; }

    struct Bar {
        QRectF frame;
        double opacity = 1;
    };
    // Where each bar ends up (empty when the strip is too narrow for them).
    const std::vector<Bar>& bars() const { return bars_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutBars(bool animated);
    void tick(quint64 run);
    void showTime();
    QRectF mirrored(const QRectF& frame) const;

    int count_;
    std::vector<double> levels_;
    std::vector<Bar> bars_;
    std::vector<QRectF> barsFrom_;  // where an animated layout started
    qint64 movedAt_ = 0;            // clock milliseconds of that start
    VKText* time_;
    QWidget* dot_;
    VKIconButton* stopButton_;
    VKButton* doneButton_ = nullptr;
    qint64 started_ = 0;
    bool recording_ = false;
    quint64 run_ = 0; // a newer start() or finishClock() ends the older clock
};
