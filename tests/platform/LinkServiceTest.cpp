/*
 * Runs LinkService on a private bus and calls it from real outside programs, so that each caller
 * has a process id of its own to be recognised by. The service answers through the event loop of
 * the test's thread: a call is handled only while waitFor turns that loop, and the tests use this
 * to decide whether the caller is still alive when it is looked at. onLink is set before start and
 * collects each link with its sender in a vector. The last test checks PeerProcess alone, on a
 * child process.
 */
#include "common/PrivateBus.h"
#include "common/TestSupport.h"
#include "platform/LinkService.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct Heard {
    QString link;
    // Null when the caller's process could not be held. The shared pointer keeps the PeerProcess
    // usable after onLink has returned and the caller has ended.
    std::shared_ptr<const PeerProcess> sender;
};

// gdbus waits for the answer and says what it was.
struct Call {
    int exitCode = -1;
    QString out;
    QString err;
};

// expected is the total that heard should reach, not the number added by this call. The first wait
// also ends when gdbus exits, so a refused link doesn't hold the test up until the time limit.
Call callOpenLink(const TestSupport::PrivateBus& bus, const QString& link, std::vector<Heard>& heard, size_t expected)
{
    QProcess gdbus;
    gdbus.setProcessEnvironment(bus.environment());
    gdbus.start("gdbus", {"call", "--session", "--dest", LinkService::serviceName, "--object-path", LinkService::objectPath,
                             "--method", LinkService::interfaceName + ".OpenLink", link});
    EXPECT_TRUE(gdbus.waitForStarted());
    // Taken now: once the caller has heard back and ended, QProcess knows no id.
    const qint64 caller = gdbus.processId();
    EXPECT_TRUE(TestSupport::waitFor([&] { return gdbus.state() == QProcess::NotRunning || heard.size() >= expected; }));
    // Held while the caller is still there, before it hears back.
    if (heard.size() >= expected && heard.back().sender) {
        EXPECT_EQ(heard.back().sender->pid(), caller);
    }
    // The loop has to go on turning here, or the service's answer would not go out and gdbus would
    // not end.
    EXPECT_TRUE(TestSupport::waitFor([&] { return gdbus.state() == QProcess::NotRunning; }));
    return {gdbus.exitCode(), QString::fromUtf8(gdbus.readAllStandardOutput()), QString::fromUtf8(gdbus.readAllStandardError())};
}

} // namespace

TEST(LinkService, ACallerIsKnownByTheBusAndHeldByItsProcess)
{
    TestSupport::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    LinkService service;
    std::vector<Heard> heard;
    service.onLink = [&](const QString& link, std::shared_ptr<const PeerProcess> sender) { heard.push_back({link, sender}); };
    QString why;
    ASSERT_TRUE(service.start(&why, bus.address())) << why.toStdString();

    const Call call = callOpenLink(bus, "varnok-tresk://tidy?folder=downloads&quiet=1", heard, 1);
    EXPECT_EQ(call.exitCode, 0) << call.err.toStdString();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].link, "varnok-tresk://tidy?folder=downloads&quiet=1");
    ASSERT_TRUE(heard[0].sender);
    EXPECT_EQ(heard[0].sender->uid(), ::getuid());
    // callOpenLink returns only after gdbus has ended, so the sender kept from the callback must
    // now report that.
    EXPECT_FALSE(heard[0].sender->isAlive()) << "the pidfd outlived the caller's end";

    // Bad input is answered, never a reason to stop serving.
    for (const char* text : {"", "not a link", "https://example.com/"})
        EXPECT_EQ(callOpenLink(bus, text, heard, heard.size() + 1).exitCode, 0) << text;
    // One link from before and the three texts above. The service passes on any text within its
    // size limit, even an empty one, so judging the content is left to onLink.
    EXPECT_EQ(heard.size(), 4u);
    // The 22 characters in front of the filler push the link over maxLinkBytes. The total of 99 is
    // never reached, so the wait ends when gdbus exits with its error.
    const Call tooLong = callOpenLink(bus, "varnok-tresk://tidy?x=" + QString(LinkService::maxLinkBytes, 'a'), heard, 99);
    EXPECT_NE(tooLong.exitCode, 0);
    EXPECT_TRUE(tooLong.err.contains("InvalidArgs")) << tooLong.err.toStdString();
    EXPECT_EQ(heard.size(), 4u) << "a link over 64 KB was passed on";
}

TEST(LinkService, ACallerGoneBeforeTheCheckHasNoProcess)
{
    TestSupport::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    LinkService service;
    std::vector<Heard> heard;
    service.onLink = [&](const QString& link, std::shared_ptr<const PeerProcess> sender) { heard.push_back({link, sender}); };
    ASSERT_TRUE(service.start(nullptr, bus.address()));

    // dbus-send asks for no answer and exits; this thread turns no event
    // until it has, so the call is looked at only once its sender is gone.
    QProcess send;
    send.setProcessEnvironment(bus.environment());
    send.start("dbus-send", {"--session", "--type=method_call", "--dest=" + LinkService::serviceName, LinkService::objectPath,
                                LinkService::interfaceName + ".OpenLink", "string:varnok-tresk://scan?folder=/tmp"});
    ASSERT_TRUE(send.waitForFinished(20000));
    ASSERT_EQ(send.exitCode(), 0);
    ASSERT_TRUE(TestSupport::waitFor([&] { return !heard.empty(); }));
    EXPECT_EQ(heard[0].link, "varnok-tresk://scan?folder=/tmp");
    // The link still arrives although its sender is gone. Code that handles onLink must therefore
    // expect a null sender.
    EXPECT_FALSE(heard[0].sender);
}

TEST(LinkService, ASecondOwnerIsRefused)
{
    TestSupport::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    LinkService first;
    ASSERT_TRUE(first.start(nullptr, bus.address()));
    LinkService second;
    QString why;
    // The bus name already belongs to the first service, so start must fail and give a reason.
    EXPECT_FALSE(second.start(&why, bus.address()));
    EXPECT_FALSE(why.isEmpty());
}

TEST(PeerProcess, AProcessIsHeldUntilItEndsAndItsImageIsKnown)
{
    QProcess sleeper;
    sleeper.start("sleep", {"30"});
    ASSERT_TRUE(sleeper.waitForStarted());
    const auto process = PeerProcess::open(sleeper.processId());
    ASSERT_TRUE(process);
    EXPECT_TRUE(process->isAlive());
    EXPECT_EQ(process->uid(), ::getuid());
    const auto image = process->image();
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->path.endsWith("/sleep")) << image->path.toStdString();
    sleeper.kill();
    // Waiting also collects the ended child. Until then the system would keep its process entry.
    sleeper.waitForFinished();
    EXPECT_FALSE(process->isAlive());
    EXPECT_FALSE(process->image());
    EXPECT_FALSE(PeerProcess::open(sleeper.processId()));
    EXPECT_FALSE(PeerProcess::open(0));
}
