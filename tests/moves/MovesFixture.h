#pragma once

#include "common/TestSupport.h"
#include "moves/Journal.h"
#include "platform/FileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>

// A fresh root folder and an empty journal for every test.
class MovesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        root = temp.path() + QStringLiteral("/root");
        ASSERT_TRUE(QDir().mkpath(root));
    }

    // QTemporaryDir cannot remove names that are not UTF-8.
    void TearDown() override
    {
        for (const QString& mounted : mounts)
            ::umount2(FileSystem::encodeName(mounted).constData(), MNT_DETACH);
        removeTree(temp.path());
    }

    // A small tmpfs at `path` inside the root, so moves below one root cross
    // file systems; none where this machine does not let the test mount.
    std::optional<QString> mountTmpfs(const QString& relative, const char* size = "size=512m")
    {
        const QString path = root + QLatin1Char('/') + relative;
        (void)FileSystem::makePath(path);
        if (::mount("tmpfs", FileSystem::encodeName(path).constData(), "tmpfs", 0, size) != 0)
            return std::nullopt;
        mounts.append(path);
        return path;
    }

    // Starts this test program as a child doing the named job with the given
    // variables; the child's support folder and temporary files stay inside
    // the test's folder.
    void startChild(QProcess& child, const char* mode, const std::map<QString, QString>& variables)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VARNOK_CHILD_MODE"), QString::fromLatin1(mode));
        environment.insert(QStringLiteral("TMPDIR"), temp.path()); // a killed child cannot clean up
        for (const auto& [name, value] : variables)
            environment.insert(name, value);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        ASSERT_TRUE(child.waitForStarted());
    }

    // Kills the child outright as soon as `moment` holds; false when it ended first.
    static bool killWhen(QProcess& child, const std::function<bool()>& moment)
    {
        QElapsedTimer timer;
        timer.start();
        while (!moment()) {
            if (child.state() == QProcess::NotRunning || child.waitForFinished(0) || timer.elapsed() > 60000)
                return false;
            QThread::usleep(200);
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(30000);
        return true;
    }

    static void removeTree(const QString& path)
    {
        if (FileSystem::isFolder(path)) {
            for (const QString& name : FileSystem::entries(path).value_or(QStringList()))
                removeTree(path + QLatin1Char('/') + name);
            (void)FileSystem::removeFolder(path);
        } else {
            (void)FileSystem::removeFile(path);
        }
    }

    // Writes a file under the root (through the byte-exact layer, so any name works).
    QString file(const QString& relative, const QByteArray& bytes = "bytes")
    {
        const QString path = root + QLatin1Char('/') + relative;
        (void)FileSystem::makePath(path.left(path.lastIndexOf(QLatin1Char('/'))));
        if (FileSystem::encodeName(path) == QFile::encodeName(path))
            EXPECT_TRUE(TestSupport::writeFile(path, bytes));
        else
            EXPECT_TRUE(writeRaw(path, bytes));
        return path;
    }

    static bool writeRaw(const QString& path, const QByteArray& bytes)
    {
        FILE* out = std::fopen(FileSystem::encodeName(path).constData(), "wb");
        if (!out)
            return false;
        const bool ok = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out) == size_t(bytes.size());
        return std::fclose(out) == 0 && ok;
    }

    static QByteArray readRaw(const QString& path)
    {
        FILE* in = std::fopen(FileSystem::encodeName(path).constData(), "rb");
        if (!in)
            return QByteArray("<missing>");
        QByteArray bytes;
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            bytes.append(buffer, qsizetype(got));
        std::fclose(in);
        return bytes;
    }

    QTemporaryDir temp;
    QString root;
    QStringList mounts;
    // The test's own support folder: its journal starts empty.
    Journal journal {SupportFolder {temp.path() + QStringLiteral("/support"), false}};
};
