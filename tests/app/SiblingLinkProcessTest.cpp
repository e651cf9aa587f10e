// Sibling programs' links served by the built program as the person runs it:
// a home, a session bus and a real keyring of its own, and a sibling signed
// with the test's maker key that calls over the bus and stays alive while the
// program checks who it is. Replies go to the recording xdg-open.
#include "cloud/RemoteAccounts.h"
#include "common/ChildMode.h"
#include "common/GoogleDriveServer.h"
#include "common/MakerKey.h"
#include "common/PrivateBus.h"
#include "common/ProgramHome.h"
#include "common/ProgramInChild.h"
#include "common/RunningProgram.h"
#include "common/SecretService.h"
#include "common/TestSupport.h"
#include "core/SupportFolder.h"
#include "demo/DemoFolder.h"
#include "design/VKAlert.h"
#include "platform/Keyring.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QThreadPool>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sys/stat.h>

using namespace TestSupport;

namespace {

const QString mestraID = QStringLiteral("com.varnok.mestra");
const QString driveLabel = QStringLiteral("someone@example.com");

QString fakeSibling() { return qEnvironmentVariable("VARNOK_BUILD_DIR") + QStringLiteral("/tests/fake-sibling"); }

int modeOfFile(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// Child process: links a Google account through the program's own account
// list and keyring, in the program's home, with the access token the test's
// Drive server hands out.
int linkDriveAccount()
{
    ProgramHome::adoptInChild();
    QThreadPool keyring;
    keyring.setMaxThreadCount(1);
    keyring.setExpiryTimeout(-1);
    Keyring::usePool(&keyring);
    RemoteAccounts::useSupportFolder(SupportFolder::standard().path);
    const RemoteAccount account {RemoteAccount::idFor(CloudProvider::google, driveLabel), CloudProvider::google, driveLabel};
    RemoteAccounts::add(account, {qEnvironmentVariable("VARNOK_DRIVE_TOKEN"), QStringLiteral("refresh"),
                                     QDateTime::currentDateTimeUtc().addSecs(3600)});
    const bool stored = Keychain::load(account.id).has_value();
    Keyring::usePool(nullptr);
    if (!stored)
        std::fprintf(stderr, "the tokens did not reach the keyring\n");
    return stored ? 0 : 1;
}
const bool registeredDriveAccount = registerChildMode("app-link-drive-account", linkDriveAccount);

// Child process: the program, with someone at its window who answers "Move"
// when it asks about a file; done once the answer went to the sibling.
int answerMoveToTheFileQuestion()
{
    return runProgramInChild([](QMainWindow& window) {
        QMessageBox* question = nullptr;
        if (!TestSupport::waitFor([&] { return (question = window.findChild<QMessageBox*>(QStringLiteral("fileQuestion"))) != nullptr; }, 90000))
            return 91;
        std::fprintf(stderr, "asked: %s\n", question->text().toUtf8().constData());
        const QList<QAbstractButton*> buttons = VKAlert::buttons(question);
        if (buttons.isEmpty())
            return 92;
        buttons.first()->click();
        const QString opened = qEnvironmentVariable("VARNOK_CHILD_HOME") + QStringLiteral("/opened.txt");
        return TestSupport::waitFor([&] { return readFile(opened).contains("file-result"); }, 60000) ? 0 : 93;
    });
}
const bool registeredFileQuestion = registerChildMode("app-answer-file-question", answerMoveToTheFileQuestion);

// Runs a child job of this test program in the home; its exit code and words.
std::pair<int, QString> runChild(const ProgramHome& home, const QString& mode, const QProcessEnvironment& extra = {})
{
    QProcess child;
    QProcessEnvironment env = ProgramHome::forChild(home, mode);
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(60000))
        return {-1, QStringLiteral("the child did not finish")};
    return {child.exitCode(), QString::fromUtf8(child.readAll())};
}

// The program's world in one test: a home, a bus with a real keyring on it
// (the program keeps its secrets there, as it does when installed),
// the maker's key in the program's settings, and Varnok Mestra signed with it
// and already connected.
class SiblingLinkProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << "no private session bus";
        home.env = bus.environment(home.env);
        secrets = std::make_unique<SecretService>(home.env);
        ASSERT_TRUE(secrets->isRunning()) << secrets->failure().toStdString();
        ASSERT_TRUE(home.setSetting(QStringLiteral("config.makerPublicKey"), maker.publicKey().toStdString()));
        ASSERT_TRUE(home.setSetting(QStringLiteral("vkTrustConnected"), nlohmann::json::array({mestraID.toStdString()})));
        mestra = maker.sign(fakeSibling(), apps.path(), QStringLiteral("varnok-mestra"), mestraID);
        ASSERT_FALSE(mestra.isEmpty());
    }

    // The link that came back to Mestra through xdg-open, waited for while
    // this thread serves the test's servers.
    std::optional<QUrl> replyTo(const QString& host)
    {
        std::optional<QUrl> found;
        TestSupport::waitFor([&] {
            for (const QString& opened : home.opened())
                if (QUrl(opened).host() == host)
                    found = QUrl(opened);
            return found.has_value();
        }, 90000);
        return found;
    }

    ProgramHome home;
    PrivateBus bus;
    std::unique_ptr<SecretService> secrets;
    MakerKey maker;
    QTemporaryDir apps;
    QString mestra;
};

} // namespace

