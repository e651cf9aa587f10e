/*
 * Drives the questions sheet the way a user would and checks the plan it hands back. The fixture
 * writes four loose files beside a "Docs" folder and plans them, so each test starts with a
 * "Documents" bucket that looks like a folder already there. A sheet takes the plan, the files and
 * the folder names, and gives its answer through a callback that the tests count as well as read.
 * Time and motion come from SheetShots::Motion, which has to exist before the sheet and outlive
 * it. The last tests save pictures of each kind of question.
 */
#include "QuestionFixtures.h"
#include "SheetShots.h"

#include "common/TestSupport.h"
#include "design/Glass.h"
#include "design/VKButton.h"
#include "planning/Planner.h"
#include "sheets/ChoicePill.h"
#include "sheets/QuestionStage.h"
#include "sheets/QuestionsSheet.h"
#include "reading/Thumbnails.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QThreadPool>
#include <QLineEdit>
#include <QMainWindow>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>

using namespace QuestionFixtures;
using Kind = DariVado::Kind;

namespace {

// A one-page PDF with a heading and a few lines, written where `item` says it
// lies (in a temporary folder), so its card can show its first page.
DariVado onDisk(DariVado item, const QString& heading, const QStringList& lines)
{
    // Static, so the pages outlive this call: thumbnails are read from them long after the
    // function has returned. Files are stored under the last part of their path alone, so two
    // items with the same file name would overwrite each other.
    static QTemporaryDir pages;
    item.url = pages.filePath(item.url.lastPart());
    QPdfWriter pdf(item.url);
    pdf.setPageSize(QPageSize(QPageSize::A5));
    // At 72 dots per inch one unit is one point, so the sizes and positions below are points on an
    // A5 page. At the writer's much finer default the 26-pixel heading would be a speck. Both
    // settings have to be made before the painter starts on the page.
    pdf.setResolution(72);
    QPainter page(&pdf);
    page.fillRect(QRect(0, 0, pdf.width(), pdf.height()), Qt::white);
    page.setPen(QColor(0x22, 0x26, 0x33));
    QFont title = page.font();
    title.setPixelSize(26);
    title.setBold(true);
    page.setFont(title);
    page.drawText(QPointF(40, 70), heading);
    QFont body = title;
    body.setPixelSize(14);
    body.setBold(false);
    page.setFont(body);
    qreal y = 120;
    for (const QString& line : lines) {
        page.drawText(QPointF(40, y), line);
        y += 26;
    }
    // The rule follows the text: three lines sit at 120, 146 and 172, which leaves y at 198 and
    // puts the rule at 208.
    page.fillRect(QRectF(40, y + 10, 300, 2), QColor(0x59, 0x5f, 0xe8));
    // The painter is destroyed before the writer, being declared after it, and that finishes the
    // PDF. The file is therefore complete once the caller has the item.
    return item;
}

} // namespace

namespace {

// A real folder with loose documents beside an existing "Docs" folder.
class QuestionsSheetTest : public QuestionsTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first. If a write below fails, the assertion leaves SetUp and the
        // test body isn't run, so no test works on half a folder.
        QuestionsTest::SetUp();
        for (const char* name : {"report.pdf", "letter.pdf", "notes.txt", "beach.jpg"}) {
            const QString path = folder.filePath(name);
            ASSERT_TRUE(TestSupport::writeFile(path, "text"));
            items.emplace_back(path, DariVado::kindOf(path), 4, std::nullopt, std::nullopt);
        }
        QDir(folder.path()).mkdir("Docs");
        // Without NoDotAndDotDot the list would also hold "." and "..", which would then be passed
        // to the sheet as existing folders. Here it is just "Docs".
        existing = QDir(folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        Planner::Options options;
        options.renames = false;
        plan = Planner::plan(items, folder.path(), options);
    }

    // Builds a sheet over the fixture's plan. Its callback writes into the fixture, so the sheet
    // must not outlive the test. Counting the calls in `done` shows a second hand-back that
    // `result` alone would hide.
    std::unique_ptr<QuestionsSheet> sheet(bool canMerge = true)
    {
        return std::make_unique<QuestionsSheet>(plan, items, existing, canMerge, remembered, [this](const VizeVuzi& answered) {
            ++done;
            result = answered;
        });
    }

