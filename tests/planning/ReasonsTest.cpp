/*
 * Checks the explanations Reasons gives for where a file goes: the summary, the evidence, the
 * confidence and the other folders on offer, in English and Arabic. A test builds a file with
 * item(), puts it in a one-bucket plan with planWith(), and compares what verdictOf() returns
 * after seen() has cleaned it. The fixture's `sources` stand in for known projects and people; a
 * test sets them before it asks for a verdict, and they hold until replaced. The language is
 * shared by the whole run, so it is set back after each test.
 */
#include "common/TestSupport.h"
#include "core/L.h"
#include "planning/KnownProjects.h"
#include "planning/Reasons.h"

#include <gtest/gtest.h>

namespace {

using K = DariVado::Kind;
using Alt = Reasons::Alternative;

// The file exists in memory alone and has no dates. `text` is what reading its contents would have
// found; left out, the verdict has just the name and kind to go by.
DariVado item(const QString& name, K kind, const QString& text = {})
{
    DariVado file("/home/u/Downloads/" + name, kind, 100, std::nullopt, std::nullopt);
    file.editFindings().text = text;
    return file;
}

// The verdict as the person reads it, without the isolates around names.
Reasons::Verdict seen(Reasons::Verdict verdict)
{
    verdict.summary = TestSupport::seen(verdict.summary);
    for (QString& line : verdict.evidence)
        line = TestSupport::seen(line);
    for (Reasons::Alternative& other : verdict.alternatives)
        other.why = TestSupport::seen(other.why);
    return verdict;
}

VizeVuzi planWith(const DariVado& file, const QString& bucket, const QString& reason = "By kind")
{
    // The bucket refers to the file by id, so the verdict must be asked for the same file object,
    // not for another one built with the same name.
    VizeVuzi plan;
    plan.buckets.emplace_back(bucket, std::vector<QUuid> {file.id}, "folder", 0, reason);
    return plan;
}

// Every item matches the given projects, as the known-project store would say.
class ReasonsTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a test that switched to Arabic can't change what the
    // next one reads.
    void TearDown() override { L::fixLanguageForRun(false); }
    void matching(std::vector<KnownProjects::Match> found)
    {
        // The list is captured by value, since the function outlives this call. It ignores which
        // file it is asked about, and a second call replaces the first list.
        sources.matcher = [found](const DariVado&) { return found; };
    }
    Reasons::Verdict verdictOf(const DariVado& file, const VizeVuzi& plan, const QStringList& folders = {}) const
    {
        return Reasons::verdict(file, plan, folders, sources);
    }
    bool torn(const DariVado& file) const { return Reasons::isTorn(file, sources); }
    std::vector<DariVado> unsureOf(const std::vector<DariVado>& files, const VizeVuzi& plan) const
    {
        return Reasons::unsure(files, plan, sources);
    }

    // GoogleTest builds a new fixture for each test, so this starts out empty every time.
    Reasons::Sources sources;
};

} // namespace

TEST_F(ReasonsTest, NothingKnownStaysWhereItIs)
{
    // The plan is empty, so the file goes nowhere, yet the folder for its kind is still offered.
    const auto verdict = seen(verdictOf(item("notes.txt", K::text), VizeVuzi {}));
    EXPECT_EQ(verdict.summary, "Staying where it is");
    EXPECT_EQ(verdict.evidence, QStringList {"Nothing in it points anywhere yet"});
    EXPECT_EQ(verdict.confidence, Reasons::Confidence::low);
    EXPECT_EQ(verdict.alternatives, (std::vector<Alt> {{"Documents", "With your other text files"}}));

    // Wording is chosen when the verdict is made, so a new one is needed after the switch; the
    // English one above keeps its text.
    L::fixLanguageForRun(true);
    const auto arabic = seen(verdictOf(item("notes.txt", K::text), VizeVuzi {}));
    EXPECT_EQ(arabic.summary, QStringLiteral("يبقى مكانه"));
    EXPECT_EQ(arabic.evidence, QStringList {QStringLiteral("لا شيء فيه يشير إلى مكان بعد")});
    EXPECT_EQ(Reasons::words(Reasons::Confidence::medium), QStringLiteral("متأكد إلى حد ما"));
}

