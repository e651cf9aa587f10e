#pragma once

#include "design/Card.h"
#include "run/TidyRun.h"

#include <vector>

class QLabel;
struct Bucket;

// The card that closes a sort: what was done, the score counting up to its new
// value, where the files went, and a way back. The window decides when it shows
// and when it goes; the card only reports what the person pressed.
class DoneCard : public Card {
    Q_OBJECT
public:
    explicit DoneCard(QWidget* parent = nullptr);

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

private:
    void fillLegend(const TidyRun::SortResult& result, const std::vector<Bucket>& buckets);

    QLabel* detail_ = nullptr;
    QLabel* score_ = nullptr;
    QLabel* scoreNote_ = nullptr;
    QWidget* legend_ = nullptr;
};
