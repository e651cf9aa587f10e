/*
 * Checks the words, pills and scene that QuestionCard::make builds for the different questions, in
 * English and in Arabic. A test fills in a question, and where needed the plan and the files it
 * refers to, then has card() fix the language, build the card and strip the isolates so that texts
 * compare as plain strings. The language is process-wide, so a card's words depend on the last
 * language fixed before it was built. Expected texts are spelled out in full, which means a change
 * of wording has to be made here too.
 */
#include "QuestionFixtures.h"

#include "sheets/QuestionAnswers.h"
#include "sheets/QuestionCard.h"

#include <QApplication>
#include <QTextLayout>

using namespace QuestionFixtures;
using namespace SmartQuestions;
using Kind = DariVado::Kind;

namespace {

class QuestionCards : public QuestionsTest {
protected:
    // Leaving out arabic switches back to English, so an English card may follow an Arabic one
    // without a reset. The scene, the identifiers and the part names are returned just as make
    // built them; the loops below touch the visible texts alone.
    QuestionCard card(const Step& step, bool arabic = false, bool foldersCanMerge = true)
    {
        L::fixLanguageForRun(arabic);
        // Every text as the person reads it, without the isolates around names.
        QuestionCard made = QuestionCard::make(step, plan, files, foldersCanMerge);
        for (QString* text : {&made.heading, &made.detail, &made.note, &made.no, &made.yes})
            *text = TestSupport::seen(*text);
        for (QuestionPill& pill : made.pills)
            for (QString* text : {&pill.title, &pill.note, &pill.tooltip})
                *text = TestSupport::seen(*text);
        return made;
    }
    // The card finds a file's name and kind by looking its ID up in files. An ID that was not
    // added here stands for a file the card knows nothing about.
    DariVado add(const QString& name, Kind kind = Kind::document)
    {
        DariVado item = file(name, kind);
        files.insert(item.id, item);
        return item;
    }

    VizeVuzi plan;
    QHash<QUuid, DariVado> files;
};

// The fields follow the order used in the braces of the tests, with no before yes. They are all
// strings, so two swapped by mistake still compile and show up as failed comparisons.
struct Words {
    QString heading, detail, note, no, yes;
};

// Each text has its own non-fatal check, so one run reports every text that differs.
void expectWords(const QuestionCard& card, const Words& words)
{
    EXPECT_EQ(card.heading, words.heading);
    EXPECT_EQ(card.detail, words.detail);
    EXPECT_EQ(card.note, words.note);
    EXPECT_EQ(card.no, words.no);
    EXPECT_EQ(card.yes, words.yes);
}

// Flattens a pill to one string, so that a failed comparison shows the whole row. In "[x]
// Paperwork  yours | Choose “Paperwork” | Paperwork" the label has two spaces between title and
// note, and the last part is the identifier.
QStringList labels(const QuestionCard& card)
{
    QStringList list;
    for (const QuestionPill& pill : card.pills)
        list << (pill.selected ? "[x] " : "[ ] ") + pill.label() + " | " + pill.tooltip + " | " + pill.identifier;
    return list;
}

// The signature stays empty, since these tests build cards and do not store an answer.
Merge mergeOf(QStringList names, QStringList folders, QString suggested)
{
    Merge merge;
    merge.names = std::move(names);
    merge.folders = std::move(folders);
    merge.suggested = std::move(suggested);
    return merge;
}

} // namespace

TEST_F(QuestionCards, Merge)
{
    // Two of the three names are existing folders, which is why their pills say yours. Paperwork
    // is the suggestion, so Docs is the one folder whose files would move, and the note speaks of
    // a single other folder.
    const Merge merge = mergeOf({"Documents", "Docs", "Paperwork"}, {"Docs", "Paperwork"}, "Paperwork");
    const QuestionCard en = card(merge);
    expectWords(en, {"Same thing?", "Documents, Docs and Paperwork look alike. Keep them together in one folder called:",
                     "Files in your other folder move across. Undo puts it all back.", "Keep separate", "Merge"});
    EXPECT_EQ(labels(en), QStringList({"[ ] Documents | Choose “Documents” | Documents",
                                       "[ ] Docs  yours | Choose “Docs” | Docs",
                                       "[x] Paperwork  yours | Choose “Paperwork” | Paperwork",
                                       "[ ] Other… | Choose “Other…” | "}));
    EXPECT_EQ(en.scene.kind, QuestionScene::Kind::merge);
    EXPECT_EQ(en.scene.folder, "Paperwork");

    const QuestionCard ar = card(merge, true);
    expectWords(ar, {"الشيء نفسه؟", "الأسماء Documents و Docs و Paperwork متشابهة. اجمعها معًا في مجلد واحد اسمه:",
                     "تنتقل ملفات مجلدك الآخر أيضًا. التراجع يعيد كل شيء كما كان.",
                     "أبقِها منفصلة", "ادمجها"});
    // The pill for a name of one's own comes last and has an empty identifier, because it stands
    // for no name yet.
    EXPECT_EQ(ar.pills.back().tooltip, "اختر «أخرى…»");
    EXPECT_EQ(ar.pills.back().title, "أخرى…");
    EXPECT_EQ(ar.pills.front().tooltip, "اختر «Documents»");

    // Nothing of an existing folder moves when its key is the suggestion's, or on a linked drive.
    EXPECT_EQ(card(mergeOf({"Acme", "ACME"}, {"ACME"}, "ACME")).note, "Undo puts every file back where it was.");
    EXPECT_EQ(card(merge, false, false).note, "Undo puts every file back where it was.");
    // With no existing folder among the names there is nothing to move across, so the shorter note
    // is used in Arabic as well.
    EXPECT_EQ(card(mergeOf({"A", "B"}, {}, "B"), true).note, "التراجع يعيد كل ملف إلى مكانه.");
}

