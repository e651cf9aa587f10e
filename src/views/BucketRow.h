#pragma once
#include "core/Bucket.h"

#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;

// One planned folder in the side list: its include tick, its name (edited in
// place), why it exists and how many files will go there.
class BucketRow : public QWidget {
    Q_OBJECT
public:
    BucketRow(const Bucket& bucket, int count, QWidget* parent = nullptr);

    void update(const Bucket& bucket, int count);
    void setCount(int count);

    QUuid bucketID() const { return id_; }
    QString name() const;
    QString countText() const;
    bool isTicked() const;
    // What the person's edit does once it is done (tests call it directly).
    void commitName(const QString& typed);
    void clickTick();

    std::function<void(const QUuid& bucketID, const QString& name)> onRename;
    std::function<void(const QUuid& bucketID)> onToggle;
    std::function<void(const std::optional<QUuid>& bucketID)> onHover;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paintColors();

    QUuid id_;
    QCheckBox* tick_;
    QLineEdit* name_;
    QLabel* reason_;
    QLabel* count_;
};
