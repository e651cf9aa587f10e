#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "moves/Journal.h"
#include "moves/Mover.h"
#include "planning/RuleStore.h"
#include "reading/AnalysisCache.h"
#include "run/WorkPools.h"
#include "suite/FileLink.h"
#include "suite/ScanReading.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

using FileRefusal = FileLink::Refusal;

const VKTrust::Signature fileSibling {"com.varnok.mestra", "K4WQ7ZN2VB", true};
const VKTrust::Caller fileCaller = VKTrust::Caller::bundle("/opt/varnok/bin/mestra");

// Escapes all but unreserved characters, so "/" becomes %2F and an "&" in a path can't end the
// item early. The result is plain ASCII, which makes fromLatin1 lossless.
QString filePathItem(const QString& path) { return QStringLiteral("path=") + QString::fromLatin1(QUrl::toPercentEncoding(path)); }
// Takes a query that is already encoded, so tests can also build faulty ones, such as "path" with
// no value.
QUrl fileLink(const QString& query) { return QUrl(QStringLiteral("varnok-tresk://file?") + query); }
QUrl fileLinkFor(const QString& path) { return fileLink("reply=varnok-mestra&" + filePathItem(path)); }

// A folder of the test home (never a protected one), a support folder, the
// program's pools and caches, a trusted and connected sibling, and a person
// who answers the question as told and remembers it.
class FileLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScanLink::smartNames = false;
        VKTrust::defaults = &trust;
        VKTrust::announce = [](const QString&) {};
        VKTrust::checker = [](const VKTrust::Caller&) { return std::optional(fileSibling); };
        VKTrust::setConnected(fileSibling.identifier, true);
        // Named after the running test, so tests don't share files and can predict the folder name
        // shown in questions and answers.
        folder = TestSupport::home() + "/FileLinks/" + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run left; an old file at the target would make the mover choose a
        // different name.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        // Plays the person: it notes the question, lets beforeAnswer change the disk, and only
        // then answers. All of this happens inside the call, so done() runs before the hook
        // returns.
        hooks.ask = [this](const FileLink::Request&, const FileLink::Question& question, std::function<void(bool)> done) {
            asked.push_back(question);
            if (beforeAnswer)
                beforeAnswer();
            done(moves);
        };
        hooks.open = [this](const QUrl& answer) { opened << answer.toString(QUrl::FullyEncoded); };
    }
    void TearDown() override
    {
        // The pools are shut down first, while the test's trust settings and hooks are still in
        // place.
        pools.shutdown();
        ScanLink::smartNames = true;
        VKTrust::checker = oldChecker;
        VKTrust::announce = oldAnnounce;
        VKTrust::defaults = nullptr;
    }

    // The name may contain subfolders, as "Money/Invoices/invoice 12.bin" does. A failed write is
    // reported here, but the test goes on.
    QString file(const QString& name, const QByteArray& bytes = "some words")
    {
        const QString path = folder + "/" + name;
        EXPECT_TRUE(TestSupport::writeFile(path, bytes));
        return path;
    }
    // Hands over a list of one rule. In the target, " / " separates folder levels, so "Money /
    // Invoices" means Invoices inside Money.
    void rule(const QString& pattern, const QString& target)
    {
        Rule made;
        made.pattern = pattern;
        made.folder = target;
        RuleStore(support).setRules({made});
    }
    // The whole flow of one link from a connected sibling: the answer opened.
    QString answerTo(const QUrl& link)
    {
        // Emptied first, because the wait below takes whatever turns up in opened as the answer to
        // this link.
        opened.clear();
        EXPECT_TRUE(FileLink::handle(link, fileCaller, hooks, tools));
        EXPECT_TRUE(TestSupport::waitFor([this] { return !opened.isEmpty(); }));
        // If the wait ran out, this gives an empty string, so the test fails on a comparison
        // instead of on a bad index.
        return opened.value(0);
    }
    // Tests read the result with at(), which throws if the item is missing, so an answer with an
    // error in place of a file can't pass unnoticed.
    std::map<QString, QString> answerItems(const QString& answer) const
    {
        std::map<QString, QString> items;
        for (const auto& [key, value] : QUrlQuery(QUrl(answer)).queryItems(QUrl::FullyDecoded))
            items[key] = value;
        return items;
    }

    // The order of these members matters, since they are initialised from top to bottom: support
    // needs supportDir, readings and journal need support, and tools refers to four of those above
    // it.
    QTemporaryDir supportDir;
    SupportFolder support {supportDir.path(), false};
    WorkPools pools;
    AnalysisCache readings {support};
    Journal journal {support};
    FileLink::Tools tools {pools, readings, support, journal};
    Defaults trust;
    QString folder;
    // The person's answer to each question: true for "Move", false to leave the file where it is.
    bool moves = true;
    std::function<void()> beforeAnswer;
    std::vector<FileLink::Question> asked;
    QStringList opened;
    FileLink::Hooks hooks;
    VKTrust::Checker oldChecker = VKTrust::checker;
    std::function<void(const QString&)> oldAnnounce = VKTrust::announce;
};

