#pragma once

#include "common/TestSupport.h"
#include "moves/Journal.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A fresh root folder and an empty journal for every test.
class MovesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        root = temp.path() + QStringLiteral("/root");
        ASSERT_TRUE(QDir().mkpath(root));
        QDir(Journal::folder()).removeRecursively();
    }

    // QTemporaryDir cannot remove names that are not UTF-8.
    void TearDown() override { removeTree(temp.path()); }

    static void removeTree(const QString& path)
    {
        if (FileSystem::isFolder(path)) {
            for (const QString& name : FileSystem::entries(path).value_or(QStringList()))
                removeTree(path + QLatin1Char('/') + name);
            FileSystem::removeFolder(path);
        } else {
            FileSystem::removeFile(path);
        }
    }

    // Writes a file under the root (through the byte-exact layer, so any name works).
    QString file(const QString& relative, const QByteArray& bytes = "bytes")
    {
        const QString path = root + QLatin1Char('/') + relative;
        FileSystem::makePath(path.left(path.lastIndexOf(QLatin1Char('/'))));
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
};
