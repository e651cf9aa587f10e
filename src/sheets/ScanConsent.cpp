/*
 * Puts a folder-reading request to the person and reports the decision through a callback. For a
 * single request, message() and detail() supply the words, makeQuestion() builds the alert and
 * ask() shows it and translates the button pressed. For a lasting connection, connect() opens a
 * sheet listing permissions(). Both ways return before the person has answered.
 */
#include "sheets/ScanConsent.h"

#include "core/AppConfig.h"
#include "core/L.h"
#include "design/VKAlert.h"
#include "platform/Path.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace ScanConsent {

// Built on the first call and kept, so the language and app name of that moment stay for the rest
// of the run.
const std::vector<VKPermission>& permissions()
{
    static const std::vector<VKPermission> rows = [] {
        const QString app = AppConfig::appName();
        return std::vector<VKPermission> {
            {QStringLiteral("folder"), L::t(QStringLiteral("Read folders you choose"), QStringLiteral("قراءة المجلدات التي تختارها")),
                L::t(QStringLiteral("Each file's words, kind and dates. Never your home folder itself, Library or code projects."),
                    QStringLiteral("كلمات كل ملف ونوعه وتواريخه. ولا يقرأ أبدًا مجلد المنزل نفسه ولا مجلد المكتبة ولا مشاريع البرمجة."))},
            {QStringLiteral("textformat"),
                L::t(QStringLiteral("Suggest names and find copies"), QStringLiteral("اقتراح الأسماء والعثور على النسخ")),
                L::t(QStringLiteral("Clear names, folders and copies from ") + app + QStringLiteral(", for that app to show you."),
                    QStringLiteral("أسماء واضحة ومجلدات ونسخ من ") + app + QStringLiteral("، ليعرضها عليك ذلك التطبيق."))},
            {QStringLiteral("hand.raised"),
                L::t(QStringLiteral("Moves a file only when you press Move"), QStringLiteral("ينقل ملفًا فقط عندما تضغط نقل")),
                L::t(QStringLiteral("It can ask ") + app + QStringLiteral(" to file one of its files; ") + app
                        + QStringLiteral(" shows where and waits for you. Never deletes anything, and Undo puts it back."),
                    QStringLiteral("يمكنه أن يطلب من ") + app + QStringLiteral(" ترتيب ملف من ملفاته؛ فيعرض ") + app
                        + QStringLiteral(" المكان وينتظرك. لا يحذف شيئًا أبدًا، والتراجع يعيده إلى مكانه."))},
        };
    }();
    return rows;
}

// Names only the last part of the path, so a folder ending in /Clients/Invoices is asked about as
// “Invoices”.
QString message(const ScanLink::Request& request)
{
    const QString app = request.appName();
    const QString folder = Path::lastComponent(request.folder);
    return L::t(QStringLiteral("Let ") + app + QStringLiteral(" read “") + folder + QStringLiteral("”?"),
        QStringLiteral("هل تسمح لـ ") + app + QStringLiteral(" بقراءة «") + folder + QStringLiteral("»؟"));
}

QString detail(const ScanLink::Request& request)
{
    const QString app = request.appName();
    const QString us = AppConfig::appName();
    return L::t(us + QStringLiteral(" reads the files on this Mac and gives ") + app
            + QStringLiteral(" their words, clear names and copies. Reading never moves, renames or deletes anything."),
        QStringLiteral("يقرأ ") + us + QStringLiteral(" الملفات على هذا الماك ويعطي ") + app
            + QStringLiteral(" كلماتها وأسماءها الواضحة ونسخها. القراءة لا تنقل شيئًا ولا تغيّر اسمه ولا تحذفه."));
}

QMessageBox* makeQuestion(const ScanLink::Request& request, QWidget* parent)
{
    return VKAlert::make(message(request), detail(request),
        L::t(QStringLiteral("Allow once"), QStringLiteral("اسمح مرة واحدة")),
        L::t(QStringLiteral("Don’t allow"), QStringLiteral("لا تسمح")), false, VKTone::info, parent);
}

// Opens the alert without blocking. `done` may be empty, in which case the answer is dropped.
void ask(const ScanLink::Request& request, QWidget* window, std::function<void(ScanLink::Answer)> done)
{
    QMessageBox* alert = makeQuestion(request);
    alert->setObjectName(QStringLiteral("scanQuestion"));
    VKAlert::attach(alert, window);
    // The alert is sender and context alike, so the connection and the moved-in callback last no
    // longer than it does.
    QObject::connect(alert, &QMessageBox::finished, alert, [alert, done = std::move(done)] {
        // Only a click on the first button counts as consent; closing the alert any other way
        // gives `no`. The empty check comes first because first() needs a non-empty list.
        const bool once = !VKAlert::buttons(alert).isEmpty() && alert->clickedButton() == VKAlert::buttons(alert).first();
        if (done)
            done(once ? ScanLink::Answer::once : ScanLink::Answer::no);
    });
    alert->open();
}

// Introduces the two sides to the sheet, the app that asks and this program, together with the
// rows from permissions().
void connect(const VKTrust::App& app, std::function<void(bool)> done)
{
    auto* sheet = new VKConnectSheet(VKConnectApp::installed(app.bundleID, app.name), VKConnectApp::thisProgram(),
        permissions(), std::nullopt);
    // Set before open(), so the callback is in place by the time an answer can come.
    sheet->onAnswer = std::move(done);
    sheet->open();
}

} // namespace ScanConsent
