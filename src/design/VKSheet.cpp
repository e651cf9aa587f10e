/*
 * Builds a titled panel with a row of buttons and runs it inside a dialog created for each
 * showing. present() moves the sheet into a new dialog and keeps the caller's callback; the cancel
 * and action buttons, and a rejection of the dialog, lead to answer(), which takes the sheet back
 * out, drops the dialog and calls the callback. sheetWindow_ and answer_ hold the state of one
 * showing, and answer() empties both before it calls out, so a second answer finds nothing to do.
 */
#include "design/VKSheet.h"

#include "design/VK.h"
#include "design/VKButton.h"
#include "design/VKLabel.h"
#include "design/VKWords.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The dialog a sheet is shown in: closing it any way answers "no".
class SheetDialog : public QDialog {
public:
    SheetDialog(QWidget* parent, VKSheet* sheet)
        : QDialog(parent)
        , sheet_(sheet)
    {
    }
    // QDialog sends Escape and the window's close button here. The base version is not called,
    // because answer() hides and deletes the dialog itself.
    void reject() override
    {
        if (sheet_)
            sheet_->cancelled();
    }

private:
    // The sheet may be destroyed before its dialog; the guarded pointer then reads as null and
    // reject() does nothing.
    QPointer<VKSheet> sheet_;
};

// Searches depth first in the order of the child lists, which need not be the order on screen.
// Null means there is no field to focus.
QLineEdit* firstEditableField(QWidget* root)
{
    for (QObject* child : root->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        if (auto* field = qobject_cast<QLineEdit*>(widget); field && !field->isReadOnly())
            return field;
        if (QLineEdit* inner = firstEditableField(widget))
            return inner;
    }
    return nullptr;
}

} // namespace

std::optional<QString> VKSheet::defaultCancel() { return VKWords::cancel(); }

// 300 becomes 480, 600 stays, 900 becomes 720.
int VKSheet::clampWidth(int width) { return std::clamp(width, 480, 720); }

VKSheet::VKSheet(const QString& title, const std::optional<QString>& help, QWidget* content,
    const std::optional<QString>& action, const std::optional<QString>& cancel, bool destructive,
    const QList<VKButton*>& extra, int width, QWidget* parent)
    : QWidget(parent)
    , titleLabel_(VKLabel(title, VKType::page(), VK::text()))
    , footer_(new QHBoxLayout)
    , width_(clampWidth(width))
{
    setFixedWidth(width_);
    auto* body = new QVBoxLayout;
    body->setSpacing(8);
    body->addWidget(titleLabel_);
    if (help) {
        // The 48 is the outer layout's two side margins of 24: a sheet 600 wide leaves 552 for the
        // help text.
        VKText* helpLabel = VKLabel(*help, VKType::body(), VK::text2(), 0, width_ - 48);
        body->addWidget(helpLabel);
    }
    if (content) {
        body->addSpacing(8); // 16 above the content in all
        body->addWidget(content);
    }

    footer_->setSpacing(8);
    for (VKButton* button : extra)
        footer_->addWidget(button);
    // The stretch separates the extra buttons at the leading end from cancel and action at the
    // trailing end.
    footer_->addStretch(1);
    if (cancel) {
        cancelButton_ = new VKButton(*cancel, VKButton::Kind::secondary);
        cancelButton_->setShortcut(QKeySequence(Qt::Key_Escape));
        connect(cancelButton_, &VKButton::clicked, this, &VKSheet::cancelled);
        footer_->addWidget(cancelButton_);
    }
    if (action) {
        primary_ = new VKButton(*action, destructive ? VKButton::Kind::danger : VKButton::Kind::primary);
        // Return is bound only to an action that is not destructive.
        if (!destructive)
            primary_->setShortcut(QKeySequence(Qt::Key_Return));
        connect(primary_, &VKButton::clicked, this, &VKSheet::accepted);
        footer_->addWidget(primary_);
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 28, 24, 20);
    outer->setSpacing(24);
    outer->addLayout(body);
    outer->addLayout(footer_);
    setAccessibleName(title);
}

// Titles come in layout order: extras, cancel, action. The stretch is a footer item too, but it
// has no widget, so the cast skips it.
QStringList VKSheet::buttonTitles() const
{
    QStringList titles;
    for (int i = 0; i < footer_->count(); ++i)
        if (auto* button = qobject_cast<VKButton*>(footer_->itemAt(i)->widget()))
            titles << button->text();
    return titles;
}

void VKSheet::dress(QDialog* dialog, const QString& title)
{
    dialog->setWindowTitle(title);
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::NonModal);
    auto paintBackground = [dialog] {
        VK::Drawing drawing(dialog);
        QPalette palette = dialog->palette();
        palette.setColor(QPalette::Window, VK::raised().resolved());
        dialog->setPalette(palette);
    };
    paintBackground();
    // The palette holds a resolved colour that would stay as it is when the appearance changes, so
    // the same lambda is registered to run again.
    VK::follow(dialog, paintBackground);
    dialog->setAutoFillBackground(true);
}

void VKSheet::present(QWidget* parentWindow, std::function<void(bool)> done)
{
    QWidget* parent = parentWindow ? parentWindow->window() : nullptr;
    auto* dialog = new SheetDialog(parent, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dress(dialog, titleLabel_->text());
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    setParent(dialog);
    layout->addWidget(this);
    // setParent() hides a widget, so the sheet has to be shown again to appear when the dialog
    // opens.
    show();

    // A tall sheet gets at most 70 % of its screen's free height.
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const int limit = heightCap(screen);
    adjustSize();
    // heightForWidth() is negative when the layout's height does not depend on its width, and the
    // size hint is used then. With 1000 free the limit is 700, so a wanted height of 820 is cut to
    // 700 and one of 500 stays.
    dialog->resize(width_, std::min(heightForWidth(width_) > 0 ? heightForWidth(width_) : sizeHint().height(), limit));
    // Window and callback are stored before open(), so an answer given while the dialog opens
    // already finds them.
    sheetWindow_ = dialog;
    answer_ = std::move(done);
    dialog->open();
    if (QLineEdit* field = firstEditableField(this))
        field->setFocus();
}

int VKSheet::heightCap(const QScreen* screen) { return screen ? heightCap(screen->availableGeometry().height()) : 630; }

// Whole numbers: 0.7 × 700 in floating point is a hair under 490.
int VKSheet::heightCap(int freeHeight) { return std::max(0, freeHeight) * 7 / 10; }

void VKSheet::answer(bool value)
{
    if (QDialog* dialog = sheetWindow_) {
        sheetWindow_.clear();
        // The sheet outlives its dialog so that it can be shown again.
        setParent(nullptr);
        dialog->hide();
        // Deletion waits for the event loop because this code may be running inside the dialog's
        // own reject() or a button's click.
        dialog->deleteLater();
    }
    // answer_ is emptied before the handler runs, so a handler that presents the sheet again does
    // not lose its new callback.
    if (auto handler = std::exchange(answer_, {}))
        handler(value);
}
