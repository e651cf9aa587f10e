// One sign-in from the address handed to the browser to the stored account.
#include "cloud/CodeListener.h"
#include "cloud/SignIn.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHostAddress>
#include <QPointer>
#include <QThreadPool>
#include <atomic>

namespace {

// One object per attempt, which outlives begin() and frees itself. An empty done_ marks a result
// already delivered. The listener calls finish(), a pool thread runs fetch(), and conclude() and
// deliver() bring the outcome back on the application's thread.
class Session : public QObject {
public:
    Session(const CloudProvider& provider, SignIn::Done done, QThreadPool& work)
        : provider_(provider)
        , request_(SignIn::request(provider))
        , done_(std::move(done))
        , work_(work)
        , listener_(new CodeListener(request_.state, provider, [this](const auto& code, CodeListener&) { finish(code); }, this))
    {
        // The listener can close after the result is delivered, so its closing has to check again
        // whether the session can go.
        listener_->onClosed = [this] { dropWhenOver(); };
    }

    const SignIn::Request& request() const { return request_; }
    bool start() { return listener_->start(); }

    // Ends the sign-in now (a newer one needs the port, or the port would
    // not open); whatever it was still fetching is never stored.
    void stop(const CloudError& error)
    {
        // Set before anything else, because fetch() reads this flag between identifying the
        // account and adding it.
        givenUp_->store(true);
        listener_->close();
        deliver(error);
    }

private:
    void finish(const std::optional<QString>& code)
    {
        if (!code) {
            const CloudError cancelled = CloudError::cancelled();
            listener_->report(false, cancelled.description);
            // Queued, so that done_ runs after the listener's callback has returned and not inside
            // it.
            QMetaObject::invokeMethod(this, [this, cancelled] { deliver(cancelled); }, Qt::QueuedConnection);
            return;
        }
        // The job takes copies of what it needs, since the session may be deleted while the
        // requests run. The result is posted to the application object for the same reason, and
        // self is tested only there.
        QPointer<Session> self(this);
        work_.start([self, provider = provider_, code = *code, verifier = request_.verifier, givenUp = givenUp_] {
            const SignIn::Result result = fetch(provider, code, verifier, *givenUp);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, result] {
                    if (self)
                        self->conclude(result);
                },
                Qt::QueuedConnection);
        });
    }

    static SignIn::Result fetch(const CloudProvider& provider, const QString& code, const QString& verifier, const std::atomic<bool>& givenUp)
    {
        try {
            const Tokens tokens = SignIn::exchange(provider, code, verifier);
            const RemoteAccount account = SignIn::identify(provider, tokens);
            if (givenUp)
                return CloudError::cancelled();
            RemoteAccounts::add(account, tokens);
            return account;
        } catch (const CloudError& error) {
            return CloudError(error.description, error.status);
        } catch (const std::exception& error) {
            return CloudError(QString::fromUtf8(error.what()));
        }
    }

    void conclude(const SignIn::Result& result)
    {
        if (const auto* account = std::get_if<RemoteAccount>(&result))
            listener_->report(true, account->label);
        else
            listener_->report(false, std::get<CloudError>(result).description);
        deliver(result);
    }

    void deliver(const SignIn::Result& result)
    {
        if (!done_)
            return;
        // Emptied before the call, so a second outcome is dropped: after stop() has delivered
        // "cancelled", a late conclude() finds no done_ and returns. The same holds if the
        // callback itself begins another sign-in, which stops this one.
        const SignIn::Done done = std::move(done_);
        done_ = nullptr;
        done(result);
        dropWhenOver();
    }

    void dropWhenOver()
    {
        // Runs from deliver() and from onClosed; whichever comes last finds both conditions met.
        // Deletion is deferred because the listener or deliver() may still be on the stack.
        if (!done_ && !listener_->isListening())
            deleteLater();
    }

    CloudProvider provider_;
    SignIn::Request request_;
    SignIn::Done done_;
    QThreadPool& work_;
    CodeListener* listener_;
    // Shared with the job, which may still read it after the session is gone.
    std::shared_ptr<std::atomic<bool>> givenUp_ = std::make_shared<std::atomic<bool>>(false);
};

// The sign-in that holds the port, until its listener has closed.
QPointer<Session> current;

} // namespace

namespace SignIn {

void begin(const CloudProvider& provider, const Open& open, Done done, QThreadPool& work)
{
    // The old session must give up the port before the new listener tries to open it.
    if (current)
        current->stop(CloudError::cancelled());
    auto* session = new Session(provider, std::move(done), work);
    if (!session->start()) {
        session->stop(CloudError::portBusy());
        return;
    }
    current = session;
    open(session->request().url);
}

bool openInBrowser(const QUrl& url)
{
    const bool https = url.scheme() == QLatin1String("https");
    const bool local = url.scheme() == QLatin1String("http")
        && (url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback());
    if (!url.isValid() || !(https || local))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace SignIn