TEST_F(QuestionCards, Join)
{
    const DariVado shot = add("Acme homepage.png", Kind::screenshot);
    const DariVado pdf = add("Quote 2024.pdf", Kind::pdf);
    const DariVado other = add("Acme board.png", Kind::screenshot);
    Join one;
    one.name = "Acme";
    one.itemIDs = {shot.id};
    // One file is named by its kind, here a screenshot.
    expectWords(card(one), {"Belongs with Acme?", "A screenshot mentions Acme. Move it in with the rest?",
                            "Acme homepage.png", "Leave them", "Move in"});
    // A screenshot among PDFs has no common kind, so the sentence falls back to files. The note
    // names the first two and counts the rest: 3 - 2 gives "and 1 more".
    Join three = one;
    three.itemIDs = {shot.id, pdf.id, other.id};
    const QuestionCard en = card(three);
    EXPECT_EQ(en.detail, "3 files mention Acme. Move them in with the rest?");
    EXPECT_EQ(en.note, "Acme homepage.png  ·  Quote 2024.pdf  ·  and 1 more");
    EXPECT_TRUE(en.pills.empty());
    // The scene gets all three items, although the note names two.
    EXPECT_EQ(en.scene.items.size(), 3u);
    // An ID missing from files still counts as a file, but it has neither kind nor name: the
    // sentence says "A file" and the note stays empty.
    Join missing = one;
    missing.itemIDs = {QUuid::createUuid()};
    EXPECT_EQ(card(missing).detail, "A file mentions Acme. Move it in with the rest?");
    EXPECT_EQ(card(missing).note, "");

    Join coded = one;
    coded.name = "HLD104";
    expectWords(card(coded, true), {"هل ينتمي إلى HLD104؟", "HLD104 مذكور في لقطة شاشة واحدة. أتنقلها مع البقية؟",
                                    "Acme homepage.png", "اتركها", "انقلها إليه"});
}

TEST_F(QuestionCards, Split)
{
    Split split;
    split.name = "Acme";
    // The group sizes, 3 and 2, become the notes on the pills.
    split.groups = {{"Invoices", {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()}},
                    {"Contracts", {QUuid::createUuid(), QUuid::createUuid()}}};
    const QuestionCard en = card(split);
    expectWords(en, {"Folders inside Acme?", "So proposals, designs and the rest are easy to find. Tap any you don't want.",
                     "Anything else stays at the top of Acme.", "Keep as one", "Make folders"});
    EXPECT_EQ(labels(en), QStringList({"[x] Invoices  3 | Tick or untick “Invoices” | Invoices",
                                       "[x] Contracts  2 | Tick or untick “Contracts” | Contracts"}));
    // These pills are ticked one by one, unlike the name pills of a merge, where one choice
    // replaces another. The tooltip says tick or untick for the same reason.
    EXPECT_TRUE(en.pills[0].toggles);
    EXPECT_EQ(en.scene.names, QStringList({"Invoices", "Contracts"}));
    const QuestionCard ar = card(split, true);
    expectWords(ar, {"مجلدات داخل Acme؟", "ليسهل العثور على العروض والتصاميم وغيرها. انقر على ما لا تريده.",
                     "يبقى كل ما عدا ذلك في أعلى Acme.", "أبقِه مجلدًا واحدًا", "أنشئ المجلدات"});
    // Counts are written in Arabic digits too, so the 3 of the English label becomes ٣.
    EXPECT_EQ(ar.pills[0].label(), "Invoices  ٣");
}