    QTemporaryDir folder;
    std::vector<DariVado> items;
    QStringList existing;
    VizeVuzi plan;
    int done = 0;
    VizeVuzi result;
};

// Folds order, selection and label into one list, so a single comparison checks all three: a
// selected "Docs" pill tagged "yours" reads "[x] Docs  yours".
QStringList pillTexts(const QuestionsSheet& sheet)
{
    QStringList texts;
    for (ChoicePill* pill : sheet.pills())
        texts << (pill->isSelected() ? "[x] " : "[ ] ") + TestSupport::seen(pill->text());
    return texts;
}

} // namespace

TEST_F(QuestionsSheetTest, PlannedDocumentsBesideExistingDocs)
{
    // The rest of the test depends on this bucket: without "Documents" in the plan nothing would
    // look like "Docs" and there would be no question to answer.
    ASSERT_TRUE(names(plan).contains("Documents")) << names(plan).join(", ").toStdString();
    ASSERT_TRUE(QuestionsSheet::hasQuestions(plan, items, existing, true, remembered));
    // Declared before the sheet so that the sheet is built with motion already off, and so that it
    // is destroyed first, while the fake clock is still in place.
    SheetShots::Motion motion(defaults, true);
    auto asked = sheet();
    EXPECT_EQ(asked->heading(), "Same thing?");
    EXPECT_EQ(TestSupport::seen(asked->detail()), "Documents and Docs look alike. Keep them together in one folder called:");
    // The folder that exists is preselected, not the planned name, so a plain Yes keeps the user's
    // own folder.
    EXPECT_EQ(pillTexts(*asked), QStringList({"[ ] Documents", "[x] Docs  yours", "[ ] Other…"}));
    EXPECT_EQ(asked->yesButton()->label(), "Merge");
    EXPECT_EQ(asked->noButton()->toolTip(), "Keep separate");
    EXPECT_EQ(asked->stage()->scene(), QuestionStage::Scene::merge);

    asked->yesButton()->click();
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(asked->isFinished());
    ASSERT_NE(named(result, "Docs"), nullptr);
    // The two PDFs and the text file. They move over to "Docs" and the "Documents" bucket
    // disappears; beach.jpg isn't among them.
    EXPECT_EQ(named(result, "Docs")->itemIDs.size(), 3u);
    EXPECT_EQ(named(result, "Documents"), nullptr);
}

TEST_F(QuestionsSheetTest, SkipAllHandsThePlanBackOnce)
{
    SheetShots::Motion motion(defaults, true);
    auto asked = sheet();
    asked->skipAllButton()->click();
    // A second click and then closing are two more ways to finish. Neither may call back again, so
    // `done` stays at 1.
    asked->skipAllButton()->click();
    asked->close();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(names(result), names(plan));
    // Skipping is not a refusal: no pair is remembered as kept apart, unlike after the No button.
    EXPECT_TRUE(defaults.stringList("keptApartNames").isEmpty());
}

TEST_F(QuestionsSheetTest, TypedNamesAndNo)
{
    SheetShots::Motion motion(defaults, true);
    auto asked = sheet();
    asked->pillPressed(asked->pills().back()); // "Other…"
    EXPECT_FALSE(asked->nameField()->isHidden());
    asked->nameField()->setText("..");
    asked->yesPressed();
    EXPECT_EQ(done, 0); // a name that could leave the folder is asked for again
    // The spaces around the name are dropped, so the merged bucket is looked up as "Papers".
    asked->nameField()->setText("  Papers ");
    // Emitting the signal by hand stands for pressing Return in the field, which answers just as
    // Yes does.
    Q_EMIT asked->nameField()->returnPressed();
    EXPECT_NE(named(result, "Papers"), nullptr);

    // A new sheet starts from the same untouched plan. Its answer replaces `result`, so the names
    // compared below come from the refusal and not from "Papers".
    auto refused = sheet();
    refused->noButton()->click();
    EXPECT_EQ(names(result), names(plan));
    // A refused pair is kept as one lower-case entry with "docs" first, although the question
    // itself names Documents first.
    EXPECT_EQ(defaults.stringList("keptApartNames"), QStringList({"docs|documents"}));
}

