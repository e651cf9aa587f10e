#pragma once

#include "design/VKTone.h"

#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

class QAbstractButton;
class QMessageBox;
class QWidget;

// Builders over the desktop's standard alert. With a window the alert is
// window-modal on it; without one it stands alone. Each answers once.
namespace VKAlert {

// Builds the alert without showing it; the action button comes first.
QMessageBox* make(const QString& message, const std::optional<QString>& detail, const QString& action,
    const std::optional<QString>& cancel, bool destructive = false, VKTone tone = VKTone::warn,
    QWidget* parent = nullptr);
// With `over`, the question stands centred over that part of the window (the
// view it asks about) rather than under the window's header.
void confirm(const QString& message, const std::optional<QString>& detail, const QString& action,
    const QString& cancel, bool destructive, QWidget* window, std::function<void(bool)> done, QWidget* over = nullptr);
void problem(const QString& message, const std::optional<QString>& detail, QWidget* window,
    std::function<void()> retry = {});
// `done` gets the trimmed text, or none when cancelled or left blank.
void askForText(const QString& message, const std::optional<QString>& detail, const QString& placeholder,
    const QString& text, const QString& action, QWidget* window, std::function<void(std::optional<QString>)> done);

// Makes the alert window-modal on `window` (when given) and deleted once
// answered: a frameless card under the window's header with a shadow on the
// window. The caller opens it.
void attach(QMessageBox* alert, QWidget* window);
// A third button, set apart from the other two, for a choice that cannot be undone.
QAbstractButton* addOther(QMessageBox* alert, const QString& title, const QString& tooltip);
// Where the alert stands in `window`'s coordinates (for pictures of both).
QPoint placeIn(const QMessageBox* alert, const QWidget* window);

// The alert's buttons in order, first the action.
QList<QAbstractButton*> buttons(QMessageBox* alert);

} // namespace VKAlert
