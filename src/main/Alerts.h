#pragma once

#include <QString>

// The plain modal message.
namespace Alerts {

// Brings the program to the front and shows the message until dismissed.
void show(const QString& title, const QString& message);

} // namespace Alerts
