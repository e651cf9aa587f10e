// The radar demo: the home screen's radar of looked-after folders, staged
// with eight made-up folders so that it can be shown and pictured on any
// computer, either scanning them or stepping through the home tour.
#include "demo/DemoScript.h"
#include "demo/ScriptedWindow.h"
#include "demo/Shots.h"
#include "core/AppConfig.h"
#include "design/ReturnKey.h"
#include "panels/TourOverlay.h"
#include "platform/PrivateFolder.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <memory>

namespace {

struct MadeUp {
    const char* name;
    const char* symbol;
    int files;
    std::optional<ProviderLogo> logo;
};

const MadeUp madeUpTable[] = {
    {"Desktop", "menubar.dock.rectangle", 86, std::nullopt},
    {"Downloads", "arrow.down.to.line", 142, std::nullopt},
    {"Documents", "doc.on.doc.fill", 31, std::nullopt},
    {"Pictures", "photo.on.rectangle.angled", 9, std::nullopt},
    {"iCloud Drive", "icloud.fill", 47, ProviderLogo::iCloud},
    {"Google Drive", "cloud.fill", 63, ProviderLogo::googleDrive},
    {"OneDrive", "cloud.fill", 18, ProviderLogo::oneDrive},
    {"Dropbox", "shippingbox.fill", 4, ProviderLogo::dropbox},
};

// Screenshots, pictures, invoices, installers and notes in turn.
QString madeUpFileName(int j)
{
    const QString n = QString::number(j);
    switch (j % 5) {
    case 0:
        return QStringLiteral("Screenshot 2025-10-%1 at 10.%2.png").arg(j % 28 + 1).arg(j);
    case 1:
        return QStringLiteral("IMG_%1.HEIC").arg(4000 + j);
    case 2:
        return QStringLiteral("Invoice ") + n + QStringLiteral(".pdf");
    case 3:
        return QStringLiteral("Setup ") + n + QStringLiteral(".dmg");
    default:
        return QStringLiteral("Notes ") + n + QStringLiteral(".txt");
    }
}

struct Radar {
    QPointer<ScriptedWindow> window;
    Shots shots;
    bool quit = false;
    int pictures = 0;

    void shoot(const QString& name)
    {
        if (!shots.on())
            return;
        shots.shoot(name);
        ++pictures;
    }
    void end()
    {
        DemoScript::print(QStringLiteral("RADAR DONE: %1 pictures").arg(pictures));
        if (quit)
            QCoreApplication::quit();
    }
};

// Looks for the tour's Next button 2.4 s from now: pictures and presses it
// when it is enabled, looks again while the step is getting ready, and ends
// the demo when the tour is over.
void pressTourStep(const std::shared_ptr<Radar>& radar, int step)
{
    DemoScript::later(2.4, [radar, step] {
        TourOverlay* tour = radar->window ? radar->window->tour() : nullptr;
        QAbstractButton* next = ReturnKey::find(tour);
        if (!next) {
            radar->end();
            return;
        }
        if (!next->isEnabled()) {
            pressTourStep(radar, step);
            return;
        }
        radar->shoot(QStringLiteral("tour-%1.png").arg(step));
        const QPointer<QAbstractButton> button(next);
        DemoScript::later(0.5, [radar, button, step] {
            if (button)
                button->click();
            pressTourStep(radar, step + 1);
        });
    });
}

} // namespace

namespace DemoScript {

QString madeUpBase() { return AppConfig::appName() + QStringLiteral(" Radar"); }

std::vector<MainFolder> madeUpFolders()
{
    std::vector<MainFolder> folders;
    // A private folder of this user's, emptied without following links; a
    // fixed name in the shared temporary folder could be someone else's link.
    const std::optional<QString> base = PrivateFolder::make(madeUpBase(), true);
    if (!base)
        return folders;
    const QByteArray oneByte(1, '\x01');
    int i = 0;
    for (const MadeUp& row : madeUpTable) {
        const QString folder = *base + QLatin1Char('/') + QString::fromUtf8(row.name);
        QDir().mkpath(folder);
        for (int j = 0; j < row.files; ++j) {
            QFile file(folder + QLatin1Char('/') + madeUpFileName(j));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(oneByte);
        }
        folders.push_back(MainFolder {QString::fromUtf8(row.name), folder, QString::fromUtf8(row.symbol), 40.0 + 45.0 * i, row.logo});
        ++i;
    }
    return folders;
}

void radar(ScriptedWindow& window, const QStringList& args)
{
    useLineBufferedOutput();
    print(QStringLiteral("window: ") + QString::number(window.windowNumber()));
    window.showMadeUpFolders(madeUpFolders());
    window.setPreviewSetup(has(args, QStringLiteral("--setup")));
    window.rebuildHome();
    window.sizeAndCentre(QSize(1320, 860));

    auto radar = std::make_shared<Radar>(Radar {&window, Shots(&window.window(), Shots::folderFrom(args)), has(args, QStringLiteral("--quit"))});
    if (has(args, QStringLiteral("--tour"))) {
        later(2.0, [radar] {
            if (radar->window)
                radar->window->startTour();
        });
        pressTourStep(radar, 1);
        return;
    }
    // Counted from the start, not tied to the end of the scan.
    later(1.2, [radar] { radar->shoot(QStringLiteral("radar-0-idle.png")); });
    later(1.6, [radar] {
        if (radar->window)
            radar->window->scanFolders();
    });
    later(2.3, [radar] { radar->shoot(QStringLiteral("radar-1-scanning.png")); });
    later(5.0, [radar] { radar->shoot(QStringLiteral("radar-2-found.png")); });
    later(6.1, [radar] { radar->shoot(QStringLiteral("radar-3-ping.png")); });
    later(7.5, [radar] { radar->end(); });
}

} // namespace DemoScript