TEST_F(ReasonsTest, ProjectByNameAndText)
{
    matching({{"Acme", {"ACM"}, 20}});
    // The count takes in the other spelling and ignores case: two "Acme" and one "acm" make 3. The
    // name matches too, and the confidence is high.
    const DariVado named = item("acme-plan_2024.pdf", K::pdf, "For Acme. Acme again, and acm.");
    const auto verdict = seen(verdictOf(named, planWith(named, "Documents")));
    EXPECT_EQ(verdict.evidence, (QStringList {"Its name says Acme", "Mentions Acme 3 times inside"}));
    EXPECT_EQ(verdict.confidence, Reasons::Confidence::high);
    EXPECT_EQ(verdict.summary, "Belongs with Acme");

    // "Acmeville" is a longer word and doesn't count, which leaves one mention, told without a
    // number. The text alone gives medium confidence.
    const DariVado once = item("plan.pdf", K::pdf, "Prepared for Acme. Acmeville is elsewhere.");
    const auto mentioned = seen(verdictOf(once, planWith(once, "Documents")));
    EXPECT_EQ(mentioned.evidence, QStringList {"Mentions Acme inside"});
    EXPECT_EQ(mentioned.confidence, Reasons::Confidence::medium);

    // Matched by other signals only: the planned file's only line is its type.
    const DariVado quiet = item("plan.pdf", K::pdf);
    const auto other = seen(verdictOf(quiet, planWith(quiet, "Documents")));
    EXPECT_EQ(other.evidence, QStringList {"Only its type matched: pdf"});
    EXPECT_EQ(other.confidence, Reasons::Confidence::low);
    EXPECT_EQ(other.summary, "Belongs with Acme");
}

TEST_F(ReasonsTest, RoleOfAProjectFileAndItsOffers)
{
    // The text names Acme but none of the other three: the offers follow this list, in its order,
    // and not a search of the file.
    matching({{"Acme", {}, 20}, {"Beta", {}, 9}, {"Gamma", {}, 5}, {"Delta", {}, 4}});
    const DariVado bill = item("march.pdf", K::pdf, "INVOICE for Acme\nVAT 20%\nBill to: Acme\nReceipt attached");
    const auto verdict = seen(verdictOf(bill, planWith(bill, "Documents")));
    EXPECT_EQ(verdict.evidence, (QStringList {"Mentions Acme 2 times inside", "Reads like an invoice: “invoice”, “receipt”"}));
    EXPECT_EQ(verdict.summary, "Looks like an invoice for Acme");
    // The kind folder is where it already goes; the fourth project is never offered.
    EXPECT_EQ(verdict.alternatives, (std::vector<Alt> {{"Projects / Acme / Invoices", "Invoices inside Acme"},
                                                        {"Projects / Beta", "Also mentions Beta"},
                                                        {"Projects / Gamma", "Also mentions Gamma"}}));

    // Already in the invoice folder, the file isn't offered it again. That makes room for its
    // kind's folder, which comes last.
    const auto inPlace = seen(verdictOf(bill, planWith(bill, "Projects / Acme / Invoices")));
    EXPECT_EQ(inPlace.summary, "Looks like an invoice for Acme");
    EXPECT_EQ(inPlace.alternatives.front().folder, "Projects / Beta");
    EXPECT_EQ(inPlace.alternatives.back().folder, "Documents");

    // This file has no text, so the role comes from the word "nda" in its name.
    const DariVado contract = item("nda signed.pdf", K::pdf);
    EXPECT_EQ(seen(verdictOf(contract, planWith(contract, "Documents"))).evidence.last(), "Reads like a contract: “nda”");
}

