/*
 * Saves pictures of the Storage window in 4 forms of the other machines, 2 languages and 2 looks,
 * 16 windows in all, plus the full content for the 4 of Form::off. Accounts and volumes are set up
 * once; the drive answers and the saved count are made again for each language. Each pass opens a
 * new window, hands it the other machines, lets it settle, grabs it and takes it down, so that
 * nothing carries over to the next.
 */
#include "StorageFixture.h"

#include <QApplication>
#include <QScrollBar>

// The window as a person sees it: this computer counted, two volumes, a
// shown, a loading and a failed drive, and each form of the other machines;
// light and dark, English and Arabic.
TEST_F(StorageWindowTest, StorageWindowScreenshots)
{
    std::vector<StoragePlace> volumes {volume(QStringLiteral("/media/me/Backup"), QStringLiteral("Backup")),
        volume(QStringLiteral("/mnt/share"), QStringLiteral("Family share"), true)};
    // The parts replace the single one volume() makes and add up to the same used space: 800 + 300
    // + 150 = 1,250 GB.
    volumes[1].segments = {{QStringLiteral("/mnt/share/Films"), QStringLiteral("Films"), 800'000'000'000, QStringLiteral("/mnt/share/Films"), 0, false, std::nullopt},
        {QStringLiteral("/mnt/share/Photos"), QStringLiteral("Photos"), 300'000'000'000, QStringLiteral("/mnt/share/Photos"), 1, false, std::nullopt},
        {QStringLiteral("other"), QStringLiteral("Other"), 150'000'000'000, std::nullopt, 8, false, std::nullopt}};
    const RemoteAccount google = link(CloudProvider::google, QStringLiteral("amira.haddad@gmail.example"));
    const RemoteAccount dropbox = link(CloudProvider::dropbox, QStringLiteral("amira@studio.example"));
    const RemoteAccount onedrive = link(CloudProvider::microsoft, QStringLiteral("a.haddad@work.example"));
    // Its parts are filled in for each language below and add up to the same figure: 6.1 + 3.0 +
    // 0.3 = 9.4 GB.
    StoragePlace full = driveFull(google, 9'400'000'000, 15'000'000'000);
    // Dropbox stays loading because its answer is held back, while OneDrive fails because it never
    // gets an entry in `quotas`.
    fakes->held.insert(dropbox.id);
    // The shares make up the whole of `used`: 610 GB gives 305, 152.5 and 152.5.
    auto other = [](const QString& name, qint64 used) {
        return StoragePlace {QStringLiteral("mac"), StoragePlace::Kind::mac, name, std::nullopt, 1'000'000'000'000, used,
            {{QStringLiteral("documents"), QStringLiteral("Documents"), used / 2, std::nullopt, 0, false, std::nullopt},
                {QStringLiteral("photos"), QStringLiteral("Photos"), used / 4, std::nullopt, 1, false, std::nullopt},
                {QStringLiteral("system"), QStringLiteral("System and macOS"), used / 4, std::nullopt, 9, true, std::nullopt}},
            std::nullopt, false};
    };

    // off: the first callback of OtherMacs says no. paused: it says yes, but there is a reason
    // text and no machine. none: an empty list without a reason. some: three machines.
    enum class Form { off, paused, none, some };
    struct Shot {
        Form form;
        const char* name;
    };
    for (const Shot shot : {Shot {Form::off, "window"}, Shot {Form::some, "macs"}, Shot {Form::none, "macs-none"}, Shot {Form::paused, "macs-paused"}}) {
        for (const bool arabic : {false, true}) {
            LanguageScope language(arabic);
            qApp->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            // What a drive answers is worded in the language of the run that asked.
            full.segments = {{QStringLiteral("drive"), QStringLiteral("Drive"), 6'100'000'000, std::nullopt, 0, false, std::nullopt},
                {QStringLiteral("other"), L::t(QStringLiteral("Gmail and Photos"), QStringLiteral("Gmail والصور")), 3'000'000'000,
                    std::nullopt, 1, false, std::nullopt},
                {QStringLiteral("trash"), L::t(QStringLiteral("Bin"), QStringLiteral("سلة المحذوفات")), 300'000'000, std::nullopt, 8,
                    true, std::nullopt}};
            fakes->quotas[google.id] = full;
            // Worded by the call itself, so it has to be made again under each language.
            fakes->failures[onedrive.id] = CloudError::signedOut(QStringLiteral("OneDrive")).description;
            // Half an hour old by the fake clock.
            saveCount(30 * 60, true, std::nullopt, volumes);
            for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
                // Applied before open(), so the window is built in the look it is grabbed in.
                VK::apply(look);
                StorageWindow& w = open();
                {
                    // As the program wires it: Cofra can always be asked to connect.
                    const Form form = shot.form;
                    const QDateTime now = clock.now();
                    // The callbacks capture by value because the window keeps using them after
                    // this block has ended.
                    w.setOtherMacs(OtherMacs {[form] { return form != Form::off; },
                        [form, arabic]() -> std::optional<QString> {
                            if (form != Form::paused)
                                return std::nullopt;
                            return arabic ? QStringLiteral("هذا الماك مسجَّل الدخول إلى حساب آخر.") : QStringLiteral("This Mac is signed in to another account.");
                        },
                        [form, now, other] {
                            if (form != Form::some)
                                return std::vector<OtherMac>();
                            // Three ages: seen 20 seconds ago, seen 3 days ago, and one with no
                            // time and no activity text.
                            return std::vector<OtherMac> {{QStringLiteral("a"), QStringLiteral("Studio"), now.addSecs(-20), other(QStringLiteral("Studio"), 610'000'000'000),
                                        L::t(QStringLiteral("Sorted 1,204 files"), QStringLiteral("رتّب ١٬٢٠٤ ملفات"))},
                                {QStringLiteral("b"), QStringLiteral("Amira's MacBook Air"), now.addSecs(-3 * 86400), other(QStringLiteral("Amira's MacBook Air"), 190'000'000'000),
                                    L::t(QStringLiteral("Looks after Desktop and Downloads"), QStringLiteral("يعتني بسطح المكتب والتنزيلات"))},
                                {QStringLiteral("c"), QStringLiteral("Office"), QDateTime(), other(QStringLiteral("Office"), 820'000'000'000), QString()}};
                        },
                        [](const QString&) {}, [] {}, [](QWidget*) {}});
                }
                w.resize(860, 760);
                settle();
                // The condition never holds, so this is a plain pause that lets the window come to
                // rest.
                waitUntil([] { return false; }, 30);
                // For example window-light-en.png, or macs-paused-dark-ar.png.
                const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                         .arg(screenshotFolder(QStringLiteral("storage")), QString::fromLatin1(shot.name),
                                             look == VK::Look::dark ? "dark" : "light", arabic ? "ar" : "en");
                EXPECT_TRUE(w.grab().save(file));
                // At rest no scroller stands beside the cards: it floats over them only while they move.
                for (const QScrollBar* resting : w.findChildren<QScrollBar*>())
                    EXPECT_FALSE(resting->isVisible()) << file.toStdString();
                if (shot.form == Form::off) {
                    // The whole content, not only what fits in the window.
                    EXPECT_TRUE(w.content()->grab().save(QString(file).replace(QStringLiteral(".png"), QStringLiteral("-all.png"))));
                }
                // The window goes first, then the overview under it. releaseHeld() waits for the
                // Dropbox thread, which would otherwise stay blocked, one more with each pass.
                window.reset();
                overview.reset();
                releaseHeld();
                // releaseHeld() emptied the set. Without this the next window would show Dropbox
                // as failed and not as loading, since it has no quota to answer with.
                fakes->held.insert(dropbox.id);
            }
        }
    }
    // Look and direction belong to the whole application, so they are put back for the tests that
    // run after this one.
    VK::apply(VK::Look::system);
    qApp->setLayoutDirection(Qt::LeftToRight);
}
