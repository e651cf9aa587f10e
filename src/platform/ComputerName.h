#pragma once

#include <QString>

// What the person calls this computer: the pretty host name the desktop sets
// (systemd-hostnamed, else /etc/machine-info), else the host name; empty when
// there is none. Asked once per process: the bus call may take a moment.
namespace ComputerName {

QString current();
// The PRETTY_HOSTNAME of a machine-info text (shell-style quotes removed).
QString prettyFromMachineInfo(const QByteArray& text);

} // namespace ComputerName