TEST_F(QuestionCards, Family)
{
    Family family;
    family.name = "Zentro";
    family.into = "Projects / Zentro";
    // The sentence names three members and counts the others, 5 - 3 = 2. Stuff keeps its name
    // inside the new folder, so its pill has no "was" note.
    family.members = {{"Zentro 2024", "2024"}, {"Zentro a", "A"}, {"Zentro b", "B"}, {"Zentro c", "C"}, {"Stuff", "Stuff"}};
    const QuestionCard en = card(family);
    expectWords(en, {"These belong together?",
                     "Zentro 2024, Zentro a and Zentro b and 2 more are all Zentro. Put them in one Zentro folder, each in "
                     "its own folder inside?",
                     "They go into Projects › Zentro. Nothing inside them changes. Undo puts it all back.", "Leave them",
                     "Put together"});
    EXPECT_EQ(labels(en).first(), "[x] 2024  was Zentro 2024 | Tick or untick “2024” | Zentro 2024");
    EXPECT_EQ(labels(en).last(), "[x] Stuff | Tick or untick “Stuff” | Stuff");
    // The part is the member's new name, by which the scene knows it; the identifier in the row
    // above is the old folder name.
    EXPECT_EQ(en.pills[0].part, "2024");
    const QuestionCard ar = card(family, true);
    expectWords(ar, {"هل تنتمي هذه معًا؟",
                     "Zentro 2024 و Zentro a و Zentro b وغيرها (٢) كلها من Zentro. أتضعها في مجلد Zentro واحد، كلٌّ في مجلده داخله؟",
                     "تنتقل إلى Projects › Zentro. لا يتغير شيء بداخلها، والتراجع يعيد كل شيء كما كان.", "اتركها",
                     "اجمعها معًا"});
    EXPECT_EQ(ar.pills[0].tooltip, "حدّد «2024» أو ألغِ تحديده");
    EXPECT_EQ(ar.pills[0].label(), "2024  كان Zentro 2024");
}

// The sentence as the sheet draws it in Arabic: Latin names read from the
// right in the order given, each set apart by "و", with no comma against a
// name's first letter.
TEST_F(QuestionCards, FamilyNamesReadFromTheRightInArabic)
{
    Family family;
    family.name = "Halden";
    family.into = "Projects / Halden";
    family.members = {{"Halden designs", "Designs"}, {"Halden invoices", "Invoices"}, {"Halden photos", "Photos"}};
    // Built without card(), because card() strips the isolates around the names, and those take
    // part in the order in which a mixed line is drawn.
    L::fixLanguageForRun(true);
    const QString detail = QuestionCard::make(family, plan, files, true).detail;
    L::fixLanguageForRun(false);
    // Only the stretch before this word is searched, since the sentence has a comma of its own
    // further on, after the names.
    EXPECT_FALSE(detail.left(detail.indexOf(QStringLiteral("كلها"))).contains(QStringLiteral("،"))) << "a comma would cling to a Latin name";

    QTextLayout layout(detail, QApplication::font());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // A width far beyond the sentence keeps it on one line. Positions along x could not be
    // compared if it wrapped.
    line.setLineWidth(10000);
    layout.endLayout();
    // Where each name's first letter and the joiner after it stand on the line.
    std::vector<qreal> xs;
    int from = 0;
    // The second word of each name is searched for, because Halden occurs in all three and would
    // not tell them apart.
    for (const QString& name : {QStringLiteral("designs"), QStringLiteral("invoices"), QStringLiteral("photos")}) {
        const int at = int(detail.indexOf(name, from));
        ASSERT_GE(at, 0) << name.toStdString();
        xs.push_back(line.cursorToX(at));
        // The names are in Latin letters, so the first "و" found from here on is the joiner behind
        // this name. The last name is followed by none that belongs to the list, so its joiner is
        // left out.
        const int joiner = int(detail.indexOf(QStringLiteral("و"), at));
        if (name != QStringLiteral("photos")) {
            ASSERT_GE(joiner, 0);
            xs.push_back(line.cursorToX(joiner));
        }
        from = at;
    }
    // The list holds five positions: designs, joiner, invoices, joiner, photos. Read from the
    // right, x has to fall at every step.
    for (size_t i = 1; i < xs.size(); ++i)
        EXPECT_GT(xs[i - 1], xs[i]) << "piece " << i << " stands left of the one before it";
}

