/*
 * Gives the suites their file access, their waiting and two ways to meet a full disk. One lowers a
 * limit of the whole process, the other mounts a tiny file system; both undo their change in the
 * destructor, so the object's scope bounds the effect.
 */
#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

namespace TestSupport {

QString home() { return qEnvironmentVariable("HOME"); }

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString fixture(const QString& name)
{
    return qEnvironmentVariable("VARNOK_SOURCE_DIR") + QStringLiteral("/tests/fixtures/") + name;
}

QString seen(const QString& text)
{
    QString out = text;
    // Drops the isolates U+2066 to U+2069 and also the direction marks U+200E and U+200F.
    out.removeIf([](QChar c) { return (c.unicode() >= 0x2066 && c.unicode() <= 0x2069) || c.unicode() == 0x200E || c.unicode() == 0x200F; });
    return out;
}

std::map<QString, QByteArray> contents(const QString& folder)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = readFile(path);
    }
    return files;
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is asked before the time, so it runs at least once even when `ms` is 0.
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

QString screenshotFolder(const QString& area)
{
    QString build = qEnvironmentVariable("VARNOK_BUILD_DIR");
    if (build.isEmpty())
        build = QDir::tempPath();
    const QString folder = build + QStringLiteral("/screenshots/") + area;
    QDir().mkpath(folder);
    return folder;
}

DiskFullPast::DiskFullPast(qint64 bytes)
{
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is saved and changed. The hard limit stays as it was, so the old value
    // can be set again without privileges.
    old_ = limit.rlim_cur;
    // The signal would end the process; ignored, the write fails with EFBIG.
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

DiskFullPast::~DiskFullPast()
{
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(old_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // Comes after the limit is raised again, so no write meets the low limit with the old signal
    // handling back in place.
    std::signal(SIGXFSZ, oldSignal_);
}

SmallDisk::SmallDisk(const QString& folder, const char* size)
    : folder_(folder)
{
    QDir().mkpath(folder);
    mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, size) == 0;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH takes the mount away even while files on it are still open.
    if (mounted_)
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

void SmallDisk::fillUp() const
{
    // Call this only when mounted() is true: the loops end when a write fails, and without the
    // mount they would fill the disk that holds the folder.
    QFile filler(folder_ + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray page(4096, 'f');
    while (filler.write(page) == page.size()) {
    }
    // Single bytes use up what is left where a whole page no longer fits.
    while (filler.write("f", 1) == 1) {
    }
}

} // namespace TestSupport
