#pragma once

#include "planning/FolderVerdict.h"
#include "panels/RoundedPanel.h"

#include <functional>

class TickView;
class VKText;

// One folder found inside the open folder: what the inspector decided about
// it, its counts, and a tick to tidy it inside itself too (unless it is locked
// or empty).
class SubfolderCard : public RoundedPanel {
    Q_OBJECT
public:
    SubfolderCard(const FolderVerdict& verdict, bool ticked, QWidget* parent = nullptr);

    std::function<void(const QString& folder, bool ticked)> onToggle;

    const FolderVerdict& verdict() const { return verdict_; }
    bool ticked() const { return ticked_; }
    TickView* tick() const { return tick_; }
    VKText* countsLabel() const { return counts_; }
    VKText* pillLabel() const { return pill_; }
    // The kind's colour, pill word and whether the tick shows.
    static const VKColor& colour(FolderVerdict::Kind kind);
    static QString word(FolderVerdict::Kind kind);
    // "3 files · 1 folder · 12 KB": English words and plain digits in both languages.
    static QString counts(const FolderVerdict& verdict);
    // The same, each count tied to its unit with no-break spaces, as the card shows it.
    static QString unbrokenCounts(const FolderVerdict& verdict);
    void toggle();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    static QStringList countParts(const FolderVerdict& verdict);
    void paintCard();

    FolderVerdict verdict_;
    bool ticked_;
    TickView* tick_;
    VKText* counts_;
    VKText* pill_;
};