TEST_F(FileLinkTest, ChecksTheLinkInOrder)
{
    const QString note = file("note.txt");
    QDir().mkpath(folder + "/Sub");
    const QString home = TestSupport::home();
    TestSupport::writeFile(home + "/.config/secret.txt", "secret");
    TestSupport::writeFile(home + "/loose.txt", "in the home folder itself");
    // One symbolic link leads to a file in a hidden folder of the home and one to the note. The
    // first is refused for its target, and the second yields a request for note.txt itself and not
    // for the link.
    QFile::link(home + "/.config/secret.txt", folder + "/to-secret.txt");
    QFile::link(note, folder + "/to-note.txt");
    const QString relativeHome = QDir(home).relativeFilePath(note);

    // "~/" and ".." are resolved, but "~user" and relative paths are bad links. A folder counts as
    // missing, since only files are taken. A file directly in the home folder is protected, while
    // the test's own folder below it is not. An unlisted or absent reply gives unknownApp.
    const struct {
        QUrl link;
        std::variant<QString, FileRefusal> expected; // the file of the request, or the refusal
    } cases[] = {
        {fileLinkFor(note), note},
        {fileLink("reply=VARNOK-MESTRA&" + filePathItem(note)), note},
        {fileLinkFor("~/" + relativeHome), note},
        {fileLinkFor(folder + "/Sub/../note.txt"), note},
        {fileLinkFor(folder + "/to-note.txt"), note},
        {fileLinkFor(folder + "/to-secret.txt"), FileRefusal::protectedFolder},
        {fileLinkFor(home + "/loose.txt"), FileRefusal::protectedFolder},
        {fileLinkFor(folder + "/Sub"), FileRefusal::missing},
        {fileLinkFor(folder + "/nothing.txt"), FileRefusal::missing},
        {fileLinkFor("FileLinks/note.txt"), FileRefusal::badLink},
        {fileLinkFor("~user/note.txt"), FileRefusal::badLink},
        {fileLink("reply=varnok-mestra&path="), FileRefusal::badLink},
        {fileLink("reply=varnok-mestra&path"), FileRefusal::badLink},
        {fileLink("reply=varnok-mestra"), FileRefusal::badLink},
        {QUrl("varnok-tresk://file"), FileRefusal::badLink},
        {fileLink("reply=varnok-cofra&" + filePathItem(note)), FileRefusal::unknownApp},
        {fileLink(filePathItem(note)), FileRefusal::unknownApp},
        {fileLink("reply=varnok-mestra&" + filePathItem(note)).adjusted(QUrl::RemoveScheme), FileRefusal::badLink},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.link.toString().toStdString());
        const std::variant<FileLink::Request, FileRefusal> got = FileLink::request(each.link);
        if (const QString* expected = std::get_if<QString>(&each.expected)) {
            ASSERT_TRUE(std::holds_alternative<FileLink::Request>(got));
            // The reply is stored in lower case, also for the row that sends VARNOK-MESTRA.
            EXPECT_EQ(std::get<FileLink::Request>(got), (FileLink::Request {*expected, "varnok-mestra"}));
        } else {
            ASSERT_TRUE(std::holds_alternative<FileRefusal>(got));
            EXPECT_EQ(FileLink::rawValue(std::get<FileRefusal>(got)), FileLink::rawValue(std::get<FileRefusal>(each.expected)));
        }
    }
}

