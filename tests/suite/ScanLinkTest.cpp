/*
 * Takes scan links from parsing through consent and queueing to the reply link that goes back to
 * the sibling app. ScanLink::handle checks the link, asks or connects through the hooks, and hands
 * an allowed request to the ScanQueue, whose result link comes back through the open hook.
 * FakeDesk plays all the outside parties and logs them, while ConsentScope swaps the global trust
 * checker and settings. Tests that use both declare the scope first, so the desk finishes its
 * worker before the globals are put back.
 */
#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "suite/ScanLink.h"
#include "suite/ScanQueue.h"
#include "suite/ScanResult.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QThreadPool>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using ScanLink::Refusal;
using ScanLink::Request;

// Folders of the private test home, made once.
QString scanRoot()
{
    // The static runs its lambda on the first call only, so the tests share one tree and must not
    // change it.
    static const QString root = [] {
        const QString path = TestSupport::home() + QStringLiteral("/ScanLinks");
        QDir().mkpath(path + "/Work/Invoices");
        QDir().mkpath(path + "/My Folder");
        // The capitals check that the library suffix matches in any case, and the inner folder
        // that parents of the requested folder are looked at too.
        QDir().mkpath(path + "/Pictures/Trip.PHOTOSLIBRARY/originals");
        QDir().mkpath(TestSupport::home() + "/Downloads");
        TestSupport::writeFile(path + "/note.txt", "hello");
        // A pipe exists on disk but is neither a folder nor a regular file, which a plain
        // existence check would miss.
        mkfifo(QFile::encodeName(path + "/pipe").constData(), 0600);
        QFile::link(TestSupport::home(), path + "/home-link");
        return path;
    }();
    return root;
}

// The query is joined as it stands, so paths with spaces, "&" or "#" must go through folderItem
// first.
QUrl scanLink(const QString& query) { return QUrl(QStringLiteral("varnok-tresk://scan?") + query); }

// Percent-encoding leaves only ASCII, so the Latin-1 conversion loses nothing. A path that holds
// "%20" becomes "%2520" and is still "%20" after the query is decoded once.
QString folderItem(const QString& path) { return QStringLiteral("folder=") + QString::fromLatin1(QUrl::toPercentEncoding(path)); }

// Swaps the trust checker and both settings stores for one test.
struct ConsentScope {
    Defaults trust;
    Defaults scans;
    // The old checker and announcer are saved by the member initialisers, which run before the
    // constructor body replaces them.
    VKTrust::Checker oldChecker = VKTrust::checker;
    std::function<void(const QString&)> oldAnnounce = VKTrust::announce;
    ConsentScope()
    {
        VKTrust::defaults = &trust;
        ScanLink::defaults = &scans;
        VKTrust::announce = [](const QString&) {};
        signs(std::nullopt);
    }
    ~ConsentScope()
    {
        // The pointers aim at members of this object, so they must not outlive it. They go to null
        // rather than to an earlier store, so two scopes must not be nested.
        VKTrust::defaults = nullptr;
        ScanLink::defaults = nullptr;
        VKTrust::checker = oldChecker;
        VKTrust::announce = oldAnnounce;
    }
    // The checker gives this answer for whatever caller it is asked about. std::nullopt means the
    // caller has no signature.
    void signs(const std::optional<VKTrust::Signature>& signature)
    {
        VKTrust::checker = [signature](const VKTrust::Caller&) { return signature; };
    }
};

// The two signatures differ only in their first field, so a test that swaps them shows that this
// field decides which sibling is calling.
const VKTrust::Signature mestra {"com.varnok.mestra", "K4WQ7ZN2VB", true};
const VKTrust::Signature cofra {"com.varnok.cofra", "K4WQ7ZN2VB", true};
const VKTrust::Caller caller = VKTrust::Caller::bundle("/opt/varnok/bin/mestra");

// A sibling, a person and a scanner that write down what happened. Scans wait
// at a gate the test opens, so requests can pile up behind a running one.
struct FakeDesk {
    QThreadPool worker;
    // Each gated scan takes one permit, so releasing n permits lets exactly n scans through.
    QSemaphore gate;
    bool gated = false;
    std::vector<ScanLink::Answer> answers; // given in turn; empty: "once"
    bool connects = true;
    // The scan function fills scanned from the worker, so tests read it once settle has returned
    // or while no scan can be running.
    QStringList asked, connected, opened, scanned;
    std::vector<int> askButtons;
    ScanQueue queue;

