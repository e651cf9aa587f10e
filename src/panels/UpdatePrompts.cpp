/*
 * Puts the updater's events on screen and carries the answer to an offer back to it. attach()
 * fills the updater's hooks with lambdas that call offer(), notice(), progress() and failure().
 * Message boxes are built by VKAlert::make and opened by show() without waiting for an answer.
 * Only an offer reports back, through answerOffer(); the other alerts have a single OK button. The
 * progress window opens when an install starts and closes when it ends, and a failure alert
 * follows if the outcome is false.
 */
#include "panels/UpdatePrompts.h"

#include "core/L.h"
#include "design/StockPalette.h"
#include "design/VK.h"
#include "design/VKAlert.h"
#include "design/VKOrbLoader.h"
#include "design/VKType.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>

namespace UpdatePrompts {

namespace {

QString ok() { return L::t(QStringLiteral("OK"), QStringLiteral("حسنًا")); }

// Window-modal on the window it belongs to, deleted once answered.
void show(QMessageBox* alert, QWidget* window)
{
    VKAlert::attach(alert, window);
    // open() returns at once, unlike exec(), so callers get the alert back while it is still on
    // screen and an answer can only arrive through its finished signal.
    alert->open();
}

// Alerts about the program's own copy show the download symbol in the accent
// colour rather than the tone's.
void markAsUpdate(QMessageBox* alert)
{
    // The symbol goes into the label QMessageBox uses for its icon, found by the object name Qt
    // gives it. If the label or the symbol is missing, the alert keeps the icon it was made with.
    auto apply = [alert] {
        auto* icon = alert->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
        if (const auto symbol = VKSymbol::image(QStringLiteral("arrow.down.to.line"), 34, QFont::DemiBold); symbol && icon)
            icon->setPixmap(symbol->pixmap(VK::accent().resolved(), alert->devicePixelRatioF()));
    };
    // Run once now so the symbol is there before the alert opens. The accent is resolved inside
    // the lambda, so each later run picks up the colour of that moment.
    apply();
    VK::follow(alert, apply);
}

// The nullopt stands where offer() passes its "Later" label, so there is one button and no answer
// to handle. aboutUpdates swaps the tone's icon for the download symbol.
QMessageBox* plain(const QString& message, const QString& detail, VKTone tone, QWidget* window, bool aboutUpdates = false)
{
    QMessageBox* alert = VKAlert::make(message, detail, ok(), std::nullopt, false, tone);
    if (aboutUpdates)
        markAsUpdate(alert);
    show(alert, window);
    return alert;
}

} // namespace

QMessageBox* offer(Updater& updater, const VarnokUpdate::Feed& feed, const About& about, QWidget* window)
{
    QMessageBox* alert = VKAlert::make(VarnokUpdate::offerTitle(feed, about.appName, about.currentVersion),
        VarnokUpdate::offerText(feed, about.currentVersion, about.currentBuild),
        L::t(QStringLiteral("Update Now"), QStringLiteral("حدّث الآن")), L::t(QStringLiteral("Later"), QStringLiteral("لاحقًا")),
        false, VKTone::info);
    markAsUpdate(alert);
    // The alert stays open after this function returns and may outlive the updater. The pointer
    // then turns null and the answer is dropped.
    QPointer<Updater> owner(&updater);
    // feed is captured by value because the caller's reference need not last until the person
    // answers.
    QObject::connect(alert, &QMessageBox::finished, alert, [alert, owner, feed] {
        // The first button is taken to be "Update Now". Every other way of finishing is reported
        // as false, so the updater hears a refusal too. The empty check comes first because
        // first() must not be called on an empty list.
        const QList<QAbstractButton*> buttons = VKAlert::buttons(alert);
        if (owner)
            owner->answerOffer(feed, !buttons.isEmpty() && alert->clickedButton() == buttons.first());
    });
    show(alert, window);
    return alert;
}

QMessageBox* notice(Updater::Notice notice, const About& about, QWidget* window)
{
    // The switch has no default, which lets a compiler warn when Updater::Notice gains a value
    // that has no case here.
    switch (notice) {
    case Updater::Notice::upToDate:
        return plain(L::t(QStringLiteral("You're up to date"), QStringLiteral("لديك أحدث نسخة")),
            VarnokUpdate::upToDateText(about.appName, about.currentVersion), VKTone::ok, window);
    case Updater::Notice::checkFailed:
        return plain(L::t(QStringLiteral("Couldn't check for updates"), QStringLiteral("تعذّر البحث عن تحديثات")),
            L::t(QStringLiteral("Check your internet and try again."), QStringLiteral("تحقّق من الإنترنت وحاول مرة أخرى.")), VKTone::warn, window);
    case Updater::Notice::cannotCheck:
        return plain(L::t(QStringLiteral("Couldn't check for updates"), QStringLiteral("تعذّر البحث عن تحديثات")),
            L::t(QStringLiteral("This copy has no key to verify updates with, so it doesn't look for them."),
                QStringLiteral("لا تملك هذه النسخة مفتاحًا للتحقق من التحديثات، لذلك لا تبحث عنها.")),
            VKTone::warn, window);
    case Updater::Notice::packageManager:
        return plain(L::t(QStringLiteral("Updates come from your package manager"), QStringLiteral("التحديثات تأتي من مدير الحزم")),
            L::t(QStringLiteral("This copy of Varnok Dossa was installed by your system's package manager. Update it there."),
                QStringLiteral("ثُبّتت هذه النسخة من Varnok Dossa بمدير الحزم في نظامك. حدّثها من هناك.")),
            VKTone::info, window, true);
    // Not a plain notice: it leaves the switch and is shown below as a failed install with the
    // notSigned reason, so both routes share one wording.
    case Updater::Notice::notSigned:
        break;
    }
    return failure(UpdateInstall::Outcome {VarnokUpdate::Failure::notSigned, {}, {}}, window);
}

// An outcome without a failure code is worded as a failed download; the outcome's reason is handed
// on in either case.
QMessageBox* failure(const UpdateInstall::Outcome& outcome, QWidget* window)
{
    return plain(L::t(QStringLiteral("The update didn't install"), QStringLiteral("لم يُثبَّت التحديث")),
        VarnokUpdate::failureText(outcome.failure.value_or(VarnokUpdate::Failure::download), outcome.reason), VKTone::warn, window);
}

QDialog* progress(const QString& appName, QWidget* window)
{
    // A title and nothing to close it with: the install cannot be stopped halfway.
    auto* panel = new QDialog(window ? window->window() : nullptr,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    panel->setObjectName(QStringLiteral("updating"));
    // Closing the window also deletes it, which is why attach() holds it through a QPointer and
    // not a plain pointer.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowTitle(appName);
    StockPalette::follow(panel);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(12);
    auto* spinner = new VKOrbLoader(40, VKOrbLoader::Mode::spin, panel);
    row->addWidget(spinner, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(L::t(QStringLiteral("Updating…"), QStringLiteral("جارٍ التحديث…")), panel);
    title->setFont(VKType::system(13, QFont::Bold));
    auto* detail = new QLabel(L::t(QStringLiteral("This takes a moment. The app reopens by itself."),
        QStringLiteral("يستغرق ذلك لحظة. سيُعاد فتح التطبيق تلقائيًا.")), panel);
    detail->setFont(VKType::system(12));
    detail->setWordWrap(true);
    // Works on a copy of the label's current palette and changes only the text colour, so the
    // other palette roles stay as they are.
    auto recolour = [detail] {
        QPalette palette = detail->palette();
        palette.setColor(QPalette::WindowText, VK::text2().resolved());
        detail->setPalette(palette);
    };
    recolour();
    VK::follow(detail, recolour);
    for (QLabel* label : {title, detail}) {
        // Plain text keeps Qt from guessing the format and reading a translation as markup.
        label->setTextFormat(Qt::PlainText);
        texts->addWidget(label);
    }
    row->addLayout(texts, 1);
    panel->setMinimumSize(340, 96);
    panel->show();
    return panel;
}

// Call this once per updater: a second call would replace the hooks but add another state
// connection, so becameActive() would run twice for each activation. window is called anew at each
// event, so an alert goes to the window that is current then, not the one at setup.
void attach(Updater& updater, const About& about, std::function<QWidget*()> window)
{
    // Two hooks need the same window, one to set it and one to close it, so they share this slot.
    // The QPointer inside turns null when the dialog is deleted.
    auto shown = std::make_shared<QPointer<QDialog>>();
    updater.isActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    // Only an offer with asked set brings the window to the front; any other opens its alert
    // without that call. Notices below activate the window every time.
    updater.onOffer = [&updater, about, window](const VarnokUpdate::Feed& feed, bool asked) {
        if (asked)
            if (QWidget* front = window())
                front->activateWindow();
        offer(updater, feed, about, window());
    };
    updater.onNotice = [about, window](Updater::Notice said) {
        if (QWidget* front = window())
            front->activateWindow();
        notice(said, about, window());
    };
    updater.onInstalling = [shown, about, window] { *shown = progress(about.appName, window()); };
    // The progress window stays on top of others, so it is closed before a failure alert opens
    // that it could cover. A good outcome shows nothing more.
    updater.onInstalled = [shown, window](const UpdateInstall::Outcome& outcome) {
        if (*shown)
            (*shown)->close();
        if (!outcome)
            failure(outcome, window());
    };
    // The updater is the connection's context object, so the connection ends with it and the
    // captured reference is not used afterwards.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &updater, [&updater](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            updater.becameActive();
    });
}

} // namespace UpdatePrompts
