/*
 * Checks how a local language model improves a sorting plan, from finding the model to merging its
 * answers. An in-process HTTP server plays the model, and the fixture swaps in its own settings so
 * that each test chooses the address. SmartNamer::improve takes a plan and its files and returns a
 * changed copy, falling back to the rule-based plan wherever the model is absent, fails or answers
 * badly. applyChanges then carries the differences between the plan asked about and the answered
 * one into a plan the user may have edited meanwhile. The tests also count and inspect the
 * prompts, because what is never sent matters too.
 */
#include "common/LoopbackHttpServer.h"
#include "core/Defaults.h"
#include "reading/FileNamer.h"
#include "reading/LanguageModel.h"
#include "reading/SmartNamer.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Kind = DariVado::Kind;

QString u(const char* text) { return QString::fromUtf8(text); }

// Builds only a record; nothing is written under this path. The tests here work from the name,
// kind and findings alone.
DariVado file(const QString& name, Kind kind, const QString& text = {})
{
    DariVado made(QStringLiteral("/home/sam/Downloads/") + name, kind, 1000, std::nullopt, std::nullopt);
    made.editFindings().text = text;
    return made;
}

// Answers like an Ollama server with one model; `answer` gets each prompt and
// gives the model's reply, or none for a failed request.
struct FakeModelServer {
    LoopbackHttpServer http;
    // Left unset, it counts as a failed request, so a chat question then gets status 500.
    std::function<std::optional<QString>(const QString& prompt)> answer;
    QStringList models{QStringLiteral("llama3.2:latest")};
    // Holds the user message of each chat request in order of arrival, including those whose reply
    // fails. Requests for the model list are not in it.
    QStringList prompts;

    FakeModelServer()
    {
        // The handler captures this, so a FakeModelServer must stay where it was built: a copy or
        // move would leave the handler pointing at the old object. It reads models and answer on
        // each request, which lets a test change them while the server runs.
        http.onRequest = [this](const LoopbackHttpServer::Request& request) -> LoopbackHttpServer::Response {
            if (request.method == "GET" && request.path == "/api/tags") {
                nlohmann::json list = nlohmann::json::array();
                for (const QString& name : models)
                    list.push_back({{"name", name.toStdString()}});
                return {200, QByteArray::fromStdString(nlohmann::json{{"models", list}}.dump())};
            }
            if (request.method != "POST" || request.path != "/api/chat")
                return {404, {}};
            const auto body = nlohmann::json::parse(request.body.toStdString());
            // Message 0 holds the instructions and message 1 the question, so the order in which
            // the client sends them is part of what is tested.
            const QString prompt = QString::fromStdString(body["messages"][1]["content"].get<std::string>());
            prompts << prompt;
            const auto reply = answer ? answer(prompt) : std::nullopt;
            if (!reply)
                return {500, R"({"error":"model failed"})"};
            return {200, QByteArray::fromStdString(
                             nlohmann::json{{"message", {{"role", "assistant"}, {"content", reply->toStdString()}}}, {"done", true}}
                                 .dump())};
        };
    }
};

class LanguageModelTest : public ::testing::Test {
protected:
    // The standard settings point into this fixture, so they must be reset in TearDown, which runs
    // before the member is destroyed. GoogleTest builds a new fixture for each test, so no address
    // or switch carries over.
    void SetUp() override { Defaults::replaceStandard(&settings); }
    void TearDown() override { Defaults::replaceStandard(nullptr); }
    void useAddress(const QString& address) { settings.setString(LocalModelServer::addressKey(), address); }

    Defaults settings;
};

// Compares folders and new names only; a difference in keepNames would go unnoticed.
void expectSamePlan(const VizeVuzi& a, const VizeVuzi& b)
{
    EXPECT_EQ(a.buckets, b.buckets);
    EXPECT_EQ(a.newNames, b.newNames);
}