TEST_F(QuestionsSheetTest, AnsweringAllStopsAfterSixtyQuestions)
{
    // A fixed seed gives the same words on every run, so a failure can be repeated.
    QRandomGenerator random(5);
    QStringList folders;
    for (int i = 0; i < 70; ++i) {
        QString word;
        for (int c = 0; c < 8; ++c)
            word += QChar('a' + random.bounded(26));
        // Each word and its form with an added "s" look alike, which makes 70 questions out of 140
        // folder names.
        folders << word << word + "s";
    }
    SheetShots::Motion motion(defaults, false);
    // With no plan and no files, the questions come from the folder names alone.
    QuestionsSheet asked(VizeVuzi {}, {}, folders, true, remembered, [&](const VizeVuzi& answered) {
        ++done;
        result = answered;
    });
    EXPECT_EQ(asked.dotCount(), 70);
    asked.answerAll();
    // Motion is on and the clock is not moved, yet the callback has already run: answering
    // everything doesn't wait for the fades.
    EXPECT_EQ(done, 1);
    // Sixty merges from 70 questions: the last ten are left unanswered and the sheet still
    // finishes.
    EXPECT_EQ(result.folderMerges.size(), 60u);
}

TEST_F(QuestionsSheetTest, NoAnswerIsTakenWhileTheNextQuestionFadesIn)
{
    QStringList folders {"Zentroa", "Zentroas", "Halvenor", "Halvenors"};
    SheetShots::Motion motion(defaults, false);
    QuestionsSheet asked(VizeVuzi {}, {}, folders, true, remembered, [&](const VizeVuzi& answered) {
        ++done;
        result = answered;
    });
    ASSERT_EQ(asked.dotCount(), 2);
    const QString first = asked.heading();
    // Starts the fade to the second question. The fake clock stands still, so the sheet stays in
    // that state until the test moves it.
    asked.yesPressed();
    EXPECT_TRUE(asked.isChanging());
    // During the fade the first question's pills are still on screen: nothing they do counts.
    asked.pillPressed(asked.pills().back());
    asked.yesPressed();
    asked.noPressed();
    EXPECT_EQ(done, 0);
    EXPECT_TRUE(defaults.stringList("keptApartNames").isEmpty());
    // Far enough to end the fade. The checks below show that the presses made during it were
    // dropped and not saved up: the name field is still hidden and the second question is still
    // waiting.
    motion.clock.advance(200);
    EXPECT_FALSE(asked.isChanging());
    EXPECT_TRUE(asked.nameField()->isHidden());
    EXPECT_EQ(TestSupport::seen(asked.detail()), "Halvenor and Halvenors look alike. Keep them together in one folder called:");
    asked.yesPressed();
    // Finishes the sheet without waiting for another fade. Answers already given are kept, so both
    // merges are in the result, and the callback still runs just once.
    asked.skipAll();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(result.folderMerges.size(), 2u);
}

