/*
 * Draws six panels in two languages and two looks and saves the 24 pictures to the panels
 * screenshot folder. Nothing is compared with a stored picture: the checks are that wrapping
 * labels stay inside their panel and that each file could be saved. For each language the plan and
 * verdicts are built anew and the panels are then drawn light and dark from the same data. The
 * browser alone reads a real folder; the other panels are given made-up values.
 */
#include "ActivityFixture.h"

#include "core/Defaults.h"
#include "panels/FolderBrowser.h"
#include "panels/InsideList.h"
#include "panels/NamesList.h"
#include "panels/PlacesBar.h"
#include "panels/PlanListView.h"
#include "panels/StepStrip.h"

#include "design/FlatArea.h"
#include "design/VKLabel.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QTreeView>

namespace {

// Each panel drawn as a person would see it, in one look and language, on a
// window-coloured card: `size` is the panel's own, `inset` the room the window
// leaves around it (none for a panel that keeps its own margins).
void shoot(QWidget& panel, QSize size, const QString& name, bool dark, bool arabic, int inset = 12)
{
    // The host lives for one picture. Adding the panel to its layout makes the host the panel's
    // parent, which has to be undone before this function returns.
    FlatArea host(VK::background());
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(&panel);
    // The margin is added on both sides so that the panel keeps its own size: 316 by 260 with an
    // inset of 12 gives a host of 340 by 284.
    host.resize(size + QSize(2 * inset, 2 * inset));
    host.show();
    // Waits out its limit, as the condition never holds, so that layout and drawing can settle
    // before anything is measured or grabbed.
    waitUntil([] { return false; }, 60);
    // A wrapping sentence wraps inside the panel: none runs past its sides.
    for (const VKText* label : panel.findChildren<VKText*>()) {
        // A hidden label has no place worth checking, and one that does not wrap is outside the
        // rule above.
        if (!label->isVisible() || !label->wordWrap())
            continue;
        const QRect box(label->mapTo(&panel, QPoint()), label->size());
        EXPECT_GE(box.left(), 0) << name.toStdString() << ": " << label->text().toStdString();
        // QRect::right() is the last pixel inside, so a panel 316 wide allows 315 at most.
        EXPECT_LE(box.right(), panel.width() - 1) << name.toStdString() << ": " << label->text().toStdString();
    }
    // For example, names-list-dark-ar.png. Panel, look and language are all in the name, so no
    // picture overwrites another from the same run.
    const QString path = QStringLiteral("%1/%2-%3-%4.png")
                             .arg(screenshotFolder(QStringLiteral("panels")), name, dark ? "dark" : "light", arabic ? "ar" : "en");
    EXPECT_TRUE(host.grab().save(path)) << path.toStdString();
    // A widget deletes its children when it is destroyed, and the panel is a local variable of the
    // caller. Leaving it inside the host would destroy it twice.
    layout->removeWidget(&panel);
    panel.setParent(nullptr); // the panel belongs to the caller
}

// Depth counts levels below the root: 1 for Invoices, 2 for Invoices/Old and 3 for
// Invoices/Old/2019. The symbol is the same for all.
FolderVerdict verdict(const QString& path, FolderVerdict::Kind kind, int depth, const QString& reason, int files, int folders, qint64 bytes)
{
    FolderVerdict v;
    v.url = path;
    v.kind = kind;
    v.reason = reason;
    v.symbol = QStringLiteral("folder");
    v.looseFiles = files;
    v.folders = folders;
    v.bytes = bytes;
    v.depth = depth;
    return v;
}

} // namespace