TEST_F(ReasonsTest, ScreenshotsPhotosDownloadsAndPeople)
{
    // The text would make a document an invoice.
    DariVado shot = item("Screenshot 1.png", K::screenshot, "invoice total");
    shot.editFindings().screenshotGroup = DariVado::ScreenshotGroup::aiChat;
    const auto verdict = seen(verdictOf(shot, VizeVuzi {}));
    EXPECT_EQ(verdict.summary, "A screenshot, going to where it is");
    EXPECT_EQ(verdict.evidence, QStringList {"A screenshot of ai chats"}); // a screenshot has no role
    EXPECT_EQ(verdict.confidence, Reasons::Confidence::medium);
    // The group found earlier is still set, but a host in the text wins over it. It is shown in
    // lower case and without the rest of the address.
    shot.editFindings().text = "Open https://Docs.Example.COM/page";
    EXPECT_EQ(seen(verdictOf(shot, planWith(shot, "Screenshots / Websites"))).summary, "A screenshot, going to Screenshots › Websites");
    EXPECT_EQ(seen(verdictOf(shot, VizeVuzi {})).evidence, QStringList {"A screenshot of docs.example.com"});

    DariVado photo = item("IMG_1.jpg", K::photo);
    photo.editFindings().place = DariVado::Place {QStringLiteral("Paris"), "France", "FR"};
    photo.editFindings().photoDate = QDateTime(QDate(2024, 6, 3), QTime(12, 0), Qt::UTC);
    // Four labels go in and the first three are told.
    photo.editFindings().labels = {"tower", "sky", "people", "street"};
    sources.people = [](const DariVado&) { return QStringList {"Ann", "Bo", "Cy"}; };
    // The person's own folders: "family" is offered for a picture without work in it, "Work" is
    // not.
    const auto told = seen(verdictOf(photo, planWith(photo, "Photos"), {"Work", "family"}));
    EXPECT_EQ(told.evidence, (QStringList {"Taken in Paris, June 2024", "Shows Ann, Bo and Cy", "Shows tower, sky, people"}));
    EXPECT_EQ(told.alternatives, (std::vector<Alt> {{"family", "A picture with no work in it, and you have a family folder"}}));
    // With no city the country takes its place in the line, and the date stays.
    photo.editFindings().place->city.reset();
    EXPECT_TRUE(seen(verdictOf(photo, VizeVuzi {})).evidence.contains("Taken in France, June 2024"));

    // Cleared so that the three people above don't turn up in the evidence for the archive.
    sources.people = {};
    matching({{"Acme", {}, 3}});
    DariVado download = item("file.zip", K::archive);
    download.editFindings().source = "https://www.acme.com/files/file.zip";
    const auto fetched = seen(verdictOf(download, planWith(download, "Archives")));
    EXPECT_EQ(fetched.evidence, QStringList {"Downloaded from acme.com"});
    EXPECT_EQ(fetched.confidence, Reasons::Confidence::high);
}

TEST_F(ReasonsTest, SharedNameOfAProjectBucket)
{
    // No project is known here. The shared word is the last part of the bucket's path, found in
    // the name whatever its case.
    const DariVado file = item("brightside draft.docx", K::document);
    const auto verdict = seen(verdictOf(file, planWith(file, "Projects / Brightside")));
    EXPECT_EQ(verdict.evidence, QStringList {"Its name shares “Brightside” with other files"});
    EXPECT_EQ(verdict.confidence, Reasons::Confidence::medium);
    EXPECT_EQ(verdict.summary, "Belongs with Brightside");
    // The reason speaks of "orion", but the file's name lacks it, so the summary falls back to
    // naming the folder.
    EXPECT_EQ(seen(verdictOf(file, planWith(file, "Orion", "Names share “orion”"))).summary, "Going to Orion");
}

// A reason always describes its own file: a picture that joined a project
// folder for another reason is never said to share the folder's word.
TEST_F(ReasonsTest, AFileIsNeverSaidToShareAWordItsNameLacks)
{
    const DariVado picture = item("IMG_2041.png", K::image);
    const auto verdict = seen(verdictOf(picture, planWith(picture, "Projects / Adwaita", "Names share \"Adwaita\"")));
    // Looks for the word in every line instead of comparing the whole list, so other evidence may
    // change freely.
    for (const QString& line : verdict.evidence)
        EXPECT_FALSE(line.contains("Adwaita")) << line.toStdString();
    EXPECT_EQ(verdict.summary, "Going to Adwaita");

    // The word may stand in the name in any spelling, or in a document's title line.
    const std::pair<DariVado, QStringList> cases[] = {
        {item("adwaita_icons_v2.svg", K::image), {"Its name shares “Adwaita” with other files"}},
        {item("AdwaitaDark.png", K::image), {"Its name shares “Adwaita” with other files"}},
        {item("notes.txt", K::text, "Adwaita theme review\nmore lines"), {"Mentions Adwaita inside"}},
        {item("notes.txt", K::text, "nothing here"), {"Only its type matched: text"}},
    };
    // An underscore or a capital inside the name ends a word, so "adwaita_icons_v2" and
    // "AdwaitaDark" both share it. A word found in the text is told as a mention, not as a shared
    // name. With neither, the type is all that's left.
    for (const auto& [file, evidence] : cases) {
        const auto got = seen(verdictOf(file, planWith(file, "Projects / Adwaita", "Names share \"Adwaita\"")));
        EXPECT_EQ(got.evidence, evidence) << file.name().toStdString();
    }
}

