// The local language model's turn after the rules made a plan, with a real
// HTTP server on the loopback address standing in for the model.
#include "planning/Remembered.h"
#include "run/TidyRun.h"

#include "common/LoopbackHttpServer.h"
#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "reading/AnalysisCache.h"
#include "reading/LanguageModel.h"
#include "reading/SmartNamer.h"
#include "run/WorkPools.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using TestSupport::waitFor;

// One modelNote signal as received: the text shown, and whether the model was still at work.
struct Note {
    QString text;
    bool working = false;
};

// Runs a real TidyRun with a scripted reader and a scripted model. A test sets answer for what the
// model replies and onFirstChat for what happens while it is being asked; notes collects what the
// run would show.
class TidyRunModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Defaults::replaceStandard(&defaults);
        run = std::make_unique<TidyRun>(pools, remembered, support());
        // Vague names with words inside: the files the model is asked to name.
        run->analyse = [](const DariVado& file) {
            // Returns a copy marked as analysed with the same text for every file, so that
            // differences between the plans come from the names and the model.
            DariVado read = file;
            read.analysed = true;
            read.editFindings().text = QStringLiteral("Plans for the garden shed, with measurements for the roof and the door.");
            return read;
        };
        run->namePlace = [](double, double) { return std::nullopt; };
        // Connected before any folder is opened, so no note is missed.
        QObject::connect(run.get(), &TidyRun::modelNote, [this](const QString& text, bool working) { notes.push_back({text, working}); });
        http.onRequest = [this](const LoopbackHttpServer::Request& request) -> LoopbackHttpServer::Response {
            if (request.method == "GET" && request.path == "/api/tags")
                return {200, R"({"models":[{"name":"small:latest"}]})"};
            if (request.method != "POST" || request.path != "/api/chat")
                return {404, {}};
            // Every chat is counted, but the hook runs for the first one only and before the reply
            // is made, so it acts while the run is still waiting for the model.
            if (chats++ == 0 && onFirstChat)
                onFirstChat();
            const auto body = nlohmann::json::parse(request.body.toStdString());
            // The prompt is the second of the messages sent.
            const QString prompt = QString::fromStdString(body["messages"][1]["content"].get<std::string>());
            // With no answer function, or one that returns nothing, the server replies with status
            // 500, which is how a test makes the model fail.
            const std::optional<QString> reply = answer ? answer(prompt) : std::nullopt;
            if (!reply)
                return {500, R"({"error":"model failed"})"};
            return {200, QByteArray::fromStdString(
                             nlohmann::json {{"message", {{"role", "assistant"}, {"content", reply->toStdString()}}}, {"done", true}}.dump())};
        };
        defaults.setString(LocalModelServer::addressKey(), http.address());
    }
    void TearDown() override
    {
        // The run holds on to the pools, so it goes first.
        run.reset();
        pools.shutdown();
        Defaults::replaceStandard(nullptr);
    }
    QString folderWith(const QString& name, const QStringList& files)
    {
        const QString folder = dir.path() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        for (const QString& file : files)
            EXPECT_TRUE(TestSupport::writeFile(folder + QLatin1Char('/') + file, file.toUtf8()));
        return folder;
    }
    // Checks the folder as well as the phase, since a ready phase alone could still belong to the
    // folder opened before.
    bool openAndSettle(const QString& folder)
    {
        return run->open(folder) == TidyRun::OpenResult::listing
            && waitFor([this, folder] { return run->folder() == folder && run->phase() == TidyRun::Phase::ready; });
    }
    // Gives a null id when no listed file has the name, so it has to be asked while that folder is
    // open.
    QUuid idOf(const QString& name) const
    {
        for (const DariVado& file : run->items())
            if (file.name() == name)
                return file.id;
        return {};
    }

    // The run's own support folder, apart from the folders it opens.
    QTemporaryDir supportDir;
    SupportFolder support() const { return {supportDir.path(), false}; }
    QTemporaryDir dir;
    Defaults defaults;
    WorkPools pools;
    Remembered remembered;
    LoopbackHttpServer http;
    std::unique_ptr<TidyRun> run;
    std::function<std::optional<QString>(const QString& prompt)> answer;
    std::function<void()> onFirstChat;
    // Has to be set back to zero before onFirstChat can fire again in the same test.
    int chats = 0;
    std::vector<Note> notes;
};

const QString improving = QStringLiteral("✦ The local language model is improving the names…");
const QString improved = QStringLiteral("✦ Names improved by the local language model on this computer");

} // namespace

