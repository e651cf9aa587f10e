#pragma once

#include "suite/FileLink.h"

#include <functional>

class QMessageBox;
class QWidget;

// The person's say over a file a sibling program hands over to be filed.
namespace FileConsent {

// The question as an alert, not yet shown: "Move" first (Return), "Leave it
// where it is" (Escape).
QMessageBox* makeQuestion(const FileLink::Question& question, QWidget* parent = nullptr);
// Shows it on the window (alone without one); `done` gets true for "Move", once.
void ask(const FileLink::Question& question, QWidget* window, std::function<void(bool)> done);

} // namespace FileConsent
