#pragma once

#include <QObject>

// Tells when the computer wakes from sleep: logind's PrepareForSleep(false)
// on the system bus. Without a system bus it stays silent.
class WakeWatch : public QObject {
    Q_OBJECT
public:
    explicit WakeWatch(QObject* parent = nullptr);

Q_SIGNALS:
    void woke();

private Q_SLOTS:
    void onPrepareForSleep(bool sleeping);
};
