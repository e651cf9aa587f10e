/*
 * Tests the Projects and Rules pages by typing, clicking and calling their handlers, then
 * comparing the rows with what was stored. Projects are read back from the fixture's
 * remembered.projects. Rules are read through a second RuleStore over the same support folder, so
 * a check sees what the page really wrote. The Rules page also keeps a working list, which can
 * hold a blank row that the store does not. Its controls carry a "tag": the row number for the
 * tick box and remove button, twice the row for the pattern, and one more than that for the
 * folder.
 */
#include "SettingsFixture.h"

#include "design/VKButton.h"
#include "design/VKField.h"
#include "design/VKLabel.h"
#include "planning/RuleStore.h"
#include "settings/ProjectsPage.h"
#include "settings/RulesPage.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

QStringList names(const ProjectsPage* page) { return textsOf<VKText>(page, QStringLiteral("projectName")); }

// Goes through the fields and the button rather than the store, so the page's trimming, splitting
// and refusing are tested too.
void add(ProjectsPage* page, const QString& name, const QString& codes)
{
    page->nameField()->setText(name);
    page->codesField()->setText(codes);
    page->addButton()->click();
}

// The rows' controls in order, with the position each carries.
QList<int> tags(const RulesPage* page, const QString& name)
{
    // Layout items without a widget, and rows without such a control, are skipped. A control with
    // no "tag" property would count as 0, because an invalid QVariant converts to 0.
    QList<int> found;
    for (int i = 0; i < page->list()->count(); ++i)
        if (QWidget* row = page->list()->itemAt(i)->widget())
            if (const QWidget* control = row->findChild<QWidget*>(name))
                found << control->property("tag").toInt();
    return found;
}

// One key typed into a field, as the keyboard would.
void type(QWidget* field, Qt::Key key, const QString& text)
{
    // sendEvent delivers at once, so the field has handled the key when type() returns and no
    // event loop has to run. The events can live on the stack because sendEvent does not take
    // ownership.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
}

// The row must exist in the list and hold a widget, since neither lookup is checked for null. A
// name not found in the row gives null.
VKField* field(const RulesPage* page, int row, const QString& name)
{
    return page->list()->itemAt(row)->widget()->findChild<VKField*>(name);
}

} // namespace

TEST_F(SettingsTest, ProjectsAddOnceWithTheirOtherNamesAndListInOrder)
{
    ProjectsPage* page = make().projects();
    EXPECT_EQ(textsOf<VKText>(page, QString()).contains(QStringLiteral("None yet.")), true);

    // The name loses its outer spaces, and the codes split at the commas into "MRD", a blank and
    // "Meridar Airways". The blank is dropped, which leaves two aliases.
    add(page, QStringLiteral(" Meridar "), QStringLiteral("MRD, ,Meridar Airways"));
    EXPECT_EQ(names(page), QStringList {QStringLiteral("Meridar")});
    EXPECT_EQ(textsOf<VKText>(page, QStringLiteral("projectAliases")), QStringList {QStringLiteral("also MRD, Meridar Airways")});
    EXPECT_TRUE(page->nameField()->text().isEmpty());
    EXPECT_TRUE(page->codesField()->text().isEmpty());

    // The same name and code in lower case are already known.
    add(page, QStringLiteral("meridar"), QStringLiteral("mrd"));
    // Case is ignored for names and aliases alike: there is no second project, and "mrd" is not
    // added beside "MRD".
    ASSERT_EQ(remembered.projects.all().size(), 1u);
    EXPECT_EQ(remembered.projects.all().front().aliases, (QStringList {QStringLiteral("MRD"), QStringLiteral("Meridar Airways")}));

    // One character, spaces or commas name nothing.
    for (const QString& nothing : {QStringLiteral("x"), QStringLiteral("   "), QStringLiteral(",,"), QStringLiteral(" , ")})
        add(page, nothing, QStringLiteral("code"));
    EXPECT_EQ(remembered.projects.all().size(), 1u);

    // Removal ignores case as well, so the list is empty before the three names below are added.
    page->removeProject(QStringLiteral("MERIDAR"));
    for (const QString& name : {QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("alpha2")})
        add(page, name, QString());
    // Rows are sorted by name, not by when they were added, which was beta, Alpha, alpha2.
    EXPECT_EQ(names(page), (QStringList {QStringLiteral("Alpha"), QStringLiteral("alpha2"), QStringLiteral("beta")}));
}

// Markup in a name is shown as typed, never drawn.
TEST_F(SettingsTest, ProjectNamesShowAsPlainText)
{
    // The name holds both HTML tags and U+202E, the right-to-left override character.
    remembered.projects.remember(QStringLiteral("<b>Bold</b> \u202eCorp"));
    ProjectsPage* page = make().projects();
    const auto labels = page->findChildren<VKText*>(QStringLiteral("projectName"));
    ASSERT_EQ(labels.size(), 1);
    // Qt's automatic text format could take the tags for rich text and draw the name in bold, so
    // the label has to be set to plain text.
    EXPECT_EQ(labels.front()->textFormat(), Qt::PlainText);
    EXPECT_EQ(TestSupport::seen(labels.front()->text()), QStringLiteral("<b>Bold</b> \u202eCorp"));
}

