/*
 * Builds the sentences that VaultLock shows in toasts and in its panel, and the notes it stores
 * with each record. Sentences with two versions go through L::t, which is given the English and
 * the Arabic text; the rest are a single English string. File names and counts pass through
 * L::name, while folder paths and account labels are inserted as they are. words() is where a
 * VaultError becomes a sentence. Nothing is kept between calls, so each sentence is built afresh.
 */
#include "panels/VaultLockTexts.h"

#include "core/AppConfig.h"
#include "core/L.h"

#include <QUrl>

namespace {

// The maker's web site as a person types it: its host name.
QString siteName()
{
    const QString host = QUrl(AppConfig::website()).host();
    return host.isEmpty() ? AppConfig::website() : host;
}

QString app() { return AppConfig::appName(); }

} // namespace

namespace VaultLockTexts {

QString notInstalled()
{
    return L::t(QStringLiteral("Varnok Cofra isn't on this Mac. Install it from ") + siteName() + QStringLiteral(", then try again."),
                QStringLiteral("Varnok Cofra غير موجود على هذا الماك. ثبّته من ") + siteName() + QStringLiteral(" ثم حاول مجددًا."));
}

// Used when files are waiting, so it promises that the copy is locked in after the yes.
// connectAskShort() is for pairing alone and leaves that promise out.
QString connectAskLong()
{
    return L::t(QStringLiteral("Varnok Cofra will ask to connect ") + app()
                    + QStringLiteral(". If it's locked, unlock it first. Then say yes, and the copy is locked in."),
                QStringLiteral("سيطلب Varnok Cofra ربط ") + app()
                    + QStringLiteral(". إن كان مقفلًا فافتحه أولًا. ثم وافق، وستُقفل النسخة فيه."));
}

QString connectAskShort()
{
    return L::t(QStringLiteral("Varnok Cofra will ask to connect ") + app() + QStringLiteral(". If it's locked, unlock it first. Then say yes."),
                QStringLiteral("سيطلب Varnok Cofra ربط ") + app() + QStringLiteral(". إن كان مقفلًا فافتحه أولًا. ثم وافق."));
}

QString busy()
{
    return L::t(QStringLiteral("Already locking files in your Cofra. Try again when it's done."),
                QStringLiteral("يقفل ملفات في Cofra بالفعل. حاول مجددًا عند الانتهاء."));
}

QString lockingOne(const QString& name)
{
    return L::t(QStringLiteral("Locking ") + L::name(name) + QStringLiteral(" in your Cofra…"),
                QStringLiteral("يقفل ") + L::name(name) + QStringLiteral(" في Cofra…"));
}

// lockingOne() covers a single file, so the plural wording here is used for two or more.
QString lockingSeveral(int count)
{
    return L::t(QStringLiteral("Locking %1 files in your Cofra…").arg(count), QStringLiteral("يقفل %1 ملفات في Cofra…").arg(count));
}

// Shown both when the sender is not the records app and when the destination turns the link down;
// the two cases are told apart in the log, not here.
QString mismatch()
{
    return L::t(QStringLiteral("That answer from Varnok Cofra didn't match this Mac's request. Try Lock in Cofra again."),
                QStringLiteral("رد Varnok Cofra لم يطابق طلب هذا الماك. جرّب «اقفل في Cofra» مجددًا."));
}

QString connected() { return app() + QStringLiteral(" is connected to your Cofra."); }

QString panelPrompt() { return L::t(QStringLiteral("Lock in Cofra"), QStringLiteral("اقفل في Cofra")); }

// Used as the file panel's title, with panelPrompt() as the label of its accept button.
QString panelMessage()
{
    return L::t(QStringLiteral("Choose files to copy into your Varnok Cofra, locked. The originals stay where they are."),
                QStringLiteral("اختر ملفات لنسخها إلى Varnok Cofra مقفلة. تبقى الأصول مكانها."));
}

QString connectFirst()
{
    return L::t(QStringLiteral("Connect ") + app() + QStringLiteral(" to Varnok Cofra first."),
                QStringLiteral("اربط ") + app() + QStringLiteral(" بـ Varnok Cofra أولًا."));
}

QString cofraLocked()
{
    return L::t(QStringLiteral("Your Cofra is locked. Unlock Varnok Cofra, then try again."),
                QStringLiteral("Cofra مقفل. افتح Varnok Cofra ثم حاول مجددًا."));
}

QString disconnected()
{
    return L::t(QStringLiteral("Varnok Cofra disconnected ") + app() + QStringLiteral(". Lock in Cofra again to reconnect."),
                QStringLiteral("فصل Varnok Cofra ") + app() + QStringLiteral(". استخدم «اقفل في Cofra» مجددًا لإعادة الربط."));
}

// The refusals from here to notLockable() belong to the disk checks in lockLocalFile(), which
// returns the first one that applies. Each names the file, since a run may hold several.
QString fileGone(const QString& name) { return L::name(name) + QStringLiteral(" isn't there any more."); }
QString folder(const QString& name) { return L::name(name) + QStringLiteral(" is a folder. Choose the files inside it."); }

QString cloudOnly(const QString& name)
{
    return L::name(name) + QStringLiteral(" is still in the cloud. Download it in Finder first, then try again.");
}

QString notLockable(const QString& name) { return L::name(name) + QStringLiteral(" isn't a file that can be locked."); }

QString noPrivateFolder()
{
    return L::t(QStringLiteral("There's no private folder to copy the file into. Check that your home folder has room."),
                QStringLiteral("لا يوجد مجلد خاص لنسخ الملف إليه. تأكد من وجود مساحة في مجلد المنزل."));
}

// With done == 0 the problem stands alone, with no "0 locked" before it. With done == 2 it reads
// "2 locked in your Cofra." followed by the first problem.
QString withProblems(int done, const QString& firstProblem)
{
    if (done <= 0)
        return firstProblem;
    // An English sentence in both languages: its count is isolated so the
    // toast's Arabic digits do not reach into it.
    return L::name(QString::number(done)) + QStringLiteral(" locked in your Cofra. ") + firstProblem;
}

QString lockedOne(const QString& name) { return L::name(name) + QStringLiteral(" is locked in your Cofra. The original is still here."); }

// Reached when a run had no problems and done is not 1, so the plural fits.
QString lockedSeveral(int done)
{
    return L::name(QString::number(done)) + QStringLiteral(" files are locked in your Cofra. The originals are still here.");
}

// Saved as the record's notes and not shown as a toast, so the text stays in the language it was
// locked in. It names the parent folder because the record is a copy.
QString localNotes(const QString& parentFolder)
{
    return L::t(QStringLiteral("Locked in from ") + app() + QStringLiteral(". The original is in ") + parentFolder + QStringLiteral("."),
                QStringLiteral("قُفل من ") + app() + QStringLiteral(". الأصل في ") + parentFolder + QStringLiteral("."));
}

// Names the provider and the account instead of a folder: the local copy's folder is temporary and
// is removed after the save.
QString driveNotes(const QString& providerName, const QString& accountLabel)
{
    return L::t(QStringLiteral("Locked in from ") + providerName + QStringLiteral(" (") + accountLabel
                    + QStringLiteral("). The original is still on the drive."),
                QStringLiteral("قُفل من ") + providerName + QStringLiteral(" (") + accountLabel
                    + QStringLiteral("). لا يزال الأصل على القرص."));
}

// Errors about the connection as a whole get a fixed sentence without the file's name. The others
// fall through to the last line, which names the file and adds the error's own description.
QString words(const VaultError& error, const QString& name)
{
    switch (error.kind) {
    case VaultError::Case::notConnected:
        return connectFirst();
    case VaultError::Case::locked:
        return cofraLocked();
    case VaultError::Case::server:
        // A 401 is read as the pairing having ended, and the sentence asks the person to
        // reconnect. Another status, such as 500, breaks out to the general sentence.
        if (error.status == 401)
            return disconnected();
        break;
    case VaultError::Case::system:
        // The system's own words about the file, as any other error of the platform.
        return error.description();
    default:
        break;
    }
    return L::name(name) + QStringLiteral(" wasn't locked in: ") + error.description();
}

} // namespace VaultLockTexts
