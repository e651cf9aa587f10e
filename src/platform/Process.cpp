/*
 * Finds the running executable through /proc, derives the paths of its neighbours, and hands the
 * process over with execv.
 */
#include "platform/Process.h"

#include "platform/Path.h"

#include <cerrno>
#include <unistd.h>

namespace Process {

QString ownExecutable()
{
    QByteArray self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), size_t(self.size()));
    // readlink cuts long paths silently, so a completely filled buffer counts as failure.
    if (length <= 0 || length >= self.size())
        return {};
    self.truncate(length);
    return Path::decode(self);
}

QString besideOwnExecutable(const QString& fileName)
{
    const QString self = ownExecutable();
    if (self.isEmpty())
        return {};
    return self.left(self.lastIndexOf(QLatin1Char('/')) + 1) + fileName;
}

int replaceWith(const QString& program, char** argv)
{
    ::execv(Path::encode(program).constData(), argv);
    // Reached only if execv failed.
    return errno;
}

} // namespace Process
