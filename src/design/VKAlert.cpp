#include "design/VKAlert.h"

#include "design/StockPalette.h"
#include "design/VKField.h"
#include "design/VKWords.h"
#include "core/L.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon iconFor(bool destructive, VKTone tone)
{
    if (destructive || tone == VKTone::danger)
        return QMessageBox::Critical;
    return tone == VKTone::warn ? QMessageBox::Warning : QMessageBox::Information;
}

// Shows the alert window-modal on `window` (alone without one) and hands the
// index of the chosen button to `chosen` once.
void run(QMessageBox* alert, QWidget* window, std::function<void(int)> chosen)
{
    alert->setAttribute(Qt::WA_DeleteOnClose);
    if (window) {
        alert->setParent(window->window(), alert->windowFlags());
        alert->setWindowModality(Qt::WindowModal);
    }
    QObject::connect(alert, &QMessageBox::finished, alert, [alert, chosen = std::move(chosen)] {
        const int index = int(VKAlert::buttons(alert).indexOf(alert->clickedButton()));
        if (chosen)
            chosen(index);
    });
    alert->open();
}

} // namespace

namespace VKAlert {

QList<QAbstractButton*> buttons(QMessageBox* alert)
{
    QList<QAbstractButton*> ordered;
    for (const char* name : {"vk.action", "vk.cancel"})
        if (auto* button = alert->findChild<QAbstractButton*>(QString::fromLatin1(name)))
            ordered << button;
    return ordered;
}

QMessageBox* make(const QString& message, const std::optional<QString>& detail, const QString& action,
    const std::optional<QString>& cancel, bool destructive, VKTone tone, QWidget* parent)
{
    auto* alert = new QMessageBox(parent);
    StockPalette::follow(alert);
    alert->setTextFormat(Qt::PlainText);
    alert->setText(message);
    alert->setInformativeText(detail.value_or(QString()));
    alert->setIcon(iconFor(destructive, tone));
    QPushButton* first = alert->addButton(action, destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    first->setObjectName(QStringLiteral("vk.action"));
    if (cancel) {
        QPushButton* second = alert->addButton(*cancel, QMessageBox::RejectRole);
        second->setObjectName(QStringLiteral("vk.cancel"));
        alert->setEscapeButton(second);
        if (destructive) {
            // Return must not destroy anything by accident.
            first->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace));
            alert->setDefaultButton(second);
        } else {
            alert->setDefaultButton(first);
        }
    } else if (!destructive) {
        alert->setDefaultButton(first);
    }
    // Without a floor the box wraps a short question into a narrow column.
    if (auto* grid = qobject_cast<QGridLayout*>(alert->layout()))
        grid->addItem(new QSpacerItem(360, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
            grid->columnCount());
    return alert;
}

void confirm(const QString& message, const std::optional<QString>& detail, const QString& action,
    const QString& cancel, bool destructive, QWidget* window, std::function<void(bool)> done)
{
    QMessageBox* alert = make(message, detail, action, cancel, destructive, destructive ? VKTone::danger : VKTone::warn);
    run(alert, window, [done = std::move(done)](int index) {
        if (done)
            done(index == 0);
    });
}

void problem(const QString& message, const std::optional<QString>& detail, QWidget* window, std::function<void()> retry)
{
    QMessageBox* alert = retry ? make(message, detail, VKWords::tryAgain(), VKWords::cancel(), false, VKTone::danger)
                               : make(message, detail, L::t(QStringLiteral("OK"), QStringLiteral("حسنًا")),
                                   std::nullopt, false, VKTone::danger);
    alert->setIcon(QMessageBox::Critical);
    run(alert, window, [retry = std::move(retry)](int index) {
        if (index == 0 && retry)
            retry();
    });
}

void askForText(const QString& message, const std::optional<QString>& detail, const QString& placeholder,
    const QString& text, const QString& action, QWidget* window, std::function<void(std::optional<QString>)> done)
{
    QMessageBox* alert = make(message, detail, action, VKWords::cancel(), false, VKTone::info);
    auto* field = new VKField(placeholder, text, false, alert);
    field->setFixedWidth(300);
    // The field goes under the texts, beside nothing, above the buttons.
    auto* grid = qobject_cast<QGridLayout*>(alert->layout());
    auto* box = alert->findChild<QDialogButtonBox*>();
    if (grid && box) {
        const int index = grid->indexOf(box);
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        grid->removeWidget(box);
        grid->addWidget(field, row, 1, 1, grid->columnCount() - 1);
        grid->addWidget(box, row + 1, column, rows, columns);
    }
    run(alert, window, [field, done = std::move(done)](int index) {
        const QString typed = field->text().trimmed();
        if (done)
            done(index == 0 && !typed.isEmpty() ? std::optional<QString>(typed) : std::nullopt);
    });
    field->setFocus();
}

} // namespace VKAlert
