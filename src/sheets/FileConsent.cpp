/*
 * Puts a file question to the person as a two-button alert and passes the answer to a callback
 * when the alert finishes.
 */
#include "sheets/FileConsent.h"

#include "design/VKAlert.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace FileConsent {

QMessageBox* makeQuestion(const FileLink::Question& question, QWidget* parent)
{
    QMessageBox* alert = VKAlert::make(question.message, question.informative, FileLink::moveButton, FileLink::leaveButton,
        false, VKTone::info, parent);
    alert->setObjectName(QStringLiteral("fileQuestion"));
    return alert;
}

void ask(const FileLink::Question& question, QWidget* window, std::function<void(bool)> done)
{
    QMessageBox* alert = makeQuestion(question);
    VKAlert::attach(alert, window);
    QObject::connect(alert, &QMessageBox::finished, alert, [alert, done = std::move(done)] {
        const QList<QAbstractButton*> buttons = VKAlert::buttons(alert);
        // The first button is the one that moves. If the alert ends with another button or with
        // none, the answer is false and the file stays.
        const bool move = !buttons.isEmpty() && alert->clickedButton() == buttons.first();
        if (done)
            done(move);
    });
    alert->open();
}

} // namespace FileConsent
