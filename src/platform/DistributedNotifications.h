#pragma once

#include <QString>

// Notifications to the maker's other programs: a D-Bus session-bus signal
// Posted(name, payloadJson) on /com/varnok, interface com.varnok.Notifications.
namespace DistributedNotifications {

// Posts at once; without a session bus nothing is posted and nothing fails.
void post(const QString& name, const QString& payloadJson = {});

} // namespace DistributedNotifications