TEST_F(ActivityTest, PanelScreenshots)
{
    // A local set of defaults stands in for the standard one, so the setting below is made here
    // and not in the shared defaults. It must stay alive until the standard is put back at the
    // end.
    Defaults defaults;
    Defaults::replaceStandard(&defaults);
    defaults.set(QStringLiteral("reduceMotion"), true);

    // A small real folder for the browser and a plan over made-up files.
    for (const QString& name : {QStringLiteral("Invoices/March.pdf"), QStringLiteral("Invoices/April.pdf"), QStringLiteral("Photos/IMG_0001.jpeg"),
             QStringLiteral("notes.txt"), QStringLiteral("report 2.docx"), QStringLiteral("report 10.docx"), QStringLiteral("setup.sh")})
        file(name, QByteArray(1200, 'x'));
    // Declared outside the loop because build fills them by reference once per language and the
    // panels then read them.
    std::vector<DariVado> items;
    VizeVuzi plan;
    std::vector<FolderVerdict> verdicts;
    // The plan and verdicts in the language of the picture, as the planner
    // and the inspector would word them.
    auto build = [&] {
        // build runs twice, so the old files must go first. Otherwise items[0] and items[5] below
        // would still be files of the first run, whose ids are in no bucket of the new plan.
        items.clear();
        plan = VizeVuzi();
        auto add = [&](const QString& bucket, const QStringList& names, const QString& reason) {
            std::vector<QUuid> ids;
            for (const QString& name : names) {
                items.emplace_back(root + QLatin1Char('/') + name, DariVado::kindOf(name), 1000, std::nullopt, std::nullopt);
                // The id is taken from the stored file, so the bucket and the new names refer to
                // the same item the panels are given.
                ids.push_back(items.back().id);
            }
            plan.buckets.emplace_back(bucket, ids, QStringLiteral("doc"), 0, reason);
        };
        add(QStringLiteral("PDFs"), {QStringLiteral("March.pdf"), QStringLiteral("April.pdf")},
            L::t(QStringLiteral("Documents saved as PDF"), QStringLiteral("مستندات محفوظة بصيغة PDF")));
        add(QStringLiteral("Screenshots"), {QStringLiteral("Screenshot 1.png"), QStringLiteral("Screenshot 2.png"), QStringLiteral("Screenshot 3.png")},
            L::t(QStringLiteral("Pictures of the screen"), QStringLiteral("صور للشاشة")));
        add(QStringLiteral("Photos / Paris"), {QStringLiteral("IMG_0001.jpeg"), QStringLiteral("IMG_0002.jpeg")},
            L::t(QStringLiteral("Taken in Paris in May"), QStringLiteral("التُقطت في باريس في مايو")));
        // Must directly follow the last add, because back() is then the photos bucket, the one
        // shown switched off.
        plan.buckets.back().isEnabled = false;
        // Indexes follow the order of the adds: 0 and 1 are the PDFs, 2 to 4 the screenshots, 5
        // and 6 the photos. So 0 is March.pdf and 5 is IMG_0001.jpeg.
        plan.newNames.insert(items[0].id, QStringLiteral("Electricity invoice – March 2025"));
        plan.newNames.insert(items[5].id, QStringLiteral("Paris – 2 May 2025"));
        // This file has a new name and also keeps its old one, so the names picture shows a row in
        // each state.
        plan.keepNames.insert(items[5].id);
        // One folder of each of four kinds, nested down to three levels, so the picture shows both
        // the wording and the indent.
        verdicts = {
            verdict(root + QStringLiteral("/Invoices"), FolderVerdict::Kind::tidy, 1,
                L::t(QStringLiteral("Loose files of many kinds"), QStringLiteral("ملفات متناثرة من أنواع كثيرة")), 14, 2, 3'400'000),
            verdict(root + QStringLiteral("/Invoices/Old"), FolderVerdict::Kind::organised, 2,
                L::t(QStringLiteral("Already sorted by year"), QStringLiteral("مرتّبة حسب السنة أصلًا")), 0, 3, 0),
            verdict(root + QStringLiteral("/Invoices/Old/2019"), FolderVerdict::Kind::empty, 3,
                L::t(QStringLiteral("Nothing inside"), QStringLiteral("لا شيء في داخله")), 0, 0, 0),
            verdict(root + QStringLiteral("/varnok-app"), FolderVerdict::Kind::leaveAlone, 1,
                L::t(QStringLiteral("A code project"), QStringLiteral("مشروع برمجي")), 1, 0, 120),
        };
    };

    // Language is the outer loop because the reasons are worded while the plan is built. The look
    // does not change the data, so both looks share one build.
    for (const bool arabic : {false, true}) {
        LanguageScope language(arabic);
        qApp->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // Has to come after the language scope, or the reasons would be worded in the language in
        // force before it.
        build();
        for (const bool dark : {false, true}) {
            VK::apply(dark ? VK::Look::dark : VK::Look::light);
            {
                // Each panel has its own block, so it is destroyed before the next one is made.
                PlanListView list;
                list.show(QStringLiteral("Downloads"), 62, plan, items, {});
                shoot(list, {820, 620}, QStringLiteral("plan-list"), dark, arabic);
            }
            {
                NamesList names;
                names.show(plan, items);
                shoot(names, {316, 260}, QStringLiteral("names-list"), dark, arabic);
            }
            {
                InsideList inside;
                // As a person sees it after "Tick all worth a tidy".
                inside.show(verdicts, {root + QStringLiteral("/Invoices")});
                shoot(inside, {316, 460}, QStringLiteral("inside-list"), dark, arabic);
            }
            {
                // Shows the files written at the start. "report 2" and "report 10" make the
                // sorting visible: compared as plain text, 10 would come first.
                FolderBrowser browser(journal);
                browser.show(root);
                // The folder must be shown before this, since the index is looked up in what the
                // browser holds.
                browser.tree()->expand(browser.indexOf(root + QStringLiteral("/Invoices")));
                browser.tree()->selectionModel()->select(browser.indexOf(root + QStringLiteral("/notes.txt")),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
                // No inset, as the browser keeps its own margins.
                shoot(browser, {980, 420}, QStringLiteral("browser"), dark, arabic, 0);
            }
            {
                PlacesBar places;
                // The Downloads entry carries root as its path, the same value passed after the
                // list of places, so that entry matches it. The Dropbox entry is the one with a
                // provider logo.
                places.show({{MainFolder {QStringLiteral("Desktop"), QStringLiteral("/home/u/Desktop"), QStringLiteral("menubar.dock.rectangle"), 0, std::nullopt}, 0},
                                {MainFolder {QStringLiteral("Downloads"), root, QStringLiteral("arrow.down.to.line"), 0, std::nullopt}, 42},
                                {MainFolder {QStringLiteral("Dropbox"), QStringLiteral("/home/u/Dropbox"), QStringLiteral("folder"), 0, ProviderLogo::dropbox}, 7}},
                    root, {{plan.buckets[0].id, QStringLiteral("PDFs"), QStringLiteral("doc.fill"), 2}, {plan.buckets[1].id, QStringLiteral("Projects / Client"), QStringLiteral("folder"), 3}},
                    {{QStringLiteral("varnok-app"), PlacesBar::reasonWord(Scanner::Skip::codeProject)},
                        {QStringLiteral("Old photos 2019"), PlacesBar::reasonWord(Scanner::Skip::folder)},
                        {QStringLiteral("Krita.app"), PlacesBar::reasonWord(Scanner::Skip::appBundle)}},
                    4);
                shoot(places, {240, 460}, QStringLiteral("places-bar"), dark, arabic);
            }
            {
                StepStrip steps;
                // One step in each state, so a single picture shows all three.
                steps.set({StepStrip::State::done, StepStrip::State::now, StepStrip::State::next}, 4);
                shoot(steps, steps.sizeHint(), QStringLiteral("step-strip"), dark, arabic, 4);
            }
        }
    }
    // Look and layout direction belong to the whole application and would carry over into later
    // tests.
    VK::apply(VK::Look::system);
    qApp->setLayoutDirection(Qt::LeftToRight);
    // Done while the local defaults still exist, so the standard never points at a destroyed
    // object.
    Defaults::replaceStandard(nullptr);
}
