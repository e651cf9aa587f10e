#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace TestSupport {

// A real Secret Service (gnome-keyring-daemon, its login keyring made and
// unlocked) on the bus and in the home that `env` names, stopped with this
// object. Tests of the real keyring fail, never skip, when it cannot start:
// gnome-keyring is one of the packages the setup script installs.
class SecretService {
public:
    explicit SecretService(const QProcessEnvironment& env);
    ~SecretService();
    SecretService(const SecretService&) = delete;
    SecretService& operator=(const SecretService&) = delete;

    bool isRunning() const { return pid_ > 0; }
    // Why it is not running, in the daemon's or the bus's words.
    QString failure() const { return failure_; }

private:
    qint64 pid_ = 0;
    QString failure_;
};

} // namespace TestSupport
