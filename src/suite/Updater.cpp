/*
 * Decides when to ask for the maker's feed and carries a newer version from there to a relaunch.
 * check() fetches on the pool, fetched() judges the feed, offer() shows or holds it, and
 * answerOffer() leads on to install() and installed(). checking_, offering_ and installing_ mark
 * the step in progress, and while one is set check() fetches nothing. The side that handles
 * onOffer must call answerOffer() each time, since only that clears offering_.
 */
#include "suite/Updater.h"

#include "cloud/Web.h"
#include "core/Clock.h"
#include "core/Defaults.h"

#include <QPointer>
#include <QThreadPool>

Updater::Updater(Setup setup, QObject* parent)
    : QObject(parent)
    , setup_(std::move(setup))
{
}

void Updater::start()
{
    if (setup_.place != UpdateInstall::Place::own)
        return;
    // An update that was cut off leaves its work folder; the install itself is whole.
    setup_.pool->start([folder = setup_.install.installFolder] { UpdateInstall::removeLeftovers(folder); });
    check(false);
    // start() may be called again; ticking_ keeps a second chain of timers from running beside the
    // first.
    if (!ticking_) {
        ticking_ = true;
        setup_.clock->after(checkEveryMs, this, [this] { tick(); });
    }
}

void Updater::tick()
{
    check(false);
    setup_.clock->after(checkEveryMs, this, [this] { tick(); });
}

void Updater::say(Notice notice, bool saying)
{
    if (saying && onNotice)
        onNotice(notice);
}

// A missing, non-text or malformed moment counts as not recent, so the check goes ahead. Otherwise
// a fetch 75,600 seconds (21 hours) ago holds back a quiet check, and one 86,400 seconds ago does
// not.
bool Updater::checkedRecently() const
{
    const nlohmann::json stored = setup_.defaults->value(VarnokUpdate::lastCheckKey);
    if (!stored.is_string())
        return false;
    const QDateTime last = QDateTime::fromString(QString::fromStdString(stored.get<std::string>()), Qt::ISODateWithMs);
    // A moment in the future (the clock was set back) counts as recent.
    return last.isValid() && last.secsTo(setup_.clock->now()) < fetchAtMostEverySecs;
}

void Updater::check(bool saying)
{
    if (setup_.place != UpdateInstall::Place::own) {
        say(Notice::packageManager, saying);
        return;
    }
    if (setup_.install.makerKey.isEmpty()) {
        say(Notice::cannotCheck, saying);
        return;
    }
    // A stored override text, like a check the person asked for, lifts the once-a-day limit. The
    // isBusy() test below still applies to both.
    const bool overridden = setup_.defaults->value(VarnokUpdate::overrideKey).is_string();
    if (!overridden && !saying && checkedRecently())
        return;
    if (isBusy())
        return;
    checking_ = true;
    QPointer<Updater> self(this);
    const QUrl url = VarnokUpdate::feedURL(*setup_.defaults, setup_.website);
    // The address was worked out from the defaults before this, so the job carries copies and
    // reads nothing of setup_ on the worker.
    setup_.pool->start([self, url, saying] {
        Web::Sending sending;
        sending.largest = VarnokUpdate::largestFeed;
        sending.timeoutMs = 30'000;
        const std::optional<Web::Answer> answer = Web::send(QNetworkRequest(url), sending);
        std::optional<QByteArray> body;
        if (answer && answer->status == 200)
            body = answer->body;
        // Queued, so fetched() runs on the updater's own thread and can change its state without a
        // lock.
        if (self)
            QMetaObject::invokeMethod(self, [self, body, saying] {
                if (self)
                    self->fetched(body, saying);
            }, Qt::QueuedConnection);
    });
}

// The moment of the check is stored once the body decodes, before the signature is judged. A
// failed fetch or a body that does not decode stores nothing, so the next quiet check can try
// again after three hours instead of a day.
void Updater::fetched(const std::optional<QByteArray>& body, bool saying)
{
    checking_ = false;
    const std::optional<VarnokUpdate::Feed> feed = body ? VarnokUpdate::decode(*body) : std::nullopt;
    if (!feed) {
        say(Notice::checkFailed, saying);
        return;
    }
    (void)setup_.defaults->set(VarnokUpdate::lastCheckKey, setup_.clock->now().toString(Qt::ISODateWithMs).toStdString());
    if (!VarnokUpdate::isSigned(*feed, setup_.install.identifier, setup_.install.makerKey)) {
        say(Notice::notSigned, saying);
        return;
    }
    if (VarnokUpdate::isNewer(feed->version, feed->build, setup_.currentVersion, setup_.currentBuild))
        offer(*feed, saying);
    else
        say(Notice::upToDate, saying);
}

void Updater::offer(const VarnokUpdate::Feed& feed, bool asked)
{
    // An offer the person asked for is shown at once. For others, an unset isActive counts as not
    // being in front.
    if (!asked && !(isActive && isActive())) {
        // One offer waits for the program to come to the front; later checks add none.
        if (!waiting_)
            waiting_ = feed;
        return;
    }
    offering_ = true;
    if (onOffer)
        onOffer(feed, asked);
}

void Updater::becameActive()
{
    if (!waiting_ || isBusy())
        return;
    // waiting_ is emptied before offer() runs, so offer() can put the feed back if isActive()
    // still says no.
    const VarnokUpdate::Feed feed = *std::exchange(waiting_, std::nullopt);
    offer(feed, false);
}

void Updater::answerOffer(const VarnokUpdate::Feed& feed, bool updateNow)
{
    offering_ = false;
    if (updateNow)
        install(feed);
}

void Updater::install(const VarnokUpdate::Feed& feed)
{
    installing_ = true;
    if (onInstalling)
        onInstalling();
    QPointer<Updater> self(this);
    setup_.pool->start([self, feed, install = setup_.install] {
        const UpdateInstall::Outcome outcome = UpdateInstall::run(feed, install);
        if (self)
            QMetaObject::invokeMethod(self, [self, outcome] {
                if (self)
                    self->installed(outcome);
            }, Qt::QueuedConnection);
    });
}

void Updater::installed(const UpdateInstall::Outcome& outcome)
{
    // Cleared before the hooks run, so isBusy() no longer counts this install when onInstalled
    // asks. That hook hears of failures too; relaunch follows only a success.
    installing_ = false;
    if (onInstalled)
        onInstalled(outcome);
    if (outcome && relaunch)
        relaunch(outcome.program);
}