TEST_F(QuestionCards, Code)
{
    const DariVado one = add("HLD117 invoice.pdf");
    Code code;
    code.code = "HLD117";
    code.like = "HLD104";
    code.project = "Halden";
    code.itemIDs = {one.id};
    const QuestionCard en = card(code);
    expectWords(en, {"Is HLD117 Halden?",
                     "A file says HLD117. It looks like HLD104, which is Halden, but the number is different. It may be "
                     "another branch, site or job.",
                     "HLD117 invoice.pdf", "Not now", "That's it"});
    // The first two identifiers tell the answers apart whatever the language, as the Arabic rows
    // below show. The third pill asks for a name and has none.
    EXPECT_EQ(labels(en), QStringList({"[x] Halden  the same | Choose “Halden” | same",
                                       "[ ] A branch of Halden | Choose “A branch of Halden” | branch",
                                       "[ ] Something else… | Choose “Something else…” | "}));
    // The second ID is not in files. The count goes up to two, while the note still lists the one
    // name it can find.
    code.itemIDs.push_back(QUuid::createUuid());
    const QuestionCard ar = card(code, true);
    expectWords(ar, {"هل HLD117 هو Halden؟",
                     "يذكر ملفان HLD117. يشبه HLD104 الذي يخص Halden، لكن الرقم مختلف. قد يكون فرعًا أو موقعًا أو عملًا آخر.",
                     "HLD117 invoice.pdf", "ليس الآن", "هذا هو"});
    EXPECT_EQ(labels(ar), QStringList({"[x] Halden  نفسه | اختر «Halden» | same",
                                       "[ ] فرع من Halden | اختر «فرع من Halden» | branch",
                                       "[ ] شيء آخر… | اختر «شيء آخر…» | "}));
}

TEST_F(QuestionCards, Shared)
{
    std::vector<DariVado> items;
    for (int i = 0; i < 5; ++i)
        items.push_back(add(QString("board %1.png").arg(i), Kind::screenshot));
    Shared question;
    question.projects = {"Halden", "Orbis", "Verra"};
    question.itemIDs = idsOf(items);
    question.kind = "screenshots";
    // Three of the five files already sit in the Orbis project and two in no project, so Orbis
    // starts selected although Halden comes first in the question.
    plan.buckets = {bucket("Screenshots", {items[0].id, items[1].id}), bucket("Projects / Orbis", {items[2].id, items[3].id, items[4].id})};
    const QuestionCard en = card(question);
    expectWords(en, {"Where do these go?", "5 screenshots mention Halden, Orbis and Verra, and none more than the others.",
                     "board 0.png  ·  board 1.png  ·  and 3 more", "Ask one by one", "Put them there"});
    EXPECT_EQ(labels(en), QStringList({"[ ] Halden | Choose “Halden” | Halden", "[x] Orbis | Choose “Orbis” | Orbis",
                                       "[ ] Verra | Choose “Verra” | Verra"}));
    EXPECT_EQ(en.scene.folder, "Halden");
    plan.buckets = {bucket("Screenshots", idsOf(items))};
    const QuestionCard ar = card(question, true);
    expectWords(ar, {"إلى أين تذهب هذه؟", "يذكر ٥ لقطات شاشة Halden و Orbis و Verra، ولا يغلب أحدها الآخر.",
                     "board 0.png  —  board 1.png  —  وغيرها (٣)", "اسألني عن كل واحد", "ضعها هناك"});
    EXPECT_TRUE(ar.pills[0].selected); // in no project folder yet: the first project
}

TEST_F(QuestionCards, ClearNames)
{
    const DariVado shot = add("IMG_9.png", Kind::image);
    const DariVado scan = add("IMG_1.pdf", Kind::pdf);
    // The new name is stored without an extension. The scene adds the one the file has now, so it
    // shows "Receipt – Cafe.png".
    plan.newNames.insert(shot.id, "Receipt – Cafe");
    const QuestionCard en = card(Names {});
    expectWords(en, {"Clear names too?", "One file has a name that says nothing. Name it from what's inside?",
                     "You can change any name later in the Names tab.", "Keep old names", "Use clear names"});
    EXPECT_EQ(en.scene.from, "IMG_9.png");
    EXPECT_EQ(en.scene.to, "Receipt – Cafe.png");
    plan.newNames.insert(scan.id, "Invoice");
    const QuestionCard ar = card(Names {}, true);
    expectWords(ar, {"أسماء واضحة أيضًا؟", "أسماء ملفين لا تقول شيئًا. أتسمّيهما مما بداخلهما؟",
                     "يمكنك تغيير أي اسم لاحقًا في تبويب الأسماء.", "أبقِ الأسماء القديمة", "استخدم أسماء واضحة"});
    EXPECT_EQ(ar.scene.from, "IMG_1.pdf"); // the smallest current name
    plan.newNames.clear();
    // The renamed file is not in files, so there is no real pair of names to show and the scene
    // falls back to a fixed example.
    plan.newNames.insert(QUuid::createUuid(), "x");
    EXPECT_EQ(card(Names {}).scene.to, "Invoice – Acme, October.png");
}

TEST(QuestionCardWords, Lists)
{
    // No names give an empty string and one stands alone. From two on, "and" comes before the
    // last, with no comma in front of it.
    EXPECT_EQ(QuestionCard::list({}), "");
    EXPECT_EQ(QuestionCard::list({"A"}), "A");
    EXPECT_EQ(QuestionCard::list({"A", "B"}), "A and B");
    EXPECT_EQ(QuestionCard::list({"A", "B", "C"}), "A, B and C");
}