// The cleaners take the first line with text, strip quotes and markup, and reject what is still
// unfit instead of shortening it. A folder may have 4 words and 32 characters: "Q3 - Q4 planning"
// just passes because the dash counts as a word. A file name may have 10 words.
TEST(SmartNamerAnswers, FolderAndFileNameCleaners)
{
    const std::pair<const char*, std::optional<const char*>> folders[] = {
        {"\"Garden Redesign.\"", "Garden Redesign"},
        {"Q3 / Q4 planning", "Q3 - Q4 planning"},
        {"\n\n**Garden**\nbecause the files…", "Garden"},
        {"one two three four five", std::nullopt},            // 5 words
        {"abcdefghijklmnopqrstuvwxyzabcdefg", std::nullopt}, // 33 characters
        {"abcdefghijklmnopqrstuvwxyzabcdef", "abcdefghijklmnopqrstuvwxyzabcdef"},
        {"\"...\"", std::nullopt},
    };
    for (const auto& [answer, expected] : folders)
        EXPECT_EQ(SmartNamer::cleanName(u(answer)), expected ? std::optional<QString>(u(*expected)) : std::nullopt) << answer;

    // A known extension is dropped, but the dot in "2.1 notes" stays. Slashes and leading dots
    // can't survive, so an answer can't point to another directory: "../../etc/passwd" becomes
    // "etc-passwd".
    const std::pair<const char*, std::optional<const char*>> files[] = {
        {"Lease agreement for flat 4B.pdf", "Lease agreement for flat 4B"},
        {"version 2.1 notes", "version 2.1 notes"},
        {"`Trip: Rome.jpeg`", "Trip - Rome"},
        {"one two three four five six seven eight nine ten eleven", std::nullopt},
        {"one two three four five six seven eight nine ten", "one two three four five six seven eight nine ten"},
        {"../../etc/passwd", "etc-passwd"},
        {"\"\"", std::nullopt},
    };
    for (const auto& [answer, expected] : files)
        EXPECT_EQ(SmartNamer::cleanFileName(u(answer)), expected ? std::optional<QString>(u(*expected)) : std::nullopt)
            << answer;
}

// Walks one set of settings through each state in turn: no address, an address elsewhere, a port
// nobody listens on, a server without models, a server lacking the named model, and finally a
// usable one. The order matters because each step builds on the settings left by the one before.
TEST_F(LanguageModelTest, WithoutAUsableModelThePlanStaysAndTheReasonSaysWhy)
{
    DariVado photo = file(QStringLiteral("IMG_0001.jpg"), Kind::photo, QStringLiteral("Beach"));
    VizeVuzi plan;
    plan.buckets.emplace_back(QStringLiteral("Projects / Alpha"), std::vector<QUuid>{photo.id}, QStringLiteral("folder"), 0,
                              QStringLiteral("Project"));
    plan.newNames.insert(photo.id, QStringLiteral("Beach photo"));

    // Nothing has been stored yet, so this shows that the feature is on by default.
    EXPECT_TRUE(SmartNamer::isEnabled());
    auto availability = SmartNamer::availability();
    EXPECT_FALSE(availability.available);
    EXPECT_EQ(availability.words, QStringLiteral("No local language model is set up. Sorting uses rules and on-device recognition."));
    expectSamePlan(SmartNamer::improve(plan, {photo}), plan);

    useAddress(QStringLiteral("http://192.0.2.7:11434")); // not this machine: never contacted
    EXPECT_EQ(LocalModelServer::configured()->state(), LanguageModel::State::notLocal);
    EXPECT_FALSE(SmartNamer::availability().available);

    // Listening on port 0 lets the system pick a free port. Closing it again leaves a number where
    // a connection should be refused at once. The address is then given without a scheme, which
    // must work too.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    useAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    availability = SmartNamer::availability();
    EXPECT_FALSE(availability.available);
    EXPECT_EQ(availability.words, QStringLiteral("The local language model doesn't answer. Sorting uses rules and on-device recognition."));
    expectSamePlan(SmartNamer::improve(plan, {photo}), plan);

    FakeModelServer server;
    // The server answers but lists no model, which is reported as getting ready and not as absent.
    server.models.clear();
    useAddress(server.http.address());
    availability = SmartNamer::availability();
    EXPECT_FALSE(availability.available);
    EXPECT_EQ(availability.words, QStringLiteral("The local language model is still getting ready on this computer."));
    settings.setString(LocalModelServer::modelKey(), QStringLiteral("mistral"));
    server.models = {QStringLiteral("llama3.2:latest")};
    EXPECT_EQ(LocalModelServer::configured()->state(), LanguageModel::State::notReady); // the named model is missing
    // A configured name without a tag matches the listed name with ":latest".
    server.models << QStringLiteral("mistral:latest");
    EXPECT_TRUE(SmartNamer::availability().available);
    // Asking about availability may fetch the model list but must never put a question to the
    // model.
    EXPECT_TRUE(server.prompts.isEmpty());
}