// The link is checked before the sender; nobody is answered without a reply scheme.
TEST_F(FileLinkTest, AnswersRefusalsWithoutAsking)
{
    const QString note = file("note.txt");
    const auto answers = [&](const QUrl& link, const std::optional<VKTrust::Caller>& sender) {
        opened.clear();
        EXPECT_TRUE(FileLink::handle(link, sender, hooks, tools));
        return opened;
    };
    // There is no sender at all, and yet the answer is "missing" and not "denied": the file is
    // looked up before the sender is judged.
    EXPECT_EQ(answers(fileLinkFor(folder + "/gone.txt"), std::nullopt), QStringList {"varnok-mestra://file-result?error=missing"});
    EXPECT_EQ(answers(fileLink("reply=Varnok-Mestra&path=relative.txt"), std::nullopt),
              QStringList {"varnok-mestra://file-result?error=bad-link"});
    // The reply names no known app, so there is nowhere to send even "bad-link"; handle() still
    // returns true because the link was its own.
    EXPECT_EQ(answers(fileLink("reply=varnok-cofra&path=relative.txt"), std::nullopt), QStringList {});
    EXPECT_EQ(answers(fileLinkFor(note), std::nullopt), QStringList {"varnok-mestra://file-result?error=denied"});
    VKTrust::setConnected(fileSibling.identifier, false);
    EXPECT_EQ(answers(fileLinkFor(note), fileCaller), QStringList {"varnok-mestra://file-result?error=denied"});
    EXPECT_FALSE(FileLink::handle(QUrl("varnok-tresk://drive?reply=varnok-mestra"), fileCaller, hooks, tools));
    EXPECT_TRUE(asked.empty());
    // A question could still arrive late through the listing pool or the event loop. Both are run
    // dry before asked is checked again.
    pools.pool(WorkPools::Pool::listing).waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(QFile::exists(note));
}

// A rule's two levels take the file two folders down, as one batch that the
// history undoes.
TEST_F(FileLinkTest, FilesTheFileAndUndoPutsItBack)
{
    rule("invoice", "Money / Invoices");
    const QString bill = file("invoice 12.bin");
    const QString answer = answerTo(fileLinkFor(bill));

    const QString landed = folder + "/Money/Invoices/invoice 12.bin";
    const QString own = QStringLiteral("FilesTheFileAndUndoPutsItBack");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(TestSupport::seen(asked[0].message), "Varnok Mestra asks Varnok Dossa to file “invoice 12.bin”");
    EXPECT_EQ(asked[0].informative, "Move it to " + own + " / Money / Invoices? It goes in Tresk's history, so Undo puts it back.");
    // Slashes are left unescaped in both items, but spaces become %20. The file item is a full
    // path, while the folder item is the display form and starts with the name of the file's own
    // folder.
    EXPECT_EQ(answer, "varnok-mestra://file-result?file=" + QUrl::toPercentEncoding(landed, "/") + "&folder="
                          + QUrl::toPercentEncoding(own + " / Money / Invoices", "/"));
    EXPECT_TRUE(QFile::exists(landed));
    EXPECT_FALSE(QFile::exists(bill));

    const std::optional<Batch> batch = journal.lastUndoable();
    ASSERT_TRUE(batch);
    EXPECT_EQ(batch->title, "Filed for Varnok Mestra");
    // The batch is rooted at the folder the file came from, not at the Money folder that the move
    // created.
    EXPECT_EQ(batch->root, folder);
    Mover::undo(journal, *batch);
    EXPECT_TRUE(QFile::exists(bill));
    // Undo also removes the folders that the move had to create, both Invoices and Money.
    EXPECT_FALSE(QDir(folder + "/Money").exists());
}

