#include "design/VKAlert.h"

#include "design/StockPalette.h"
#include "design/VKField.h"
#include "design/VKLayer.h"
#include "design/VKType.h"
#include "design/VKWords.h"
#include "core/L.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

namespace {

QMessageBox::Icon iconFor(bool destructive, VKTone tone)
{
    if (destructive || tone == VKTone::danger)
        return QMessageBox::Critical;
    return tone == VKTone::warn ? QMessageBox::Warning : QMessageBox::Information;
}

// Set on an alert's button while the keyboard has brought the focus to it.
const char* const keyboardFocus = "vkKeyboardFocus";

// A button of the alert in the kit's shape: the action filled with its tone,
// the cancel button quiet, both rounded like the kit's own buttons.
QString buttonSheet(const QColor& fill, const QColor& ink, const QColor& rim)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                          " padding: 5px 16px; min-width: 72px; min-height: 20px; max-height: 20px; font-weight: 600; }"
                          "QPushButton[vkKeyboardFocus=\"true\"] { border: 2px solid %4; }")
        .arg(fill.name(QColor::HexArgb), ink.name(QColor::HexArgb), rim.name(QColor::HexArgb),
            VK::accent().resolved().lighter(130).name(QColor::HexArgb));
}

// An alert's button shows the focus ring only when the keyboard brought the
// focus there, as the kit's own buttons do: the default button an alert
// focuses as it opens stays plain.
class KeyboardFocusRing : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            const bool ring = event->type() == QEvent::FocusIn && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason);
            if (button->property(keyboardFocus).toBool() != ring) {
                button->setProperty(keyboardFocus, ring);
                // A style sheet reads a property only when the widget is polished again.
                button->style()->unpolish(button);
                button->style()->polish(button);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// The desktop's grey buttons and stock icon give way to the kit's: the tone's
// symbol in its colour, the question in the heading face, the detail in the
// second ink, and kit buttons. Kept current with the appearance.
void dress(QMessageBox* alert, VKTone tone, bool destructive)
{
    auto apply = [alert, tone, destructive] {
        VK::Drawing drawing(alert);
        const VKTone mood = destructive ? VKTone::danger : tone;
        // The icon label keeps the alert's kind (its role for assistive
        // technology) and shows the kit's symbol instead of the stock one.
        auto* icon = alert->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
        if (const auto symbol = VKSymbol::image(VKTones::symbol(mood), 34, QFont::DemiBold); symbol && icon)
            icon->setPixmap(symbol->pixmap(VKTones::color(mood).resolved(), alert->devicePixelRatioF()));
        if (auto* message = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            message->setFont(VKType::heading());
        if (auto* detail = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            detail->setFont(VKType::body());
            QPalette palette = detail->palette();
            palette.setColor(QPalette::WindowText, VK::text2().resolved());
            detail->setPalette(palette);
        }
        const QColor action = destructive ? VK::danger().resolved() : VK::accent().resolved();
        for (QPushButton* button : alert->findChildren<QPushButton*>())
            if (!button->findChild<KeyboardFocusRing*>()) {
                button->setProperty(keyboardFocus, false);
                button->installEventFilter(new KeyboardFocusRing(button));
            }
        if (auto* button = alert->findChild<QPushButton*>(QStringLiteral("vk.action")))
            button->setStyleSheet(buttonSheet(action, VK::onAccent().resolved(), action));
        if (auto* button = alert->findChild<QPushButton*>(QStringLiteral("vk.cancel")))
            button->setStyleSheet(buttonSheet(VK::fill().resolved(), VK::text().resolved(), VK::line().resolved()));
    };
    apply();
    VK::follow(alert, apply);
}

constexpr qreal cardRadius = VKRadius::card;
// Room between the window's header and the card's top edge.
constexpr int headerGap = 10;

QPainterPath cardPath(const QRectF& area)
{
    QPainterPath path;
    path.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
    return path;
}

VKLayer::Shadow cardShadow()
{
    return {VK::shadow().resolved(), 1, QPointF(0, 10), 24};
}

// The soft shadow of the alert on the window it stands over. A child of that
// window, above its views, letting every click through (the alert is modal).
class Shade : public QWidget {
public:
    Shade(QMessageBox* alert, QWidget* window)
        : QWidget(window)
        , alert_(alert)
    {
        setObjectName(QStringLiteral("vk.alertShade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    void follow()
    {
        setGeometry(parentWidget()->rect());
        raise();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!alert_ || !alert_->isVisible())
            return;
        VK::Drawing drawing(this);
        const QRectF card(mapFromGlobal(alert_->geometry().topLeft()), QSizeF(alert_->size()));
        const VKLayer::Shadow shadow = cardShadow();
        const qreal ratio = devicePixelRatioF();
        const QImage picture = VKLayer::shadowPicture(card, cardRadius, shadow, ratio);
        QPainter painter(this);
        painter.drawImage(QRectF(VKLayer::shadowOrigin(card, shadow), QSizeF(picture.size()) / ratio), picture);
    }

private:
    QPointer<QMessageBox> alert_;
};

// An alert over a window stands as the kit's cards do: no desktop frame, a
// rounded raised surface with a hairline, a soft shadow on the window, just
// below the window's header and centred across it, where it covers neither
// the header nor the view's own top bar more than it must.
class CardAlert : public QObject {
public:
    CardAlert(QMessageBox* alert, QWidget* window)
        : QObject(alert)
        , alert_(alert)
        , window_(window)
        , shade_(new Shade(alert, window))
    {
        shade_->hide();
        alert->installEventFilter(this);
        window->installEventFilter(this);
    }
    ~CardAlert() override { delete shade_; }

    // Centred over this part of the window instead of under its header.
    void centreOver(QWidget* area)
    {
        area_ = area;
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == alert_) {
            switch (event->type()) {
            case QEvent::Paint:
                paintCard();
                break;
            case QEvent::Show:
            case QEvent::Resize:
                place();
                break;
            case QEvent::Hide:
                if (shade_)
                    shade_->hide();
                break;
            default:
                break;
            }
        } else if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
            place();
        }
        return false;
    }

private:
    void place()
    {
        if (!alert_ || !window_)
            return;
        QPoint at((window_->width() - alert_->width()) / 2, int(VKWindow::toolbarHeight) + headerGap);
        if (area_ && area_->isVisible())
            at = area_->mapTo(window_, area_->rect().center()) - QPoint(alert_->width() / 2, alert_->height() / 2);
        alert_->move(window_->mapToGlobal(at));
        alert_->setMask(QRegion(cardPath(QRectF(alert_->rect())).toFillPolygon().toPolygon()));
        if (shade_ && alert_->isVisible()) {
            shade_->follow();
            shade_->show();
        }
    }

    void paintCard()
    {
        VK::Drawing drawing(alert_);
        QPainter painter(alert_);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath path = cardPath(QRectF(alert_->rect()));
        painter.fillPath(path, VK::raised().resolved());
        painter.setPen(QPen(VK::line2().resolved(), 1));
        painter.drawPath(path);
    }

    QPointer<QMessageBox> alert_;
    QPointer<QWidget> window_;
    QPointer<Shade> shade_;
    QPointer<QWidget> area_;
};

// Shows the alert window-modal on `window` (alone without one) and hands the
// index of the chosen button to `chosen` once.
void run(QMessageBox* alert, QWidget* window, std::function<void(int)> chosen, QWidget* over = nullptr)
{
    VKAlert::attach(alert, window);
    if (over)
        for (QObject* child : alert->children())
            if (auto* card = dynamic_cast<CardAlert*>(child))
                card->centreOver(over);
    QObject::connect(alert, &QMessageBox::finished, alert, [alert, chosen = std::move(chosen)] {
        const int index = int(VKAlert::buttons(alert).indexOf(alert->clickedButton()));
        if (chosen)
            chosen(index);
    });
    alert->open();
}

} // namespace

namespace VKAlert {

void attach(QMessageBox* alert, QWidget* window)
{
    alert->setAttribute(Qt::WA_DeleteOnClose);
    if (!window)
        return;
    QWidget* top = window->window();
    // QMessageBox sets its own window kind with the modality, so the frame
    // goes after it.
    alert->setWindowModality(Qt::WindowModal);
    alert->setParent(top, Qt::Dialog | Qt::FramelessWindowHint);
    alert->setAttribute(Qt::WA_TranslucentBackground);
    // The card's padding, around the box's own margins.
    alert->setContentsMargins(14, 12, 14, 8);
    new CardAlert(alert, top);
}

QAbstractButton* addOther(QMessageBox* alert, const QString& title, const QString& tooltip)
{
    QPushButton* other = alert->addButton(title, QMessageBox::DestructiveRole);
    other->setObjectName(QStringLiteral("vk.other"));
    other->setToolTip(tooltip);
    // Quiet like Cancel, its words in the danger colour: it cannot be undone.
    auto apply = [other] {
        VK::Drawing drawing(other);
        other->setStyleSheet(buttonSheet(VK::fill().resolved(), VK::danger().resolved(), VK::line().resolved()));
    };
    apply();
    VK::follow(other, apply);
    return other;
}

QPoint placeIn(const QMessageBox* alert, const QWidget* window)
{
    return window->mapFromGlobal(alert->geometry().topLeft());
}

QList<QAbstractButton*> buttons(QMessageBox* alert)
{
    QList<QAbstractButton*> ordered;
    for (const char* name : {"vk.action", "vk.cancel"})
        if (auto* button = alert->findChild<QAbstractButton*>(QString::fromLatin1(name)))
            ordered << button;
    return ordered;
}

namespace {

// An alert's selectable label finds its direction from the first letter it
// meets, even inside an isolated name, so an Arabic sentence that begins with
// a Latin name ("Varnok Dossa ٢٫٢ جاهز") would read from the left. Such a
// sentence starts with a right-to-left mark.
QString readingFromTheRight(const QString& text)
{
    if (text.isEmpty() || VKType::paragraphDirection(text, L::direction()) != Qt::RightToLeft)
        return text;
    const QChar::Direction first = text.front().direction();
    if (first == QChar::DirR || first == QChar::DirAL)
        return text;
    return QChar(0x200F) + text;
}

} // namespace

QMessageBox* make(const QString& message, const std::optional<QString>& detail, const QString& action,
    const std::optional<QString>& cancel, bool destructive, VKTone tone, QWidget* parent)
{
    auto* alert = new QMessageBox(parent);
    StockPalette::follow(alert);
    alert->setTextFormat(Qt::PlainText);
    alert->setText(readingFromTheRight(message));
    alert->setInformativeText(readingFromTheRight(detail.value_or(QString())));
    // The detail often names files too; Qt gives it no format of its own.
    if (auto* informative = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    alert->setIcon(iconFor(destructive, tone));
    QPushButton* first = alert->addButton(action, destructive ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    first->setObjectName(QStringLiteral("vk.action"));
    first->setToolTip(action);
    if (cancel) {
        QPushButton* second = alert->addButton(*cancel, QMessageBox::RejectRole);
        second->setObjectName(QStringLiteral("vk.cancel"));
        second->setToolTip(L::t(QStringLiteral("Close without doing anything"), QStringLiteral("أغلق دون فعل أي شيء")));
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
    dress(alert, tone, destructive);
    // Without a floor the box wraps a short question into a narrow column.
    if (auto* grid = qobject_cast<QGridLayout*>(alert->layout()))
        grid->addItem(new QSpacerItem(360, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
            grid->columnCount());
    return alert;
}

void confirm(const QString& message, const std::optional<QString>& detail, const QString& action,
    const QString& cancel, bool destructive, QWidget* window, std::function<void(bool)> done, QWidget* over)
{
    QMessageBox* alert = make(message, detail, action, cancel, destructive, destructive ? VKTone::danger : VKTone::warn);
    run(alert, window, [done = std::move(done)](int index) {
        if (done)
            done(index == 0);
    }, over);
}

void problem(const QString& message, const std::optional<QString>& detail, QWidget* window, std::function<void()> retry)
{
    QMessageBox* alert = retry ? make(message, detail, VKWords::tryAgain(), VKWords::cancel(), false, VKTone::danger)
                               : make(message, detail, L::t(QStringLiteral("OK"), QStringLiteral("حسنًا")),
                                   std::nullopt, false, VKTone::danger);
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