TEST_F(LanguageModelTest, SwitchedOffTheModelIsNeverAsked)
{
    FakeModelServer server;
    server.answer = [](const QString&) { return QStringLiteral("Anything"); };
    useAddress(server.http.address());
    SmartNamer::setEnabled(false);
    EXPECT_EQ(settings.value(SmartNamer::enabledKey()), nlohmann::json(false));

    const DariVado scan = file(QStringLiteral("scan.pdf"), Kind::pdf, QStringLiteral("Lease for flat 4B"));
    VizeVuzi plan;
    plan.buckets.emplace_back(QStringLiteral("Projects / Alpha"), std::vector<QUuid>{scan.id}, QStringLiteral("folder"), 0,
                              QStringLiteral("Project"));
    expectSamePlan(SmartNamer::improve(plan, {scan}), plan);
    // Counts requests of any sort, so not even the model list may be fetched while the switch is
    // off.
    EXPECT_TRUE(server.http.requests.empty());
}

TEST_F(LanguageModelTest, ImprovesProjectsFilesAndDocumentTopics)
{
    FakeModelServer server;
    // The branches are tried from top to bottom and tell the questions apart by their wording. The
    // replies are untidy on purpose, with quotes, an extra line, an extension, too many words and
    // two topics at once, so that the cleaning is tested along with the asking.
    server.answer = [](const QString& prompt) -> std::optional<QString> {
        if (prompt.startsWith(QLatin1String("These files belong to one project")))
            return QStringLiteral("\"Garden Redesign.\"\nThe files are about a garden.");
        if (prompt.contains(QLatin1String("place: Paris, France")))
            return QStringLiteral("Eiffel Tower at dusk");
        if (prompt.contains(QLatin1String("words in it: Lease")))
            return QStringLiteral("Lease agreement for flat 4B.pdf");
        if (prompt.contains(QLatin1String("shows: dog")))
            return std::nullopt; // the request fails: the rule-based name stays
        // Eleven words, one over the limit for file names, so the answer is dropped and "Invoice
        // INV-2041" stays.
        if (prompt.contains(QLatin1String("words in it: Invoice")))
            return QStringLiteral("one two three four five six seven eight nine ten eleven");
        if (prompt.contains(QLatin1String("tax return")))
            return QStringLiteral("Tax");
        if (prompt.contains(QLatin1String("flight")))
            return QStringLiteral("Bank statements and Travel"); // the first topic in table order wins
        return QStringLiteral("None");
    };
    useAddress(server.http.address());

    // Longer than 80 characters, which a document needs before its topic is asked for. The three
    // documents sharing it all get the answer "Tax".
    const QString taxText = QStringLiteral("Your tax return for the year: income, allowances, reliefs and the amount "
                                           "you owe, with the deadline for paying it.");
    DariVado brief = file(QStringLiteral("brief.docx"), Kind::document);
    DariVado plan2 = file(QStringLiteral("garden-plan.pdf"), Kind::pdf);
    DariVado paris = file(QStringLiteral("IMG_0001.jpg"), Kind::photo);
    paris.editFindings().place = DariVado::Place{QStringLiteral("Paris"), QStringLiteral("France"), QStringLiteral("FR")};
    const DariVado nothing = file(QStringLiteral("IMG_0002.jpg"), Kind::photo);
    const DariVado lease = file(QStringLiteral("scan.pdf"), Kind::pdf, QStringLiteral("Lease agreement, flat 4B"));
    DariVado dog = file(QStringLiteral("IMG_0003.jpg"), Kind::photo);
    dog.editFindings().labels = {QStringLiteral("dog")};
    const DariVado invoice = file(QStringLiteral("Gas bill.pdf"), Kind::pdf, QStringLiteral("Invoice INV-2041"));
    const DariVado tax1 = file(QStringLiteral("tax return 2023.pdf"), Kind::pdf, taxText);
    const DariVado tax2 = file(QStringLiteral("self assessment.pdf"), Kind::pdf, taxText);
    const DariVado tax3 = file(QStringLiteral("hmrc letter.pdf"), Kind::pdf, taxText);
    // The only document given its topic. A folder for a single file isn't made, so it stays in
    // "Documents".
    const DariVado trip = file(QStringLiteral("trip.pdf"), Kind::pdf,
                               QStringLiteral("Your flight to Rome leaves at ten past nine from gate four; please be "
                                              "there an hour early with your passport."));
    // Its text would get the answer "Tax" if it were sent, so finding it still in "Documents"
    // shows that the length check came first.
    const DariVado shortDoc = file(QStringLiteral("note.pdf"), Kind::pdf, QStringLiteral("tax return, short"));
    const std::vector<DariVado> items{brief, plan2, paris, nothing, lease, dog, invoice, tax1, tax2, tax3, trip, shortDoc};

    VizeVuzi plan;
    plan.buckets.emplace_back(QStringLiteral("Projects / Alpha"), std::vector<QUuid>{brief.id, plan2.id},
                              QStringLiteral("folder"), 0, QStringLiteral("Project"));
    plan.buckets.emplace_back(QStringLiteral("Photos"), std::vector<QUuid>{paris.id, nothing.id, dog.id},
                              QStringLiteral("photo"), 1, QStringLiteral("Photos"));
    plan.buckets.emplace_back(QStringLiteral("Documents"),
                              std::vector<QUuid>{lease.id, invoice.id, tax1.id, tax2.id, tax3.id, trip.id, shortDoc.id},
                              QStringLiteral("doc"), 2, QStringLiteral("Documents"));
    plan.newNames.insert(dog.id, QStringLiteral("Dog photo"));
    plan.newNames.insert(invoice.id, QStringLiteral("Invoice INV-2041"));

    const VizeVuzi improved = SmartNamer::improve(plan, items);

    ASSERT_EQ(improved.buckets.size(), 4u);
    // Only the part after "Projects / " is replaced, and the reason changes with it to show where
    // the name came from.
    EXPECT_EQ(improved.buckets[0].name, QStringLiteral("Projects / Garden Redesign"));
    EXPECT_EQ(improved.buckets[0].reason, SmartNamer::projectReason());
    EXPECT_EQ(improved.buckets[1], plan.buckets[1]);
    EXPECT_EQ(improved.buckets[2].name, QStringLiteral("Documents"));
    // The documents left behind keep their original order.
    EXPECT_EQ(improved.buckets[2].itemIDs, (std::vector<QUuid>{lease.id, invoice.id, trip.id, shortDoc.id}));
    const Bucket& taxes = improved.buckets[3];
    EXPECT_EQ(taxes.name, QStringLiteral("Documents / Tax"));
    EXPECT_EQ(taxes.itemIDs, (std::vector<QUuid>{tax1.id, tax2.id, tax3.id}));
    EXPECT_EQ(taxes.symbol, QStringLiteral("sparkles"));
    // The plan's own folders use hues 0 to 2, and the new folder takes the next.
    EXPECT_EQ(taxes.hue, 3);
    EXPECT_EQ(taxes.reason, SmartNamer::topicReason());
    EXPECT_TRUE(taxes.isEnabled);
    EXPECT_FALSE(taxes.base);

    EXPECT_EQ(improved.newNames.value(paris.id), QStringLiteral("Eiffel Tower at dusk"));
    EXPECT_EQ(improved.newNames.value(lease.id), QStringLiteral("Lease agreement for flat 4B"));
    EXPECT_EQ(improved.newNames.value(dog.id), QStringLiteral("Dog photo"));
    EXPECT_EQ(improved.newNames.value(invoice.id), QStringLiteral("Invoice INV-2041"));
    EXPECT_FALSE(improved.newNames.contains(nothing.id));

    // One fresh conversation per question, with the instructions, naming the listed model.
    const auto& first = server.http.requests.at(1);
    const auto body = nlohmann::json::parse(first.body.toStdString());
    EXPECT_EQ(body["model"], "llama3.2:latest");
    EXPECT_EQ(body["stream"], false);
    EXPECT_EQ(body["messages"].size(), 2u);
    EXPECT_EQ(QString::fromStdString(body["messages"][0]["content"].get<std::string>()), SmartNamer::instructions());
    EXPECT_EQ(server.prompts.value(0), QStringLiteral("These files belong to one project: brief.docx, garden-plan.pdf. "
                                                      "Give the project a short folder name of one to three words."));
    EXPECT_TRUE(server.prompts.value(1).startsWith(QStringLiteral(
        "Suggest a clear file name of 2 to 7 words for this file. Keep any place, date, company, app or number that "
        "matters, such as an invoice number. Answer with the name only, without an extension.\nkind: Photo\n"
        "place: Paris, France")));
    for (const QString& prompt : server.prompts) {
        EXPECT_FALSE(prompt.contains(QLatin1String("IMG_0002"))) << "a file with nothing to tell is never sent";
        EXPECT_FALSE(prompt.contains(QLatin1String("note.pdf"))) << "a document of 80 characters or fewer is never sent";
    }
    // One project, then paris, lease, dog and invoice for names, then the three tax papers and the
    // trip for topics. The failed question about the dog is counted and is not asked again.
    EXPECT_EQ(server.prompts.size(), 1 + 4 + 4); // projects, files with something to tell, long documents
}

