/*
 * Gathers the running copy's folder, identity and version into one setup, builds the updater from
 * it, then attaches the prompts and the relaunch step before handing it to the caller.
 */
#include "app/AppUpdates.h"

#include "app/Relaunch.h"
#include "core/AppConfig.h"
#include "core/Clock.h"
#include "core/Defaults.h"
#include "panels/UpdatePrompts.h"
#include "platform/Process.h"
#include "suite/Updater.h"

#include <QFileInfo>

namespace AppUpdates {

std::unique_ptr<Updater> make(QThreadPool& pool, std::function<QWidget*()> window, QStringList arguments)
{
    Updater::Setup setup;
    // Both programs live in the install folder; the one the person starts is
    // what the relaunch opens.
    const QString folder = QFileInfo(Process::ownExecutable()).absolutePath();
    setup.install = UpdateInstall::Setup {folder, AppConfig::bundleID(), AppConfig::makerPublicKey()};
    setup.place = UpdateInstall::placeOf(folder);
    setup.appName = AppConfig::appName();
    setup.currentVersion = QStringLiteral(VARNOK_VERSION);
    setup.currentBuild = QStringLiteral(VARNOK_BUILD);
    setup.website = AppConfig::website();
    setup.defaults = &Defaults::standard();
    setup.clock = &Clock::shared();
    setup.pool = &pool;
    // The setup is passed without a move because the prompts below still read its name and
    // version.
    auto updater = std::make_unique<Updater>(setup);
    UpdatePrompts::attach(*updater, UpdatePrompts::About {setup.appName, setup.currentVersion, setup.currentBuild}, std::move(window));
    // Relaunch::into expects arguments without the program's path, so the first entry goes:
    // “varnok-dossa --dark” leaves “--dark”. The check matters because removeFirst needs a
    // non-empty list.
    if (!arguments.isEmpty())
        arguments.removeFirst();
    updater->relaunch = [arguments](const QString& program) { Relaunch::into(program, arguments); };
    return updater;
}

bool startsByItself(bool scripted) { return !scripted && AppConfig::runningBundleID() == AppConfig::bundleID(); }

} // namespace AppUpdates
