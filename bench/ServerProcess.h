#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <map>
#include <unistd.h>

// A loopback server in a child process of the benchmark itself, so the
// memory and processor time the benchmark counts are the client's alone.
// The child is this same program started with arguments of the benchmark's
// choosing; it writes "key value" lines, "ready" last, serves until its
// input closes, and then may write more lines.
class ServerProcess {
public:
    explicit ServerProcess(const QStringList& arguments)
    {
        child_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child_.start(QCoreApplication::applicationFilePath(), arguments);
        told_ = readUntil(QStringLiteral("ready"));
    }
    ~ServerProcess()
    {
        if (child_.state() != QProcess::NotRunning) {
            child_.closeWriteChannel();
            if (!child_.waitForFinished(30000))
                child_.kill();
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool ready() const { return told_.count(QStringLiteral("ready")) > 0; }
    QString value(const QString& key) const
    {
        const auto it = told_.find(key);
        return it == told_.end() ? QString() : it->second;
    }
    // Closes the child's input and reads what it writes up to its end.
    void finish()
    {
        child_.closeWriteChannel();
        const std::map<QString, QString> more = readUntil({});
        told_.insert(more.begin(), more.end());
        child_.waitForFinished(30000);
    }

    // In the child: writes the lines, then answers until the input closes.
    static void serveUntilInputCloses(const std::map<QString, QString>& lines)
    {
        for (const auto& [key, value] : lines)
            std::printf("%s %s\n", qPrintable(key), qPrintable(value));
        std::printf("ready\n");
        std::fflush(stdout);
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, [] {
            char byte;
            if (::read(STDIN_FILENO, &byte, 1) <= 0)
                QCoreApplication::quit();
        });
        QCoreApplication::exec();
    }

private:
    // Lines up to one that starts with `last` (all of them when empty).
    std::map<QString, QString> readUntil(const QString& last)
    {
        std::map<QString, QString> lines;
        while (child_.canReadLine() || child_.waitForReadyRead(60000)) {
            while (child_.canReadLine()) {
                const QString line = QString::fromUtf8(child_.readLine()).trimmed();
                const qsizetype space = line.indexOf(QLatin1Char(' '));
                lines[line.left(space)] = space < 0 ? QString() : line.mid(space + 1);
                if (!last.isEmpty() && line.startsWith(last))
                    return lines;
            }
        }
        return lines;
    }

    QProcess child_;
    std::map<QString, QString> told_;
};
