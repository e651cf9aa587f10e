#pragma once

#include "sheets/VKConnectSheet.h"
#include "suite/ScanLink.h"

#include <QString>
#include <functional>
#include <vector>

class QMessageBox;
class QWidget;

// The person's say over a sibling's folder scan: the question for a request
// whose sender is not known, and the connect sheet for a signed sibling that
// asks for the first time.
namespace ScanConsent {

// What the connect sheet says the sibling will be able to do.
const std::vector<VKPermission>& permissions();

QString message(const ScanLink::Request& request);
QString detail(const ScanLink::Request& request);

// The question as an alert, not yet shown: "Allow once" first (Return),
// "Don't allow" (Escape).
QMessageBox* makeQuestion(const ScanLink::Request& request, QWidget* parent = nullptr);
// Shows it on the window (alone without one); the answer comes once.
void ask(const ScanLink::Request& request, QWidget* window, std::function<void(ScanLink::Answer)> done);
// The connect sheet; true when the person connected.
void connect(const VKTrust::App& app, std::function<void(bool)> done);

} // namespace ScanConsent
