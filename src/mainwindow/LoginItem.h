#pragma once
#include <QString>

// Opening the program at login: an XDG autostart entry of the program's own.
namespace LoginItem {
QString entryPath(); // $XDG_CONFIG_HOME/autostart/varnok-dossa.desktop
bool opensAtLogin();
// Failures are logged; reading opensAtLogin() again shows what holds.
void setOpensAtLogin(bool on);
} // namespace LoginItem
