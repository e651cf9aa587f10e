#pragma once

#include "suite/UpdateInstall.h"
#include "suite/VarnokUpdate.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class Clock;
class Defaults;
class QThreadPool;

// When to look at the maker's feed and what follows: a quiet check at launch
// and every three hours (at most one fetch a day unless asked), a check the
// person asks for that reports every outcome, the offer, and the install.
// Everything here runs on the main thread; the network and the disk work go
// to a worker. The windows show what it asks for through the hooks below and
// hand back the person's answers.
class Updater : public QObject {
public:
    struct Setup {
        UpdateInstall::Setup install;
        UpdateInstall::Place place = UpdateInstall::Place::own;
        QString appName;
        QString currentVersion;
        QString currentBuild;
        QString website;
        Defaults* defaults = nullptr;
        Clock* clock = nullptr;
        QThreadPool* pool = nullptr;
    };

    // What a check the person asked for says when nothing is offered.
    enum class Notice {
        upToDate,
        checkFailed,
        cannotCheck,    // this copy has no maker's key to check a feed with
        packageManager, // another program updates this copy
        notSigned,      // the feed is not the maker's
    };

    explicit Updater(Setup setup, QObject* parent = nullptr);

    // The windows' side. onOffer shows the offer and answers with answerOffer().
    std::function<void(const VarnokUpdate::Feed& feed, bool asked)> onOffer;
    std::function<void(Notice notice)> onNotice;
    std::function<bool()> isActive;
    std::function<void()> onInstalling;
    std::function<void(const UpdateInstall::Outcome& outcome)> onInstalled;
    // Starts the new copy once this one may end (the install's program).
    std::function<void(const QString& program)> relaunch;

    void start();
    void check(bool saying);
    void answerOffer(const VarnokUpdate::Feed& feed, bool updateNow);
    // The program came to the front: an offer that waited for it is shown.
    void becameActive();

    bool isBusy() const { return checking_ || offering_ || installing_; }
    bool isChecking() const { return checking_; }
    bool hasWaitingOffer() const { return waiting_.has_value(); }

    static constexpr qint64 checkEveryMs = 10'800'000;
    static constexpr qint64 fetchAtMostEverySecs = 86'400;

private:
    bool checkedRecently() const;
    void fetched(const std::optional<QByteArray>& body, bool saying);
    void offer(const VarnokUpdate::Feed& feed, bool asked);
    void install(const VarnokUpdate::Feed& feed);
    void installed(const UpdateInstall::Outcome& outcome);
    void tick();
    void say(Notice notice, bool saying);

    Setup setup_;
    bool checking_ = false;
    bool offering_ = false;
    bool installing_ = false;
    bool ticking_ = false;
    std::optional<VarnokUpdate::Feed> waiting_;
};
