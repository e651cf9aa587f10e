/*
 * Shows a blocking message box over one of the program's own windows, which it first brings
 * forward.
 */
#include "main/Alerts.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace Alerts {

void show(const QString& title, const QString& message)
{
    QWidget* front = QApplication::activeWindow();
    // No window is active while another program has focus, so the first visible top-level one
    // serves; with none, the box has no parent.
    if (!front) {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows)
            if (window->isVisible()) {
                front = window;
                break;
            }
    }
    if (front) {
        front->raise();
        front->activateWindow();
    }
    QMessageBox box(front);
    box.setIcon(QMessageBox::Information);
    box.setText(title);
    box.setInformativeText(message);
    box.setTextFormat(Qt::PlainText);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

} // namespace Alerts