TEST_F(QuestionsSheetTest, HeightFitsTheScreen)
{
    SheetShots::Motion motion(defaults, true);
    QMainWindow window;
    window.resize(900, 700);
    QuestionsSheet* asked = QuestionsSheet::open(&window, plan, items, existing, true, remembered, [](const VizeVuzi&) {});
    EXPECT_EQ(asked->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(asked->isVisible());
    // The cap is rounded down: on a screen with 1055 points available, 738.5 becomes 738.
    const int cap = int(0.7 * window.screen()->availableGeometry().height());
    EXPECT_LE(asked->height(), cap);
    // QuestionsSheet::width is a constant that hides the inherited method of the same name, so the
    // real width has to be asked for through QWidget.
    EXPECT_EQ(asked->QWidget::width(), QuestionsSheet::width);
    EXPECT_EQ(asked->gapAboveButtons(), 22) << "the note sits 22 points above the buttons";
    asked->skipAll();
}

TEST_F(QuestionsSheetTest, Screenshots)
{
    SheetShots::Motion motion(defaults, true);
    Bucket project = bucket("Projects / Acme", {});
    std::vector<DariVado> files;
    const char* names[] = {"Invoice 1.pdf", "Invoice 2.pdf", "Invoice 3.pdf", "Contract A.pdf", "Contract B.pdf",
                           "team.jpg", "offsite.jpg", "logo.psd"};
    for (const char* name : names) {
        files.push_back(file(name, DariVado::kindOf(name)));
        project.itemIDs.push_back(files.back().id);
    }
    // Set by hand so that team.jpg and offsite.jpg count as photos whatever kindOf made of their
    // names. Changing them this late is fine because the bucket holds ids, not copies of the
    // files.
    files[5].kind = files[6].kind = Kind::photo;
    VizeVuzi split;
    split.buckets = {project};
    // The function runs once for each of the four pictures and everyLook deletes what it returns,
    // so it must build a new sheet each time.
    SheetShots::everyLook("questions-merge", [&](bool) {
        return new QuestionsSheet(plan, items, existing, true, remembered, [](const VizeVuzi&) {});
    });
    SheetShots::everyLook("questions-split", [&](bool) {
        return new QuestionsSheet(split, files, {}, true, remembered, [](const VizeVuzi&) {});
    });

    // The scenes mid-flight: names on their way into the folder, parts flying out.
    defaults.set("reduceMotion", false);
    // The clock is moved after the sheet is shown, so each picture catches the same moment of the
    // animation however fast the machine is.
    SheetShots::everyLook(
        "questions-merge-moving", [&](bool) { return new QuestionsSheet(plan, items, existing, true, remembered, [](const VizeVuzi&) {}); },
        [&](QWidget*) { motion.clock.advance(760); });
    SheetShots::everyLook(
        "questions-split-moving", [&](bool) { return new QuestionsSheet(split, files, {}, true, remembered, [](const VizeVuzi&) {}); },
        [&](QWidget*) { motion.clock.advance(840); }); // every part clear of the folder, none landed yet
}

// Other kinds of question, each first in its sheet: files that mention a
// project, a family of existing folders, a new code of a known shape, files
// torn between two projects, and clear names.
TEST_F(QuestionsSheetTest, EveryOtherKindOfQuestionScreenshots)
{
    SheetShots::Motion motion(defaults, true);
    // "HLD104" gives Halden a code shape, which makes HLD117 below a new code of the same shape.
    // Norvik needs no code; it is there to compete with Halden.
    knowProjects({{"Halden", {"HLD104"}}, {"Norvik", {}}});
    struct Scene {
        const char* name;
        size_t kind; // the step's place in SmartQuestions::Step
        // Called again for each picture, so every sheet gets its own plan and files with matching
        // ids.
        std::function<std::pair<VizeVuzi, std::vector<DariVado>>()> make;
        QStringList folders = {};
    };
    const Scene scenes[] = {
        {"questions-join", 1, [] {
             // The name is spelled differently in each file, and in the quote it occurs in the
             // text alone. The random id keeps the Acme bucket from being empty without adding a
             // fourth file.
             const DariVado homepage = file("Acme homepage.png", Kind::screenshot);
             const DariVado quote = file("quote.pdf", Kind::pdf, "Prepared for ACME-works, Ltd.");
             const DariVado board = file("acme board.png", Kind::screenshot);
             VizeVuzi plan;
             plan.buckets = {bucket("Projects / Acme", {QUuid::createUuid()}), bucket("Screenshots", {homepage.id, board.id}),
                 bucket("Documents", {quote.id})};
             return std::pair {plan, std::vector<DariVado> {homepage, quote, board}};
         }},
        {"questions-family", 3, [] {
             // The note is filler. The question comes from the three folders that start with
             // "Halden"; "Receipts" is the one that doesn't belong.
             const DariVado note = file("note.txt", Kind::text);
             VizeVuzi plan;
             plan.buckets = {bucket("Documents", {note.id})};
             return std::pair {plan, std::vector<DariVado> {note}};
         }, {"Halden invoices", "Halden designs", "Halden photos", "Receipts"}},
        {"questions-shared", 5, [] {
             // Each file names both projects, so neither is ahead.
             std::vector<DariVado> files {file("kickoff.pdf", Kind::pdf, "Halden and Norvik kickoff: shared budget"),
                 file("timeline.pdf", Kind::pdf, "Timeline for Halden and Norvik"),
                 file("contacts.pdf", Kind::pdf, "Norvik and Halden contacts")};
             VizeVuzi plan;
             plan.buckets = {bucket("Documents", idsOf(files))};
             return std::pair {plan, files};
         }},
        {"questions-code", 4, [] {
             // Real pages, so the cards show what the files look like.
             const DariVado named = onDisk(file("HLD117 invoice.pdf", Kind::pdf), "Invoice HLD117",
                 {"Halden Ltd, Harbour Road 4", "Site survey, phase 2", "Total due: 1,240.00"});
             // The sentence with the code is given twice: once as the file's text, which the
             // question is based on, and once on the page, so the picture agrees with it.
             const DariVado letter = onDisk(file("letter.pdf", Kind::pdf, "please see HLD117 before Friday"), "Dear Maja,",
                 {"please see HLD117 before Friday", "and send the signed copy back.", "Kind regards, Ola"});
             VizeVuzi plan;
             plan.buckets = {bucket("Documents", {named.id, letter.id})};
             return std::pair {plan, std::vector<DariVado> {named, letter}};
         }},
        {"questions-names", 6, [] {
             const DariVado scan = file("IMG_0239.pdf", Kind::pdf, "Electricity invoice, March 2025");
             const DariVado other = file("DSC_0001.jpg", Kind::photo);
             VizeVuzi plan;
             plan.buckets = {bucket("Documents", {scan.id}), bucket("Photos", {other.id})};
             // Suggestions are keyed by file id. This plan is filled in by hand, so without these
             // two entries there would be no clear names to ask about.
             plan.newNames.insert(scan.id, QStringLiteral("Electricity invoice – March 2025"));
             plan.newNames.insert(other.id, QStringLiteral("Beach at dusk"));
             return std::pair {plan, std::vector<DariVado> {scan, other}};
         }},
    };
    // Both outlive every sheet made below, and the pool outlives the thumbnails that use it.
    QThreadPool pool;
    Thumbnails thumbnails(pool);
    for (const Scene& scene : scenes) {
        SheetShots::everyLook(QString::fromLatin1(scene.name), [&](bool) {
            auto [plan, files] = scene.make();
            auto* sheet = new QuestionsSheet(plan, files, scene.folders, true, remembered, [](const VizeVuzi&) {});
            sheet->setThumbnails(&thumbnails);
            // A scene whose files raise another question first would save a picture under the
            // wrong name. An ASSERT can't be used here because the function returns a value.
            EXPECT_TRUE(sheet->step() && sheet->step()->index() == scene.kind) << scene.name;
            return sheet;
        }, [&](QWidget* sheet) {
            // The files on disk show their pages before the picture is taken.
            if (QString::fromLatin1(scene.name) == QStringLiteral("questions-code")) {
                const auto* stage = sheet->findChild<QuestionStage*>();
                // Both files must have a picture. Loading runs in the pool in real time, so moving
                // the fake clock wouldn't help.
                EXPECT_TRUE(stage && TestSupport::waitFor([stage] { return stage->picturedCards() == 2; }, 10000));
                // A file's icon comes first and its page a moment later.
                QElapsedTimer settling;
                // Measures real time. The wait below has no result to check; it just lets a little
                // over a second pass.
                settling.start();
                TestSupport::waitFor([&] { return settling.elapsed() > 1000; });
            }
        });
    }
    // Lets unfinished jobs end while the thumbnails still exist.
    pool.waitForDone();
}