TEST_F(SettingsTest, RulesAreStoredAsTypedAndOnlyWhenNotBlank)
{
    RuleStore store(support);
    RulesPage* page = make().rules();
    page->addRuleButton()->click();
    // Adding a row writes nothing by itself: a blank rule lives only in the page's working list,
    // so the file is not even created.
    EXPECT_FALSE(QFile::exists(store.rulesPath()));
    EXPECT_EQ(tags(page, QStringLiteral("rulePattern")), QList<int> {0});

    type(field(page, 0, QStringLiteral("rulePattern")), Qt::Key_A, QStringLiteral("a"));
    // A single keystroke is enough to store the rule, with no save step and no need to leave the
    // field.
    ASSERT_EQ(store.rules().size(), 1u);
    EXPECT_EQ(store.rules().front().pattern, QStringLiteral("a"));
    type(field(page, 0, QStringLiteral("rulePattern")), Qt::Key_Backspace, QString());
    // With pattern and folder both empty, the rule drops out of the store, while its row must stay
    // or the field would vanish under the person typing.
    EXPECT_TRUE(store.rules().empty());
    EXPECT_EQ(page->working().size(), 1u); // the row stays

    // Bad input is kept exactly as typed, however long.
    const QString odd = QStringLiteral("../x/\u0007") + QString(100'000, QLatin1Char('y'));
    // Tag 1 is the folder field of row 0, because 1 / 2 gives row 0 and the odd remainder means
    // the folder.
    page->textChanged(1, odd);
    ASSERT_EQ(store.rules().size(), 1u);
    EXPECT_EQ(store.rules().front().folder, odd);
    // A folder without a pattern is not blank, so such a half-filled rule is stored too.
    EXPECT_TRUE(store.rules().front().pattern.isEmpty());
}

TEST_F(SettingsTest, ExamplesUntickingAndRemovingKeepTheFileInStep)
{
    RuleStore store(support);
    RulesPage* page = make().rules();
    page->addExamplesButton()->click();
    const std::vector<Rule> stored = store.rules();
    ASSERT_EQ(stored.size(), 3u);
    QStringList patterns;
    for (const Rule& rule : stored)
        patterns << rule.pattern + QStringLiteral(" → ") + rule.folder;
    EXPECT_EQ(patterns, (QStringList {QStringLiteral("invoice → Invoices"), QStringLiteral("*.dmg → Installers"),
                            QStringLiteral("Screenshot → Screenshots")}));
    EXPECT_EQ(tags(page, QStringLiteral("ruleOn")), (QList<int> {0, 1, 2}));

    // Unticking row 1 only marks its rule as off. The rule stays in the file, in the same
    // position.
    page->list()->itemAt(1)->widget()->findChild<QCheckBox*>(QStringLiteral("ruleOn"))->click();
    ASSERT_EQ(store.rules().size(), 3u);
    EXPECT_FALSE(store.rules()[1].isEnabled);

    // Removing the first row moves the others up, and each control's tag must follow. Row 1 now
    // has pattern tag 2 and folder tag 3; an old tag would send an edit to the wrong rule.
    page->removeRule(0);
    ASSERT_EQ(store.rules().size(), 2u);
    EXPECT_EQ(store.rules().front().pattern, QStringLiteral("*.dmg"));
    EXPECT_EQ(tags(page, QStringLiteral("ruleOn")), (QList<int> {0, 1}));
    EXPECT_EQ(tags(page, QStringLiteral("rulePattern")), (QList<int> {0, 2}));
    EXPECT_EQ(tags(page, QStringLiteral("ruleFolder")), (QList<int> {1, 3}));
    EXPECT_EQ(tags(page, QStringLiteral("removeRule")), (QList<int> {0, 1}));
    // A position beyond the list is ignored and leaves the stored rules as they were.
    page->removeRule(7); // names no rule
    EXPECT_EQ(store.rules().size(), 2u);
}

// A rule that reaches the store from elsewhere (another computer) while the
// page is open survives the next keystroke here, and a rule removed there
// is not written back.
TEST_F(SettingsTest, RulesStoredMeanwhileSurviveAKeystroke)
{
    RuleStore store(support);
    Rule mine;
    mine.pattern = QStringLiteral("invoice");
    mine.folder = QStringLiteral("Invoices");
    Rule gone;
    gone.pattern = QStringLiteral("old");
    gone.folder = QStringLiteral("Old");
    // Both rules are stored before the page is built, so it starts out knowing mine and gone.
    store.setRules({mine, gone});
    RulesPage* page = make().rules();

    Rule synced;
    synced.pattern = QStringLiteral("receipt");
    synced.folder = QStringLiteral("Receipts");
    // Written straight to the store while the page is open: gone disappears and synced takes its
    // place without the page having done either.
    store.setRules({mine, synced});

    field(page, 0, QStringLiteral("ruleFolder"))->setFocus();
    // The edit has to be merged rather than written from the page's older list. That list plus the
    // edit would give "Invoices 2025" and gone; the expected result is "Invoices 2025" and synced.
    page->textChanged(1, QStringLiteral("Invoices 2025"));
    const std::vector<Rule> after = store.rules();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].folder, QStringLiteral("Invoices 2025"));
    EXPECT_EQ(after[1], synced);
    // The page's own list takes over the stored change as well, so a later edit starts from the
    // same two rules.
    EXPECT_EQ(page->working().size(), 2u);
    EXPECT_EQ(page->working()[1], synced);
}
