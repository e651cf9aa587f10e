#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace TestSupport {

// A D-Bus session bus of the test's own, so that names a test takes cannot
// meet the programs other tests start on the shared one.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    QString address() const { return address_; }
    // `environment` with DBUS_SESSION_BUS_ADDRESS pointing at this bus.
    QProcessEnvironment environment(QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) const;

private:
    QProcess daemon_;
    QString address_;
};

} // namespace TestSupport