// A connected Mestra asks for a Drive file: the program fetches it with the
// tokens it keeps in the keyring and answers with a copy only its user can
// read. A copy of Mestra that is not signed is told "denied", before any
// account is looked at.
TEST_F(SiblingLinkProcess, ADriveLinkIsFetchedWithTheKeyringsAccount)
{
    GoogleDriveServer drive;
    ServedItem report;
    report.id = QStringLiteral("driveFile123");
    report.name = QStringLiteral("Q3: report.pdf");
    report.parent = QStringLiteral("root");
    report.mime = QStringLiteral("application/pdf");
    report.content = QByteArray("%PDF-1.4 the served bytes\n", 26);
    drive.items.push_back(report);
    for (const auto& [key, value] : drive.settings())
        ASSERT_TRUE(home.setSetting(key, value.toStdString()));
    QProcessEnvironment token;
    token.insert(QStringLiteral("VARNOK_DRIVE_TOKEN"), drive.accessToken);
    const auto [linked, words] = runChild(home, QStringLiteral("app-link-drive-account"), token);
    ASSERT_EQ(linked, 0) << words.toStdString();

    RunningProgram program(home);
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const QString unsignedCopy = apps.filePath(QStringLiteral("unsigned-mestra"));
    ASSERT_TRUE(QFile::copy(fakeSibling(), unsignedCopy));
    SiblingCaller stranger(home, unsignedCopy, {QStringLiteral("varnok-tresk://drive?reply=varnok-mestra&req=r0&id=driveFile123")});
    ASSERT_TRUE(stranger.delivered()) << stranger.output().toStdString();
    const std::optional<QUrl> denied = replyTo(QStringLiteral("drive-result"));
    ASSERT_TRUE(denied) << program.log().toStdString();
    EXPECT_EQ(denied->toString(QUrl::FullyEncoded), "varnok-mestra://drive-result?req=r0&error=denied");
    EXPECT_TRUE(drive.calls().empty());

    SiblingCaller caller(home, mestra, {QStringLiteral("varnok-tresk://drive?reply=varnok-mestra&req=r1&id=driveFile123")});
    ASSERT_TRUE(caller.delivered()) << caller.output().toStdString();
    std::optional<QUrl> answer;
    ASSERT_TRUE(TestSupport::waitFor([&] {
        answer = home.opened().size() > 1 ? std::optional(QUrl(home.opened().at(1))) : std::nullopt;
        return answer.has_value();
    }, 90000)) << program.log().toStdString();
    EXPECT_EQ(answer->scheme(), "varnok-mestra");
    EXPECT_EQ(answer->host(), "drive-result");
    const QUrlQuery query(*answer);
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).first().first, "req");
    EXPECT_EQ(query.queryItemValue("req"), "r1");
    const QString copy = query.queryItemValue("file", QUrl::FullyDecoded);
    ASSERT_FALSE(copy.isEmpty()) << answer->toString().toStdString();
    EXPECT_EQ(QFileInfo(copy).fileName(), "Q3- report.pdf");
    EXPECT_TRUE(copy.startsWith(home.filePath("run/"))) << copy.toStdString();
    EXPECT_EQ(readFile(copy), report.content);
    EXPECT_EQ(modeOfFile(copy), 0600);
    EXPECT_EQ(modeOfFile(QFileInfo(copy).path()), 0700);
    EXPECT_FALSE(program.log().contains(drive.accessToken.toUtf8())) << "the log holds a token";
}