TEST_F(FileLinkTest, AnswersLeftWhenNothingMoves)
{
    rule("invoice", "Money / Invoices");
    const QString bill = file("invoice 12.bin");
    moves = false;
    // The rule does suggest a folder here, so the person's "no" is the only reason for "left".
    EXPECT_EQ(answerTo(fileLinkFor(bill)), "varnok-mestra://file-result?error=left");
    EXPECT_TRUE(QFile::exists(bill));

    // The listing leaves hidden files out: no suggestion, so "Move" changes nothing.
    moves = true;
    // The name contains the rule's pattern, yet the rule isn't applied, and the question below
    // names just the file's own folder.
    const QString hidden = file(".invoice 13.bin");
    EXPECT_EQ(answerTo(fileLinkFor(hidden)), "varnok-mestra://file-result?error=left");
    EXPECT_EQ(asked.back().informative, "Move it to AnswersLeftWhenNothingMoves? It goes in Tresk's history, so Undo puts it back.");
    EXPECT_TRUE(QFile::exists(hidden));
    // Neither the refusal nor the move without effect may leave an entry in the history.
    EXPECT_FALSE(journal.lastUndoable());
}

TEST_F(FileLinkTest, AnswersWhereTheMoverPutTheFile)
{
    rule("invoice", "Money / Invoices");
    const QString bill = file("invoice 12.bin", "new");
    // Occupies the target name beforehand; the different contents show later which file is which.
    const QString taken = file("Money/Invoices/invoice 12.bin", "old");
    const auto items = answerItems(answerTo(fileLinkFor(bill)));
    // The number goes before the extension, and the answer carries the name the file really got,
    // not the one first planned.
    EXPECT_EQ(items.at("file"), folder + "/Money/Invoices/invoice 12 2.bin");
    EXPECT_EQ(TestSupport::readFile(items.at("file")), "new");
    EXPECT_EQ(TestSupport::readFile(taken), "old");

    // Gone between the question and "Move".
    const QString other = file("invoice 13.bin");
    // Runs after the question is recorded and before "Move" is answered. The file therefore passes
    // the link's check and is gone when the move starts, which gives "missing" and not "left".
    beforeAnswer = [other] { QFile::remove(other); };
    EXPECT_EQ(answerTo(fileLinkFor(other)), "varnok-mestra://file-result?error=missing");
}

// A folder name from the file's own text cannot lead out of its folder.
TEST_F(FileLinkTest, KeepsSuggestedFoldersInsideTheFilesFolder)
{
    // Followed literally from FileLinks and the test's folder, "../../Escape" would be Escape in
    // the test home, and one level less would be FileLinks/Escape. The checks below look for both.
    rule("invoice", "../../Escape / ..");
    const QString bill = file("invoice 12.bin");
    const auto items = answerItems(answerTo(fileLinkFor(bill)));
    ASSERT_TRUE(items.contains("file"));
    // The file is still moved or kept under its own folder. A prefix would also match a path with
    // ".." in it, hence the two checks on disk that follow.
    EXPECT_TRUE(items.at("file").startsWith(folder + "/")) << items.at("file").toStdString();
    EXPECT_FALSE(QDir(TestSupport::home() + "/Escape").exists());
    EXPECT_FALSE(QDir(TestSupport::home() + "/FileLinks/Escape").exists());
}

TEST_F(FileLinkTest, ANewNameAloneKeepsTheFolder)
{
    const auto oldSuggester = FileLink::suggester;
    // Suggests no folder and only a new name, which must rename the file in place.
    FileLink::suggester = [](const QString&, const FileLink::Tools&) { return FileLink::Suggestion {{}, QStringLiteral("Lease.bin")}; };
    const QString scan = file("two\nlines.bin");
    const auto items = answerItems(answerTo(fileLinkFor(scan)));
    // Put back before the checks, because a failing ASSERT leaves the test at once and the
    // replaced suggester would stay for later tests.
    FileLink::suggester = oldSuggester;
    EXPECT_EQ(items.at("file"), folder + "/Lease.bin");
    // With no folder suggested, the answer falls back to the name of the folder the file is
    // already in.
    EXPECT_EQ(items.at("folder"), "ANewNameAloneKeepsTheFolder");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(TestSupport::seen(asked[0].message), "Varnok Mestra asks Varnok Dossa to file “two lines.bin”")
        << "the name stays on one line";
    EXPECT_EQ(TestSupport::seen(asked[0].informative),
              "Move it to ANewNameAloneKeepsTheFolder as “Lease.bin”? It goes in Tresk's history, so Undo puts it back.");
}

} // namespace