// With both documents moved to one topic, "Documents" itself must disappear. Two files are enough
// for a topic folder, and the full stop in the answer "Recipes." does no harm.
TEST_F(LanguageModelTest, TopicFoldersCanEmptyDocumentsAndCandidatesStopAtForty)
{
    FakeModelServer server;
    server.answer = [](const QString& prompt) -> std::optional<QString> {
        if (prompt.startsWith(QLatin1String("Which one")))
            return QStringLiteral("Recipes.");
        return QStringLiteral("Found it");
    };
    useAddress(server.http.address());

    std::vector<DariVado> items;
    // These photos have no findings, so there is nothing to ask about them, yet they still use up
    // the 40 places. The limit therefore applies to the files considered and not to the questions
    // sent.
    for (int i = 0; i < 40; ++i)
        items.push_back(file(QStringLiteral("IMG_%1.jpg").arg(1000 + i), Kind::photo));
    const DariVado late = file(QStringLiteral("IMG_2000.jpg"), Kind::photo, QStringLiteral("Birthday cake"));
    items.push_back(late);
    const QString recipe = QStringLiteral("Mix the flour, the sugar and the butter; bake for forty minutes in a hot oven "
                                          "and leave to cool before slicing.");
    const DariVado cake = file(QStringLiteral("cake.pdf"), Kind::pdf, recipe);
    const DariVado bread = file(QStringLiteral("bread.pdf"), Kind::pdf, recipe);
    items.push_back(cake);
    items.push_back(bread);

    VizeVuzi plan;
    plan.buckets.emplace_back(QStringLiteral("Documents"), std::vector<QUuid>{cake.id, bread.id}, QStringLiteral("doc"), 0,
                              QStringLiteral("Documents"));
    // As the window runs it: on a pool, while this thread serves the model.
    QThreadPool names;
    QFuture<VizeVuzi> future = SmartNamer::improveInBackground(plan, items, names);
    // Requests are served from this thread's event loop. Blocking in result() straight away would
    // leave the pool waiting for replies that nobody sends.
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const VizeVuzi improved = future.result();

    EXPECT_FALSE(improved.newNames.contains(late.id)); // the 41st candidate
    ASSERT_EQ(improved.buckets.size(), 1u);
    EXPECT_EQ(improved.buckets[0].name, QStringLiteral("Documents / Recipes"));
    // The hue is 1 although only one folder remains, because "Documents" still held hue 0 when the
    // topic folder was added.
    EXPECT_EQ(improved.buckets[0].hue, 1);
}

