#pragma once

#include "core/Bucket.h"
#include "views/Tweens.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class TickView;
class WrappingField;

// One planned folder in the side list: its symbol, its name (renamed in place),
// why it exists, how many files will go there and its include tick. It reports
// a rename, a tick and hovering; the owner changes the plan and calls update().
class BucketRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 48;

    BucketRow(const Bucket& bucket, int count, QWidget* parent = nullptr);

    void update(const Bucket& bucket, int count);
    using QWidget::update;
    void setCount(int count);
    // A file landed here: the count becomes `countingFrom`, or one more, and the icon bounces.
    void receive(std::optional<int> countingFrom);
    // The centre of the icon in `view`'s coordinates: where flying files land.
    QPointF landingPoint(const QWidget* view) const;

    QUuid bucketID() const { return bucketID_; }
    int count() const { return count_; }
    QString name() const;
    QString reasonText() const;
    QString countText() const;
    QString nameToolTip() const;
    bool isTicked() const;
    double alpha() const { return alpha_; }
    double iconScale() const { return iconScale_; }
    bool isEditing() const;
    // Opens the name for editing, as a click on it does.
    void beginEditing();
    // What the person's edit does once it ends (tests call it directly): the
    // name the gate made goes to onRename; a name it refuses is not reported,
    // and false keeps the field open with the reason below it.
    bool commitName(const QString& typed);
    // Why the typed name was refused; empty when it was not.
    QString problemText() const;
    void clickTick();

    std::function<void(const QUuid& bucketID, const QString& name)> onRename;
    std::function<void(const QUuid& bucketID)> onToggle;
    std::function<void(const std::optional<QUuid>& bucketID)> onHover;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintColors();
    void setAlpha(double alpha);
    void finishEditing();
    void closeEditor();

    QUuid bucketID_;
    QWidget* icon_;
    WrappingField* name_;
    QLineEdit* editor_;
    QLabel* reason_;
    QLabel* problem_;
    QLabel* countLabel_;
    TickView* tick_;
    QPushButton* include_;
    QString symbolName_;
    int count_ = 0;
    double alpha_ = 1;
    double iconScale_ = 1;
    Tweens tweens_;
};