// A connected Mestra asks for a scan of the sample folder: no question, and
// the result file it is pointed to lists every file of the folder.
TEST_F(SiblingLinkProcess, AScanLinkIsAnsweredWithEveryFileOfTheFolder)
{
    const QString folder = home.filePath(QStringLiteral("Sample folder"));
    DemoFolder::make(folder);
    const QString link = "varnok-tresk://scan?folder=" + QUrl::toPercentEncoding(folder) + "&reply=varnok-mestra";

    RunningProgram program(home);
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    // Nobody answers a question here: only a silent scan gets an answer.
    SiblingCaller caller(home, mestra, {link});
    ASSERT_TRUE(caller.delivered()) << caller.output().toStdString();
    const std::optional<QUrl> answer = replyTo(QStringLiteral("scan-result"));
    ASSERT_TRUE(answer) << program.log().toStdString();
    EXPECT_EQ(answer->scheme(), "varnok-mestra");
    const QString resultFile = QUrlQuery(*answer).queryItemValue(QStringLiteral("file"), QUrl::FullyDecoded);
    const nlohmann::json result = nlohmann::json::parse(readFile(resultFile).toStdString(), nullptr, false);
    ASSERT_TRUE(result.is_object()) << resultFile.toStdString();
    EXPECT_EQ(result.value("app", std::string()), "Varnok Tresk");
    EXPECT_EQ(result.value("format", 0), 1);
    std::set<std::string> listed;
    for (const auto& file : result.value("files", nlohmann::json::array()))
        listed.insert(file.value("path", std::string()));
    std::set<std::string> samples;
    // A download still under way is no file to report yet.
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        if (!name.endsWith(QStringLiteral(".crdownload")))
            samples.insert((folder + QLatin1Char('/') + name).toStdString());
    EXPECT_FALSE(samples.empty());
    EXPECT_EQ(listed, samples);
    EXPECT_EQ(modeOfFile(resultFile), 0600);
}

// A connected Mestra hands over one file: the program asks, the person says
// "Move", the file goes where a tidy would put it as one batch of the
// journal, and Mestra is told where.
TEST_F(SiblingLinkProcess, AFileLinkMovesTheFileOnceThePersonSaysMove)
{
    ASSERT_TRUE(registeredFileQuestion);
    const QString invoice = home.filePath(QStringLiteral("Downloads/Invoice 2291 from Acme.pdf"));
    ASSERT_TRUE(writeFile(invoice, "%PDF-1.4 Invoice 2291 from Acme, paid\n"));
    const QByteArray bytes = readFile(invoice);

    QProcess program;
    program.setProcessEnvironment(ProgramHome::forChild(home, QStringLiteral("app-answer-file-question")));
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(), {});
    QByteArray log;
    const auto serving = [&] {
        log += program.readAll();
        return program.state() == QProcess::NotRunning;
    };
    ASSERT_TRUE(TestSupport::waitFor([&] { return serving() || RunningProgram::servesLinks(home); }, 90000))
        << log.toStdString();
    SiblingCaller caller(home, mestra, {"varnok-tresk://file?reply=varnok-mestra&path=" + QUrl::toPercentEncoding(invoice)});
    ASSERT_TRUE(caller.delivered()) << caller.output().toStdString();
    const bool ended = TestSupport::waitFor(serving, 120000);
    if (!ended)
        program.kill();
    program.waitForFinished();
    log += program.readAll();
    ASSERT_TRUE(ended) << log.toStdString();
    EXPECT_EQ(program.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(log.contains("asked: ")) << log.toStdString();

    const std::optional<QUrl> answer = replyTo(QStringLiteral("file-result"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->scheme(), "varnok-mestra");
    const QUrlQuery query(*answer);
    const QString moved = query.queryItemValue(QStringLiteral("file"), QUrl::FullyDecoded);
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("error"))) << answer->toString().toStdString();
    EXPECT_TRUE(moved.startsWith(home.filePath(QStringLiteral("Downloads/")))) << moved.toStdString();
    EXPECT_NE(moved, invoice);
    EXPECT_EQ(readFile(moved), bytes);
    EXPECT_FALSE(QFile::exists(invoice));
    const QString journal = home.supportFolder() + QStringLiteral("/Journal");
    const QStringList batches = QDir(journal).entryList({QStringLiteral("*.json")}, QDir::Files);
    ASSERT_EQ(batches.size(), 1);
    EXPECT_TRUE(readFile(journal + QLatin1Char('/') + batches.first()).contains("Filed for Varnok Mestra"));
}