    FakeDesk()
        : queue(worker, [this](const Request& request) {
            // Runs on the worker and may block there, while the test thread goes on adding
            // requests.
            if (gated)
                gate.acquire();
            scanned << request.folder;
            return ScanLink::resultLink(request.reply, request.folder + "/result.json");
        })
    {
        // With one thread, scans cannot overlap and the order of scanned is the order in which
        // they ran.
        worker.setMaxThreadCount(1);
    }
    ~FakeDesk()
    {
        // A test may end with scans still at the gate. They need permits first, or waitForDone
        // would never return, and they must finish before the members they use are destroyed.
        gate.release(100);
        worker.waitForDone();
    }

    ScanLink::Hooks hooks()
    {
        ScanLink::Hooks h;
        // Answers at once, inside the call, so a refusal is already in opened when handle returns.
        h.ask = [this](const Request& request, std::function<void(ScanLink::Answer)> done) {
            asked << request.appName() + " " + QDir(request.folder).dirName();
            ScanLink::Answer answer = ScanLink::Answer::once;
            if (!answers.empty()) {
                answer = answers.front();
                answers.erase(answers.begin());
            }
            done(answer);
        };
        // Logs the attempt before answering, so declined connections count in connected too.
        h.connect = [this](const VKTrust::App& app, std::function<void(bool)> done) {
            connected << app.bundleID;
            done(connects);
        };
        // Fully encoded, so a space shows as "%20" in the expected strings.
        h.open = [this](const QUrl& link) { opened << link.toString(QUrl::FullyEncoded); };
        return h;
    }
    bool handle(const QString& query, const std::optional<VKTrust::Caller>& sender = std::nullopt)
    {
        return ScanLink::handle(scanLink(query), sender, hooks(), queue);
    }
    // The count covers the desk's whole life, not just the last request. Waiting for an idle queue
    // as well keeps a late scan from changing the logs during the checks.
    bool settle(int count) { return TestSupport::waitFor([&] { return opened.size() >= count && !queue.busy(); }); }
};

} // namespace

