#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// The maker's menu-bar app as single sign-on meets it: a Unix-domain socket
// server on a thread of its own that reads one line per connection and
// answers with `answer` (no answer: the connection is closed at once). Used
// in-process by the tests and by the small fake-pember program.
class FakeMenuBarApp {
public:
    explicit FakeMenuBarApp(QString path);
    ~FakeMenuBarApp();
    FakeMenuBarApp(const FakeMenuBarApp&) = delete;
    FakeMenuBarApp& operator=(const FakeMenuBarApp&) = delete;

    bool isListening() const { return listener_ >= 0; }
    const QString& path() const { return path_; }

    // The reply line for a request line (without line feeds); empty: close at once.
    std::function<QByteArray(const QByteArray& request)> answer;
    // Holds each connection open without a word until the app stops.
    std::atomic<bool> silent {false};
    // Connections made, and the request lines read, in order.
    std::atomic<int> connections {0};
    std::vector<QByteArray> requests() const;

    // A token request's answer as the real app gives it.
    static QByteArray grant(const QByteArray& token, const QByteArray& email, std::optional<double> expires = {});

private:
    void serve();
    void talk(int connection);

    QString path_;
    int listener_ = -1;
    std::atomic<bool> stopping_ {false};
    mutable std::mutex mutex_;
    std::vector<QByteArray> requests_;
    std::thread thread_;
};