// A three-way merge: asked is the plan sent to the model, answered is what came back, and the
// first argument is the plan as the user has it now. A change is taken only where the current plan
// still agrees with the asked one.
TEST(SmartNamerApply, ChangesMadeMeanwhileByTheUserWin)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
    const QUuid d1 = QUuid::createUuid(), d2 = QUuid::createUuid(), d3 = QUuid::createUuid();
    VizeVuzi asked;
    asked.buckets.emplace_back(QStringLiteral("Projects / Alpha"), std::vector<QUuid>{}, QStringLiteral("folder"), 0,
                               QStringLiteral("Project"));
    asked.buckets.emplace_back(QStringLiteral("Documents"), std::vector<QUuid>{d1, d2, d3}, QStringLiteral("doc"), 1,
                               QStringLiteral("Documents"));
    asked.newNames = {{a, QStringLiteral("Beach photo")}, {b, QStringLiteral("Dog photo")}};

    VizeVuzi answered = asked;
    answered.newNames = {{a, QStringLiteral("Sunset on the beach")}, {b, QStringLiteral("Dog in the park")},
                         {c, QStringLiteral("Garden plan")}};
    answered.buckets[0].name = QStringLiteral("Projects / Garden");
    answered.buckets[0].reason = SmartNamer::projectReason();
    answered.buckets[1].itemIDs = {};
    answered.buckets.emplace_back(QStringLiteral("Documents / Tax"), std::vector<QUuid>{d1, d2, d3},
                                  QStringLiteral("sparkles"), 2, SmartNamer::topicReason());
    // Index 1 is "Documents". Removing it leaves the project and the topic folder, the shape
    // improve gives when every document has found a topic.
    answered.buckets.erase(answered.buckets.begin() + 1);

    // Nothing touched meanwhile: every change is taken, and the emptied
    // "Documents" goes.
    VizeVuzi untouched = asked;
    // Three names, the project's new name and the topic folder make 5. The folder counts once,
    // however many documents it takes.
    EXPECT_EQ(SmartNamer::applyChanges(untouched, asked, answered), 5);
    expectSamePlan(untouched, answered);

    // The user edited one name, kept another, renamed the project and moved a
    // document elsewhere: all of that stays.
    VizeVuzi current = asked;
    current.newNames[b] = QStringLiteral("Rex");
    // c has no new name in either plan, so only this mark tells that the user wants the present
    // one kept.
    current.keepNames.insert(c);
    current.buckets[0].name = QStringLiteral("Projects / Mine");
    current.buckets[1].itemIDs = {d2, d3};
    current.buckets.emplace_back(QStringLiteral("Receipts"), std::vector<QUuid>{d1}, QStringLiteral("doc"), 2,
                                 QStringLiteral("Yours"));
    // Only the name for a and the topic folder are taken. The folder arrives with d2 and d3,
    // because d1 has left the folder it was in when the model was asked.
    EXPECT_EQ(SmartNamer::applyChanges(current, asked, answered), 2);
    EXPECT_EQ(current.newNames.value(a), QStringLiteral("Sunset on the beach"));
    EXPECT_EQ(current.newNames.value(b), QStringLiteral("Rex"));
    EXPECT_FALSE(current.newNames.contains(c));
    EXPECT_EQ(current.buckets[0].name, QStringLiteral("Projects / Mine"));
    ASSERT_EQ(current.buckets.size(), 3u); // "Documents" emptied into the topic
    EXPECT_EQ(current.buckets[1].name, QStringLiteral("Receipts"));
    EXPECT_EQ(current.buckets[1].itemIDs, (std::vector<QUuid>{d1}));
    EXPECT_EQ(current.buckets[2].name, QStringLiteral("Documents / Tax"));
    EXPECT_EQ(current.buckets[2].itemIDs, (std::vector<QUuid>{d2, d3}));

    // A model that changed nothing improved nothing.
    VizeVuzi same = asked;
    // The count lets a caller tell an answer without effect from an improvement, even though the
    // model did reply.
    EXPECT_EQ(SmartNamer::applyChanges(same, asked, asked), 0);
}

} // namespace