TEST(ScanLink, ChecksTheLinkInOrder)
{
    const QString root = scanRoot();
    const QString home = TestSupport::home();
    // Starts with "&" so that it can follow any folder item. After "folder=" alone it leaves the
    // folder empty.
    const QString mestra = QStringLiteral("&reply=varnok-mestra");
    using Result = std::variant<Request, Refusal>;
    // The reply is expected in lower case even when the link has it in capitals.
    const auto ok = [](const QString& folder, bool subfolders = false) { return Result(Request {folder, "varnok-mestra", subfolders}); };
    struct Case {
        const char* what;
        QUrl link;
        Result expected;
    };
    // "/Work/./Invoices/../../My Folder/" steps into Invoices, back up twice to the root, then
    // into "My Folder", and the last slash goes. The home folder is refused by tilde and through a
    // link, yet folders under it are accepted. Where an item comes twice, the second would be
    // refused on its own, so success proves that the first was used.
    const std::vector<Case> cases {
        {"another scheme", QUrl("varnok-mestra://scan?" + folderItem(root) + mestra), Refusal::badLink},
        {"another host", QUrl("varnok-tresk://tidy?" + folderItem(root) + mestra), Refusal::badLink},
        {"no query", QUrl("varnok-tresk://scan"), Refusal::badLink},
        {"no reply", scanLink(folderItem(root)), Refusal::unknownApp},
        {"an unknown reply", scanLink(folderItem(root) + "&reply=varnok-other"), Refusal::unknownApp},
        {"a reply in capitals", scanLink(folderItem(root) + "&reply=VARNOK-MESTRA"), ok(root)},
        {"no folder", scanLink("reply=varnok-mestra"), Refusal::badLink},
        {"an empty folder", scanLink("folder=" + mestra), Refusal::badLink},
        {"a relative folder", scanLink("folder=Documents" + mestra), Refusal::badLink},
        {"a parent folder alone", scanLink("folder=.." + mestra), Refusal::badLink},
        {"another user's tilde", scanLink("folder=~root" + mestra), Refusal::badLink},
        {"the home folder by tilde", scanLink("folder=~" + mestra), Refusal::protectedFolder},
        {"a folder under the tilde", scanLink("folder=~/Downloads" + mestra), ok(home + "/Downloads")},
        {"a file URL with escapes", scanLink(folderItem("file://" + root + "/My%20Folder") + mestra), ok(root + "/My Folder")},
        {"dots in the path", scanLink(folderItem(root + "/Work/./Invoices/../../My Folder/") + mestra), ok(root + "/My Folder")},
        {"a link into the home folder", scanLink(folderItem(root + "/home-link") + mestra), Refusal::protectedFolder},
        {"inside a photo library", scanLink(folderItem(root + "/Pictures/Trip.PHOTOSLIBRARY/originals") + mestra),
            Refusal::photosLibrary},
        {"a file", scanLink(folderItem(root + "/note.txt") + mestra), Refusal::missing},
        {"a pipe", scanLink(folderItem(root + "/pipe") + mestra), Refusal::missing},
        {"nothing there", scanLink(folderItem(root + "/gone") + mestra), Refusal::missing},
        {"longer than a path may be", scanLink(folderItem(root + "/" + QString(5000, 'a')) + mestra), Refusal::missing},
        {"the first of two folders counts", scanLink(folderItem(root + "/Work") + "&" + folderItem("relative") + mestra),
            ok(root + "/Work")},
        {"the first of two replies counts", scanLink(folderItem(root) + mestra + "&reply=varnok-other"), ok(root)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanLink::request(c.link), c.expected) << c.what;

    // "yes" and "true" turn subfolders on, "yes" in any case. Other values mean no and do not make
    // the link bad.
    const std::vector<std::pair<QString, bool>> subfolders {
        {"1", true}, {"YES", true}, {"Yes", true}, {"true", true}, {"2", false}, {"on", false}, {"", false}};
    for (const auto& [value, expected] : subfolders)
        EXPECT_EQ(ScanLink::request(scanLink(folderItem(root) + mestra + "&subfolders=" + value)), ok(root, expected))
            << value.toStdString();
}

TEST(ScanLink, RepliesAreLinksOfTheSibling)
{
    EXPECT_EQ(ScanLink::errorLink("varnok-mestra", Refusal::photosLibrary).toString(),
        "varnok-mestra://scan-result?error=photos-library");
    // "&", "=", "+" and "#" all have a meaning inside a link. Left raw, this file name would be
    // split or cut short, so each is escaped, and the decoding below must give back the same path.
    const QUrl result = ScanLink::resultLink("varnok-mestra", "/run/user/1000/varnok/Varnok Dossa Scans/a&b=c+d#.json");
    EXPECT_EQ(result.toString(QUrl::FullyEncoded),
        "varnok-mestra://scan-result?file=/run/user/1000/varnok/Varnok%20Dossa%20Scans/a%26b%3Dc%2Bd%23.json");
    EXPECT_EQ(QUrlQuery(result).queryItemValue("file", QUrl::FullyDecoded),
        "/run/user/1000/varnok/Varnok Dossa Scans/a&b=c+d#.json");
    // Each refusal goes to its text and back, so two refusals sharing one text would fail here.
    for (Refusal each : {Refusal::badLink, Refusal::unknownApp, Refusal::missing, Refusal::protectedFolder,
             Refusal::denied, Refusal::failed, Refusal::photosLibrary})
        EXPECT_EQ(ScanLink::refusalFromRaw(ScanLink::rawValue(each)), each);
    // The text is matched by case: "denied" is the known spelling.
    EXPECT_FALSE(ScanLink::refusalFromRaw("Denied"));
}

TEST(ScanLink, AnUnknownSenderIsAskedEveryTimeWithoutAlways)
{
    ConsentScope scope;
    FakeDesk desk;
    // The reply in capitals still gets its answer under the lower-case scheme.
    const QString query = "folder=~/Downloads&reply=VARNOK-MESTRA";
    EXPECT_TRUE(desk.handle(query));
    ASSERT_TRUE(desk.settle(1));
    EXPECT_EQ(desk.asked, QStringList {"Varnok Mestra Downloads"});
    EXPECT_EQ(desk.opened.first(), "varnok-mestra://scan-result?file=" + TestSupport::home() + "/Downloads/result.json");

    // A folder allowed "always" before is still asked about: anyone can name the reply scheme.
    ScanLink::allowAlways(Request {TestSupport::home() + "/Downloads", "varnok-mestra", false});
    EXPECT_TRUE(ScanLink::isAlwaysAllowed(Request {TestSupport::home() + "/Downloads", "varnok-mestra", false}));
    // The permission covers the one folder, not its parent.
    EXPECT_FALSE(ScanLink::isAlwaysAllowed(Request {TestSupport::home(), "varnok-mestra", false}));
    desk.handle(query);
    ASSERT_TRUE(desk.settle(2));
    EXPECT_EQ(desk.asked.size(), 2);

    // A refusal answers "denied" and reads nothing.
    desk.answers = {ScanLink::Answer::no};
    // No settle is needed, since the fake person answers inside the call and nothing is queued.
    desk.handle(query);
    EXPECT_EQ(desk.opened.last(), "varnok-mestra://scan-result?error=denied");
    EXPECT_EQ(desk.scanned.size(), 2);
    EXPECT_TRUE(desk.connected.isEmpty());
}

TEST(ScanLink, ASignedSiblingConnectsOnceThenIsServedSilently)
{
    ConsentScope scope;
    scope.signs(mestra);
    FakeDesk desk;
    const QString query = folderItem(scanRoot()) + "&reply=varnok-mestra";

    // A declined connection answers "denied" without a scan and is not remembered, so the next
    // request tries to connect again.
    desk.connects = false;
    desk.handle(query, caller);
    EXPECT_EQ(desk.opened, QStringList {"varnok-mestra://scan-result?error=denied"});
    EXPECT_FALSE(VKTrust::hasConnected("com.varnok.mestra"));

    desk.connects = true;
    desk.handle(query, caller);
    ASSERT_TRUE(desk.settle(2));
    EXPECT_TRUE(VKTrust::hasConnected("com.varnok.mestra"));
    desk.handle(query, caller);
    ASSERT_TRUE(desk.settle(3));
    // Three requests but two connections: the first was declined, the second accepted, and the
    // third found the sibling already connected.
    EXPECT_EQ(desk.connected, (QStringList {"com.varnok.mestra", "com.varnok.mestra"}));
    EXPECT_TRUE(desk.asked.isEmpty());
    EXPECT_EQ(desk.scanned.size(), 2);

    // Another signed sibling naming this reply scheme is a stranger.
    scope.signs(cofra);
    // The sender is signed, but as another app than the reply scheme belongs to. The request falls
    // back to asking, although mestra is already connected.
    desk.handle(query, caller);
    ASSERT_TRUE(desk.settle(4));
    EXPECT_EQ(desk.asked.size(), 1);
}

TEST(ScanLink, RefusedLinksAreAnsweredOnlyToAKnownSibling)
{
    ConsentScope scope;
    FakeDesk desk;
    // True means the link was recognised as a scan link, even if it was refused. The last two name
    // no known reply scheme, so they count as handled but there is nobody to answer.
    EXPECT_TRUE(desk.handle("folder=relative&reply=varnok-mestra"));
    EXPECT_TRUE(desk.handle(folderItem(scanRoot() + "/note.txt") + "&reply=varnok-mestra"));
    EXPECT_TRUE(desk.handle(folderItem(scanRoot()) + "&reply=varnok-other"));
    EXPECT_TRUE(desk.handle(folderItem(scanRoot())));
    EXPECT_EQ(desk.opened,
        (QStringList {"varnok-mestra://scan-result?error=bad-link", "varnok-mestra://scan-result?error=missing"}));
    // False leaves a link for another host to other handlers.
    EXPECT_FALSE(ScanLink::handle(QUrl("varnok-tresk://tidy?folder=downloads"), std::nullopt, desk.hooks(), desk.queue));
    EXPECT_TRUE(desk.asked.isEmpty());
    EXPECT_TRUE(desk.scanned.isEmpty());
}

TEST(ScanQueue, WaitingRequestsRunInOrderAndEqualOnesJoin)
{
    ConsentScope scope;
    FakeDesk desk;
    desk.gated = true;
    const QString root = scanRoot();
    const auto query = [&](const QString& folder) { return folderItem(root + folder) + "&reply=varnok-mestra"; };
    desk.handle(query(""));
    desk.handle(query("/Work"));
    desk.handle(query("/My Folder"));
    desk.handle(query("/Work")); // joins the waiting one
    desk.handle(query("/Work/Invoices"));
    EXPECT_EQ(desk.asked.size(), 5); // each asked on arrival
    // The root request is held at the gate, so it no longer counts as waiting. The four others
    // take three places, because the second "/Work" shares the first one's.
    EXPECT_EQ(desk.queue.waiting(), 3);
    // Four permits for five requests: the joined pair is scanned once, and one more scan would
    // block.
    desk.gate.release(4);
    ASSERT_TRUE(desk.settle(5));
    EXPECT_EQ(desk.scanned, (QStringList {root, root + "/Work", root + "/My Folder", root + "/Work/Invoices"}));
    const QString reply = "varnok-mestra://scan-result?file=";
    // Both "/Work" answers follow its single scan, so the joined request is answered before "/My
    // Folder", which arrived earlier.
    EXPECT_EQ(desk.opened, (QStringList {reply + root + "/result.json", reply + root + "/Work/result.json",
                               reply + root + "/Work/result.json", reply + root + "/My%20Folder/result.json",
                               reply + root + "/Work/Invoices/result.json"}));
}

TEST(ScanQueue, OneTooManyIsAnsweredFailed)
{
    FakeDesk desk;
    desk.gated = true;
    const ScanQueue::Open open = [&desk](const QUrl& link) { desk.opened << link.toString(); };
    // Index 0 goes to the worker and blocks, 1 to maxWaiting fill the queue, and maxWaiting + 1
    // finds no place. The folders differ, so no request joins another.
    for (int index = 0; index <= ScanQueue::maxWaiting + 1; ++index)
        desk.queue.run(Request {QString("/f/%1").arg(index), "varnok-mestra", false}, open);
    EXPECT_EQ(desk.queue.waiting(), ScanQueue::maxWaiting);
    // The refusal arrives while the gate is still shut, so the rejected request does not wait for
    // a scan.
    EXPECT_EQ(desk.opened, QStringList {"varnok-mestra://scan-result?error=failed"});
    desk.gate.release(100);
    // Every request gets an answer, including the refused one, but one fewer is scanned.
    ASSERT_TRUE(desk.settle(ScanQueue::maxWaiting + 2));
    EXPECT_EQ(desk.scanned.size(), ScanQueue::maxWaiting + 1);
}

TEST(ScanQueue, AFailedWriteAnswersFailedAndTheNextStillRuns)
{
    QThreadPool worker;
    QStringList opened;
    // The parent folder does not exist, and write is expected to fail rather than create it.
    const QString blocked = TestSupport::home() + "/no-such-parent/Varnok Dossa Scans";
    ScanQueue queue(worker, [blocked](const Request& request) {
        const ScanLink::Written written = ScanLink::write(ScanLink::ScanResult {}, blocked, QDateTime::currentDateTimeUtc());
        return written.outcome ? ScanLink::resultLink(request.reply, written.file)
                               : ScanLink::errorLink(request.reply, Refusal::failed);
    });
    const ScanQueue::Open open = [&opened](const QUrl& link) { opened << link.toString(); };
    // Two different folders, so the second is a run of its own and shows that the first failure
    // did not stop the queue.
    queue.run(Request {"/a", "varnok-mestra", false}, open);
    queue.run(Request {"/b", "varnok-mestra", false}, open);
    ASSERT_TRUE(TestSupport::waitFor([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened, (QStringList {"varnok-mestra://scan-result?error=failed", "varnok-mestra://scan-result?error=failed"}));
    EXPECT_FALSE(QFileInfo::exists(blocked));
    // The worker may still be finishing after the last answer, so it is waited for before the
    // locals go.
    worker.waitForDone();
}