TEST_F(ReasonsTest, TornAndUnsure)
{
    const DariVado doc = item("a.pdf", K::pdf);
    // The edge of a close call: 8 against 12 leaves the file torn between two projects, 7 against
    // 12 doesn't.
    matching({{"A", {}, 12}, {"B", {}, 8}});
    EXPECT_TRUE(torn(doc));
    matching({{"A", {}, 12}, {"B", {}, 7}});
    EXPECT_FALSE(torn(doc));
    // Without projects the PDF has just its type to go by, which is what makes it unsure below.
    sources.matcher = {};

    const DariVado video = item("v.mp4", K::video);
    VizeVuzi plan = planWith(doc, "Documents");
    // The video shares the bucket but isn't unsure, and the loose PDF is left out because the plan
    // doesn't place it.
    plan.buckets.front().itemIDs.push_back(video.id);
    const DariVado loose = item("b.pdf", K::pdf); // no bucket
    std::vector<DariVado> all {doc, video, loose};
    // Must stop the test when it fails, as front() on an empty vector is undefined.
    ASSERT_EQ(unsureOf(all, plan).size(), 1u);
    EXPECT_EQ(unsureOf(all, plan).front().id, doc.id);
    // A file the person has unticked is no longer asked about.
    plan.unticked.insert(doc.id);
    EXPECT_TRUE(unsureOf(all, plan).empty());
}

TEST_F(ReasonsTest, HostsAndWordCounts)
{
    // The first of two hosts is taken, whole and in lower case. In the next line the full stop
    // after "here" doesn't make it one.
    EXPECT_EQ(Reasons::firstHost("see Shop.Example.co.uk and x.io"), "shop.example.co.uk");
    EXPECT_FALSE(Reasons::firstHost("no host here.").has_value());
    // "ACME" and "acme-corp" count, because a hyphen ends a word. "acmes" is longer, and "Acmé"
    // differs by its accent.
    EXPECT_EQ(Reasons::count("acme", "ACME, acme-corp, acmes, Acmé"), 2);
    EXPECT_EQ(Reasons::count("c++", "c++ and C++"), 2);
    // An empty word is found nowhere, though a plain search would match it at every position.
    EXPECT_EQ(Reasons::count("", "anything"), 0);
    // Raw 2 is the highest level, so 3 has no meaning and gives no value instead of being cut down
    // to high.
    EXPECT_FALSE(Reasons::confidenceFromRaw(3).has_value());
    EXPECT_EQ(Reasons::confidenceFromRaw(2), Reasons::Confidence::high);
}

TEST_F(ReasonsTest, ArabicTwinsCarryTheSamePieces)
{
    L::fixLanguageForRun(true);
    matching({{"Acme", {}, 20}, {"Beta", {}, 9}});
    // Three mentions, so the count appears as an Arabic numeral while the project's name stays in
    // Latin letters.
    const DariVado named = item("acme plan.pdf", K::pdf, "Acme, Acme and Acme");
    const auto verdict = seen(verdictOf(named, planWith(named, "Projects / Acme / Plans")));
    EXPECT_EQ(verdict.summary, QStringLiteral("ينتمي إلى Acme"));
    EXPECT_EQ(verdict.evidence, (QStringList {QStringLiteral("اسمه يذكر Acme"), QStringLiteral("يذكر Acme ٣ مرات في داخله")}));
    EXPECT_EQ(verdict.alternatives.front().why, QStringLiteral("يذكر أيضًا Beta"));
    EXPECT_EQ(Reasons::words(verdict.confidence), QStringLiteral("متأكد"));

    sources.matcher = {};
    // With neither text nor a group, the evidence says no more than that it is a screenshot.
    DariVado shot = item("shot.png", K::screenshot);
    const auto screenshot = seen(verdictOf(shot, planWith(shot, "Screenshots / Code")));
    EXPECT_EQ(screenshot.summary, QStringLiteral("لقطة شاشة، ستنتقل إلى Screenshots › Code"));
    EXPECT_EQ(screenshot.evidence, QStringList {QStringLiteral("لقطة شاشة")});
}

