#pragma once

#include "moves/NowDoing.h"

#include <QWidget>
#include <memory>
#include <optional>

class VKOrbLoader;
class VKText;
class NowDoingWords;

// The one live line of a running sort or put-back: what is being done right
// now, a small loader filled to the progress, and a counter of done over total
// that climbs smoothly instead of jumping. Hidden until a run starts.
class NowDoingLine : public QWidget {
    Q_OBJECT
public:
    explicit NowDoingLine(QWidget* parent = nullptr);
    ~NowDoingLine() override;

    // Resets the counter and shows the line: the verb and the number of files.
    void start(qint64 total, const QString& verb);
    // The sentence of the file that is leaving now (none keeps the last one) and the files done.
    void show(const std::optional<std::vector<NowDoing::Piece>>& sentence, qint64 done);
    void stop();

    // "Moving a.pdf to Docs", styled: NowDoing::words for the pieces.
    static std::vector<NowDoing::Piece> words(const QString& file, const QString& folder,
        const std::optional<QString>& newName, bool back)
    {
        return NowDoing::words(file, folder, newName, back);
    }

    qint64 total() const { return total_; }
    qint64 shownCount() const { return shown_; }
    QString sentence() const;
    QString counterText() const;
    VKOrbLoader* loader() const { return orb_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void countTo(qint64 target);
    void setShown(qint64 value);
    void easeTick(quint64 easing);

    VKOrbLoader* orb_ = nullptr;
    NowDoingWords* words_ = nullptr;
    VKText* count_ = nullptr;
    qint64 total_ = 0;
    qint64 shown_ = 0;
    quint64 easing_ = 0; // the running easing; a newer one or stop() ends it
    std::optional<NowDoing::CounterEase> ease_;
};