// Three files take three paths: the first is renamed by hand, the second unticked by hand and the
// third left alone, so only the third must carry the model's name.
TEST_F(TidyRunModelTest, TheModelsNamesLandOnlyWhereThePersonChangedNothingMeanwhile)
{
    const QString folder = folderWith(QStringLiteral("Scans"), {QStringLiteral("scan 1.pdf"), QStringLiteral("scan 2.pdf"), QStringLiteral("scan 3.pdf")});
    answer = [](const QString& prompt) -> std::optional<QString> {
        // Only questions for a file name get a usable answer; all others get None, so the model
        // changes nothing but names.
        if (prompt.startsWith(QStringLiteral("Suggest a clear file name")))
            return QStringLiteral("Garden shed plans");
        return QStringLiteral("None");
    };
    std::optional<TidyRun::Phase> phaseWhileAsked;
    // While the model thinks, the person renames one file and unticks another.
    onFirstChat = [&] {
        // Noted inside the hook, because the phase has moved on to ready by the time openAndSettle
        // returns.
        phaseWhileAsked = run->phase();
        run->setNewName(idOf(QStringLiteral("scan 1.pdf")), QStringLiteral("Shed roof"));
        run->toggleItem(idOf(QStringLiteral("scan 2.pdf")));
    };
    ASSERT_TRUE(openAndSettle(folder));

    EXPECT_EQ(phaseWhileAsked, TidyRun::Phase::planning) << "the plan is ready only when the model has answered";
    const VizeVuzi& plan = run->plan();
    EXPECT_EQ(plan.newNames.value(idOf(QStringLiteral("scan 1.pdf"))), QStringLiteral("Shed roof")) << "the person's name stays";
    EXPECT_TRUE(plan.unticked.contains(idOf(QStringLiteral("scan 2.pdf")))) << "the person's untick stays";
    EXPECT_EQ(plan.newNames.value(idOf(QStringLiteral("scan 3.pdf"))), QStringLiteral("Garden shed plans"));
    // Exactly two notes: one when the model starts and one when it has finished.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].text, improving);
    EXPECT_TRUE(notes[0].working);
    EXPECT_EQ(notes[1].text, improved);
    EXPECT_FALSE(notes[1].working);
}

// Goes through a failing model and one with empty answers. Either way the plan keeps its buckets,
// and the closing note is empty instead of claiming an improvement.
TEST_F(TidyRunModelTest, AnAnswerThatChangesNothingIsNeverCalledAnImprovement)
{
    const QString folder = folderWith(QStringLiteral("Scans"), {QStringLiteral("scan 1.pdf"), QStringLiteral("scan 2.pdf")});
    for (const bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "the model fails" : "the model repeats the plan");
        notes.clear();
        chats = 0;
        // Answers that say nothing usable: no topic, no name.
        answer = [fails](const QString&) -> std::optional<QString> { return fails ? std::nullopt : std::optional<QString>(QString()); };
        VizeVuzi before;
        // The plan as the rules made it, taken before the first reply can change anything.
        onFirstChat = [&] { before = run->plan(); };
        // Leaves the folder first, so that the second round opens it anew and asks the model
        // again.
        run->goHome();
        ASSERT_TRUE(openAndSettle(folder));
        EXPECT_GT(chats, 0);
        EXPECT_EQ(run->plan().buckets, before.buckets);
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0].text, improving);
        EXPECT_TRUE(notes[1].text.isEmpty()) << notes[1].text.toStdString();
    }
}

// Covers two ways in which the model must have no effect: it is switched off, or the person goes
// on to another folder while it is working.
TEST_F(TidyRunModelTest, SwitchedOffOrLeftTheModelChangesNothing)
{
    const QString first = folderWith(QStringLiteral("Scans"), {QStringLiteral("scan 1.pdf"), QStringLiteral("scan 2.pdf")});
    const QString second = folderWith(QStringLiteral("Other"), {QStringLiteral("scan 9.pdf")});
    answer = [](const QString&) { return std::optional<QString>(QStringLiteral("Garden shed plans")); };

    // Switched off: the model is never asked, and no note shows.
    SmartNamer::setEnabled(false);
    ASSERT_TRUE(openAndSettle(first));
    // Not even the list of models is asked for.
    EXPECT_EQ(http.requests.size(), 0u);
    EXPECT_TRUE(notes.empty());

    // Another folder opened while the model works: the late answer is dropped.
    SmartNamer::setEnabled(true);
    run->goHome();
    // Stays null until the hook has run, so the later check also proves that the first folder got
    // as far as asking the model.
    const QUuid* late = nullptr;
    QUuid firstFile;
    onFirstChat = [&] {
        // Taken before the second folder is opened, while the first one's files are still listed.
        firstFile = idOf(QStringLiteral("scan 1.pdf"));
        late = &firstFile;
        answer = [](const QString&) { return std::optional<QString>(QStringLiteral("None")); };
        run->open(second);
    };
    ASSERT_EQ(run->open(first), TidyRun::OpenResult::listing);
    ASSERT_TRUE(waitFor([&] { return run->folder() == second && run->phase() == TidyRun::Phase::ready; }));
    ASSERT_NE(late, nullptr);
    // The second folder's list must not contain a file of the first.
    EXPECT_EQ(run->item(*late), nullptr);
    for (auto it = run->plan().newNames.cbegin(); it != run->plan().newNames.cend(); ++it)
        EXPECT_NE(*it, QStringLiteral("Garden shed plans"));
}
