#pragma once

#include "design/Card.h"
#include "run/TidyRun.h"

#include <QPointer>
#include <vector>

class QLabel;
class SwarmView;
class VKIconButton;
struct Bucket;

// The card that closes a sort: what was done, the score counting up to its new
// value, where the files went, and a way back. The window decides when it shows
// and when it goes; the card only reports what the person pressed.
class DoneCard : public Card {
    Q_OBJECT
public:
    explicit DoneCard(QWidget* parent = nullptr);

    // Floats the card, centred, over `view` (outside its layout).
    void floatOver(QWidget* view);
    // A panel of the view that says what the card says (the map's score):
    // hidden while the card shows, so the two never lie over each other.
    void hideWhileShown(QWidget* covered);

    // Fills the card from a finished sort and shows it; `buckets` names and
    // colours the legend's folders.
    void present(const TidyRun::SortResult& result, const std::vector<Bucket>& buckets);
    // Fades out; `closed` follows once the card is hidden.
    void dismiss();
    bool isShown() const { return !isHidden(); }
    QString detail() const;

Q_SIGNALS:
    void undoRequested();
    void showRequested();
    void closeRequested();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fillLegend();
    void centre();

    QLabel* check_ = nullptr;
    SwarmView* swarm_ = nullptr;
    VKIconButton* close_ = nullptr;

    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* score_ = nullptr;
    QLabel* scoreNote_ = nullptr;
    QWidget* legend_ = nullptr;
    QPointer<QWidget> covered_;
};
