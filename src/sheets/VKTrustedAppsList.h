#pragma once

#include <QStringList>
#include <QWidget>
#include <optional>

class QCheckBox;
class QLabel;

// The maker's programs the person lets in without asking, one tick each (all
// but this program): unticking one turns it off, so its requests are treated
// as a stranger's. Every row shows, installed or not; an installed program
// shows its icon. Reads the settings once; every tick writes through at once.
class VKTrustedAppsList : public QWidget {
    Q_OBJECT
public:
    explicit VKTrustedAppsList(const std::optional<QString>& own, QWidget* parent = nullptr);

    QStringList ids() const { return ids_; }
    QCheckBox* box(int row) const;
    QLabel* icon(int row) const;

private:
    void toggled(int row, bool ticked);

    QStringList ids_;
    QList<QCheckBox*> boxes_;
    QList<QLabel*> icons_;
};
