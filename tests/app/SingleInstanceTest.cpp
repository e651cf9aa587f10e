// The hand-off socket inside this process, where an accept can be made to fail
// on purpose: the descriptor limit is lowered so that a connection can be made
// but not taken.
#include "app/SingleInstance.h"

#include "common/TestSupport.h"
#include "core/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

// The lowest descriptor number not in use: the next one the process gets.
int nextDescriptor()
{
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe >= 0)
        ::close(probe);
    return probe;
}

// A connection made with no Qt in between, so the test holds its only descriptor.
int connectTo(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::strncpy(address.sun_path, name.constData(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A later launch's request, sent without blocking this thread, which serves it.
bool handedOver(const QStringList& requests)
{
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::socketPath());
    if (!TestSupport::waitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }, 5000))
        return false;
    QByteArray line = "[";
    for (const QString& request : requests)
        line += (line.size() > 1 ? ",\"" : "\"") + request.toUtf8() + "\"";
    socket.write(line + "]\n");
    return TestSupport::waitFor([&] { return socket.canReadLine(); }, 5000) && socket.readLine().startsWith("ok");
}

struct FakeTime {
    FakeClock clock;
    FakeTime() { Clock::replace(&clock); }
    ~FakeTime() { Clock::replace(nullptr); }
};

} // namespace

TEST(SingleInstance, ListensAgainAfterAnAcceptFailsForWantOfDescriptors)
{
    FakeTime time;
    QDir().mkpath(QFileInfo(SingleInstance::socketPath()).path());
    SingleInstance instance;
    QStringList heard;
    instance.onRequests = [&](const QStringList& requests) { heard << requests; };
    ASSERT_EQ(instance.listen(), SingleInstance::Listening::yes);
    ASSERT_TRUE(handedOver({QStringLiteral("/first")}));

    // Room for one descriptor more: the test's connection takes it, so the
    // program's accept finds none.
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int next = nextDescriptor();
    ASSERT_GE(next, 0);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(next + 1);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const int held = connectTo(SingleInstance::socketPath());
    const int errorAfterConnect = errno;
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(); // the accept that fails
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_GE(held, 0) << std::strerror(errorAfterConnect);
    ::close(held);
    EXPECT_FALSE(QFileInfo::exists(SingleInstance::socketPath())) << "the failed accept closed the server";

    // The next check makes the server again, and a later launch is heard.
    time.clock.advance(SingleInstance::checkEveryMs);
    EXPECT_TRUE(QFileInfo::exists(SingleInstance::socketPath()));
    EXPECT_TRUE(handedOver({QStringLiteral("/second")}));
    EXPECT_EQ(heard, (QStringList {QStringLiteral("/first"), QStringLiteral("/second")}));
}
