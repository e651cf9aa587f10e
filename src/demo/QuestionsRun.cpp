// The questions demo: the smart questions at work on a small made-up client
// folder, every question answered with the sheet's Return button as a person
// would, then the plan, its score and the decide sheet pictured.
#include "demo/DemoFolder.h"
#include "demo/DemoScript.h"
#include "demo/ScriptedWindow.h"
#include "demo/Shots.h"
#include "core/AppConfig.h"
#include "design/ReturnKey.h"
#include "platform/PrivateFolder.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <memory>

namespace {

constexpr int questionLooks = 60;

struct Questions {
    QPointer<ScriptedWindow> window;
    Shots shots;
    bool quit = false;
    int seen = 0;     // looks that found a sheet
    int answered = 0; // presses of its Return button
};

void watchForSheet(const std::shared_ptr<Questions>& demo, int looksLeft);

// The questions are over: the plan, its score and the first few files to check.
void finish(const std::shared_ptr<Questions>& demo)
{
    using DemoScript::later;
    demo->shots.shoot(QStringLiteral("questions-plan.png"));
    later(1.5, [demo] {
        if (demo->window)
            demo->window->showSideTab(3);
    });
    demo->shots.shoot(QStringLiteral("score.png"), 3.0);
    later(3.6, [demo] {
        if (!demo->window)
            return;
        demo->window->showSideTab(0);
        demo->window->checkFirstFew();
    });
    demo->shots.shoot(QStringLiteral("check.png"), 5.5);
    later(7.0, [demo] {
        DemoScript::print(QStringLiteral("QUESTIONS DONE: %1 questions answered").arg(demo->answered));
        if (demo->quit)
            QCoreApplication::quit();
    });
}

void look(const std::shared_ptr<Questions>& demo, int looksLeft)
{
    if (looksLeft < 1 || !demo->window) {
        if (demo->seen == 0) {
            DemoScript::print(QStringLiteral("QUESTIONS PROBLEM: no question was asked"));
            QCoreApplication::exit(1);
            return;
        }
        // A sheet that never let go of its questions.
        DemoScript::print(QStringLiteral("QUESTIONS DONE: %1 questions answered").arg(demo->answered));
        QCoreApplication::quit();
        return;
    }
    if (demo->window->attachedSheet()) {
        const int k = ++demo->seen;
        demo->shots.shoot(QStringLiteral("question-%1.png").arg(k), 1.7);
        DemoScript::later(2.4, [demo, looksLeft] {
            QDialog* sheet = demo->window ? demo->window->attachedSheet() : nullptr;
            // A sheet without a Return button stays; the next look finds it again.
            if (QAbstractButton* yes = ReturnKey::find(sheet)) {
                yes->click();
                ++demo->answered;
            }
            watchForSheet(demo, looksLeft - 1);
        });
        return;
    }
    if (demo->seen == 0) {
        watchForSheet(demo, looksLeft - 1);
        return;
    }
    finish(demo);
}

void watchForSheet(const std::shared_ptr<Questions>& demo, int looksLeft)
{
    DemoScript::later(0.8, [demo, looksLeft] { look(demo, looksLeft); });
}

void writeClientFiles(const QString& folder)
{
    QDir(folder).mkpath(QStringLiteral("Merida"));
    const auto at = [&folder](const char* name) { return folder + QLatin1Char('/') + QString::fromUtf8(name); };
    DemoFolder::writePDF({QStringLiteral("MRD proposal"), QStringLiteral("Scope of work for the MRD launch"), QStringLiteral("Quotation and timeline")},
        at("MRD proposal.pdf"));
    DemoFolder::writePNG(DemoFolder::drawLogo(), at("MRD logo.png"));
    DemoFolder::writeXLSX({QStringLiteral("MRD budget"), QStringLiteral("Item"), QStringLiteral("Cost")}, at("MRD budget.xlsx"));
    DemoFolder::writePDF({QStringLiteral("Meridar pitch"), QStringLiteral("A pitch for the Meridar campaign")}, at("Meridar pitch.pdf"));
    DemoFolder::writePNG(DemoFolder::drawLogo(), at("Meridar banner design.png"));
    DemoFolder::writeDocx(QStringLiteral("Meridar brief. The campaign runs in spring."), at("Meridar brief.docx"));
    DemoFolder::writeXLSX({QStringLiteral("Meridar plan"), QStringLiteral("Week"), QStringLiteral("Task")}, at("Meridar plan.xlsx"));
    DemoFolder::writePNG(DemoFolder::drawWords({QStringLiteral("Meridar"), QStringLiteral("Book your Meridar flight today"),
                             QStringLiteral("Qarnis to London"), QStringLiteral("Search flights")}),
        at("Screenshot 2026-11-02 at 09.12.40.png"));
    DemoFolder::writePNG(DemoFolder::drawWords({QStringLiteral("Weather"), QStringLiteral("London"), QStringLiteral("Rain later today")}),
        at("Screenshot 2026-11-03 at 10.01.10.png"));
    DemoFolder::writePDF({QStringLiteral("Signed contract"), QStringLiteral("Agreement between the parties")}, at("Merida/Old contract.pdf"));
}

} // namespace

namespace DemoScript {

std::optional<QString> makeClientFolder()
{
    // A private folder of this user's, emptied without following links, never
    // a fixed name in the shared temporary folder.
    const std::optional<QString> folder = PrivateFolder::make(AppConfig::appName() + QStringLiteral(" Questions"), true);
    if (folder)
        writeClientFiles(*folder);
    return folder;
}

void questions(ScriptedWindow& window, const QStringList& args)
{
    useLineBufferedOutput();
    const std::optional<QString> folder = makeClientFolder();
    window.setViewMode(ViewMode::graph);
    window.sizeAndCentre(QSize(1320, 860));
    if (folder)
        window.open(*folder);
    print(QStringLiteral("window: ") + QString::number(window.windowNumber()));
    auto demo = std::make_shared<Questions>(Questions {&window, Shots(&window.window(), Shots::folderFrom(args)), has(args, QStringLiteral("--quit"))});
    watchForSheet(demo, questionLooks);
}

} // namespace DemoScript