// Every Arabic line of a verdict as the person reads it: counts agree, names
// keep their digits and Latin names stand apart from the words around them.
TEST_F(ReasonsTest, ArabicLinesAsTheyRead)
{
    L::fixLanguageForRun(true);
    // Sets the matcher anew on each call, so it stays in force after the last one. The name
    // "plan.pdf" doesn't mention the project, so the last line of evidence is the count.
    const auto mentions = [&](const QString& text) {
        matching({{"Acme 2", {}, 20}});
        const DariVado file = item("plan.pdf", K::pdf, text);
        return seen(verdictOf(file, planWith(file, "Documents"))).evidence.last();
    };
    // Arabic counts change form: 2 is a single dual word without a digit, 3 takes the plural, and
    // 11 goes back to the singular. The 2 in the project's name must stay as written beside the
    // converted count.
    EXPECT_EQ(mentions("Acme 2, Acme 2"), QStringLiteral("يذكر Acme 2 مرتين في داخله"));
    EXPECT_EQ(mentions("Acme 2 Acme 2 Acme 2"), QStringLiteral("يذكر Acme 2 ٣ مرات في داخله"));
    EXPECT_EQ(mentions(QStringList(11, "Acme 2").join(' ')), QStringLiteral("يذكر Acme 2 ١١ مرة في داخله"));

    matching({{"Acme", {}, 20}});
    const DariVado bill = item("march.pdf", K::pdf, "Invoice for Acme. Amount due.");
    const auto invoice = seen(verdictOf(bill, planWith(bill, "Documents")));
    EXPECT_EQ(invoice.summary, QStringLiteral("يبدو أنه فاتورة تخص Acme"));
    EXPECT_TRUE(invoice.evidence.contains(QStringLiteral("يبدو أنه فاتورة: «invoice»، «amount due»"))) << invoice.evidence.join(" | ").toStdString();
    // The verb agrees with the noun: an invoice is feminine in Arabic, a contract and a proposal
    // are masculine, so the summary can't be one pattern with the noun put in.
    const DariVado deal = item("deal.pdf", K::pdf, "Contract for Acme.");
    EXPECT_EQ(seen(verdictOf(deal, planWith(deal, "Documents"))).summary, QStringLiteral("يبدو أنه عقد يخص Acme"));
    const DariVado pitch = item("pitch.pdf", K::pdf, "A proposal for Acme.");
    EXPECT_EQ(seen(verdictOf(pitch, planWith(pitch, "Documents"))).summary, QStringLiteral("يبدو أنه مقترح يخص Acme"));

    sources.matcher = {};
    sources.people = [](const DariVado&) { return QStringList {"Sara", "Ali"}; };
    const DariVado photo = item("IMG_2041.jpg", K::photo);
    const auto people = seen(verdictOf(photo, planWith(photo, "Photos / 2024")));
    EXPECT_EQ(people.summary, QStringLiteral("سينتقل إلى Photos › 2024"));
    EXPECT_EQ(people.evidence.first(), QStringLiteral("يظهر فيه Sara و Ali"));
    // In no bucket, the screenshot is said to stay, where the earlier one was said to move.
    EXPECT_EQ(seen(verdictOf(item("shot 3.png", K::screenshot), VizeVuzi {})).summary, QStringLiteral("لقطة شاشة، تبقى مكانها"));
}

TEST_F(ReasonsTest, TheRememberedProjectsDecideByDefault)
{
    // Uses sources of its own with no matcher set, so the verdict has to search the remembered
    // projects itself. The other tests that need a project hand the match in and never reach that
    // path.
    Reasons::Sources remembered;
    remembered.known.projects = {{"Orion", {}}};
    const DariVado file = item("orion brief.pdf", K::pdf);
    const auto verdict = seen(Reasons::verdict(file, planWith(file, "Documents"), {}, remembered));
    EXPECT_EQ(verdict.evidence.first(), "Its name says Orion");
    EXPECT_EQ(verdict.summary, "Belongs with Orion");
}
