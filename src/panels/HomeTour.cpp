/*
 * Builds the step lists for two guided tours, a long one that starts on the home screen and a
 * short one for a folder already on show, and measures the radar's figures on screen. Each step
 * pairs a title and text in two languages with, where it points at something, a function that
 * finds the widget when called instead of a widget fixed at build time. The home screen is reached
 * through a guarded pointer and the window's hooks are copied, so the lists can outlive the call
 * that made them. Order matters in the long tour: one step's action opens the sample, and the
 * steps after it point at widgets the window supplies.
 */
#include "panels/HomeTour.h"

#include "core/L.h"
#include "panels/HomeScreen.h"
#include "panels/RadarBlip.h"
#include "panels/RadarView.h"

#include <QPointer>
#include <QWidget>

namespace HomeTour {

namespace {

using Step = TourOverlay::Step;

// Takes the getter itself, not its result, so each call returns whatever widget the home screen
// names at that moment. The answer is null once the screen is destroyed, or when the getter has
// nothing to give.
std::function<QWidget*()> held(QWidget* (HomeScreen::*target)() const, HomeScreen& home)
{
    const QPointer<HomeScreen> screen(&home);
    return [screen, target]() -> QWidget* { return screen ? (screen.data()->*target)() : nullptr; };
}

} // namespace

// The returned function measures afresh on each call, in global coordinates: one rectangle per
// tile, then the hub last. A caller can rely on that order.
std::function<QList<QRect>()> radarFigures(HomeScreen& home)
{
    const QPointer<HomeScreen> screen(&home);
    return [screen] {
        QList<QRect> figures;
        // A destroyed screen and a hidden one both give an empty list. isVisible() is also false
        // when a parent is hidden, so covering that case needs no separate test.
        if (!screen || !screen->isVisible())
            return figures;
        const RadarView* radar = screen->radar();
        for (const RadarBlip* tile : radar->blips()) {
            // Rounds outward so no edge is cut off: a box from x 10.4 to 30.6 becomes 10 to 31, 21
            // wide.
            const QRect drawn = tile->drawnBox().toAlignedRect();
            figures << QRect(tile->mapToGlobal(drawn.topLeft()), drawn.size());
        }
        // The hub's box is in the radar's own coordinates, so the radar maps it, whereas each tile
        // above maps its own box.
        const QRect hub = radar->hubBox().toAlignedRect();
        figures << QRect(radar->mapToGlobal(hub.topLeft()), hub.size());
        return figures;
    };
}

// Gives nine steps, or ten when the savings strip exists.
std::vector<Step> homeSteps(HomeScreen& home, const Window& window)
{
    std::vector<Step> steps;
    steps.push_back({L::t(QStringLiteral("Your folders at a glance"), QStringLiteral("مجلداتك في لمحة")),
        L::t(QStringLiteral("Each tile is one of your folders. The ring round it fills up the messier the folder gets, and the radar sweeps them whenever you come home."),
            QStringLiteral("كل مربع مجلدٌ من مجلداتك. تمتلئ الحلقة حوله كلما زادت فوضاه، ويمسحها الرادار كلما عدت إلى الرئيسية.")),
        held(&HomeScreen::tourRadar, home), {}, {}, {}});
    steps.push_back({L::t(QStringLiteral("Choose what to look after"), QStringLiteral("اختر ما يُعتنى به")),
        L::t(QStringLiteral("Tick a folder to have it looked after, or click one to tidy it now. Add any folder, or connect Google Drive, OneDrive or Dropbox without downloading anything."),
            QStringLiteral("ضع علامة على مجلد ليُعتنى به، أو انقر مجلدًا لترتيبه الآن. أضف أي مجلد، أو اربط Google Drive أو OneDrive أو Dropbox دون تنزيل شيء.")),
        held(&HomeScreen::tourList, home), {}, {}, {}});
    steps.push_back({L::t(QStringLiteral("Your Trash"), QStringLiteral("سلة المهملات")),
        L::t(QStringLiteral("See what's in the Trash, the biggest things first, and choose exactly what to empty."),
            QStringLiteral("اطّلع على ما في سلة المهملات، الأكبر أولًا، واختر بالضبط ما تفرغه.")),
        held(&HomeScreen::tourTrash, home), {}, {}, {}});
    steps.push_back({L::t(QStringLiteral("Your storage"), QStringLiteral("مساحة التخزين")),
        L::t(QStringLiteral("What takes room on this Mac, on other drives and on the drives you've connected. Browse a drive, or lock a copy of any file in Varnok Cofra."),
            QStringLiteral("ما يشغل المساحة على هذا الماك وعلى الأقراص الأخرى والأقراص التي ربطتها. تصفّح قرصًا، أو احفظ نسخة مقفلة من أي ملف في Varnok Cofra.")),
        window.storagePill, {}, {}, {}});
    // Decided once, while the list is built. The target is still looked up later, so a strip that
    // goes away in between yields null.
    if (home.tourSavings())
        steps.push_back({L::t(QStringLiteral("What you've saved"), QStringLiteral("ما وفّرته")),
            L::t(QStringLiteral("Files sorted, the time it would have taken by hand, and the space you've freed. Anything you put back stops counting."),
                QStringLiteral("الملفات المرتّبة، والوقت الذي كانت ستستغرقه يدويًا، والمساحة التي حرّرتها. ما تعيده لا يُحتسب.")),
            held(&HomeScreen::tourSavings, home), {}, {}, {}});
    // Points at no widget and carries its own button label. The sample is opened by the next
    // step's action, not by this one.
    steps.push_back({L::t(QStringLiteral("Now try it"), QStringLiteral("جرّبه الآن")),
        L::t(QStringLiteral("A made-up messy folder opens next, so you can watch it work without touching any of your own files."),
            QStringLiteral("يُفتح بعد ذلك مجلد فوضوي مصطنع، لتشاهده يعمل دون أن يمسّ أيًّا من ملفاتك.")),
        {}, {}, {}, L::t(QStringLiteral("Open the sample"), QStringLiteral("افتح النموذج"))});
    // The lambdas below capture this copy; a captured reference would dangle once the caller's
    // window value is gone.
    const Window w = window;
    steps.push_back({L::t(QStringLiteral("It reads every file"), QStringLiteral("يقرأ كل ملف")),
        L::t(QStringLiteral("Words, pictures, dates and places are read on this Mac. Files gather round the folders they belong in, grouped into areas such as Screenshots and Projects."),
            QStringLiteral("تُقرأ الكلمات والصور والتواريخ والأماكن على هذا الماك. تتجمع الملفات حول المجلدات التي تنتمي إليها، مقسّمة إلى مناطق مثل لقطات الشاشة والمشاريع.")),
        window.map,
        [w] {
            // Opens the sample only when folderOpen is set and answers no, so running the action
            // again with a folder open changes nothing.
            if (w.folderOpen && !w.folderOpen() && w.openSample)
                w.openSample();
        },
        [w] { return (!w.planReady || w.planReady()) && (!w.noSheet || w.noSheet()); }, {}});
    steps.push_back({L::t(QStringLiteral("Your folders, your say"), QStringLiteral("مجلداتك، وقرارك")),
        L::t(QStringLiteral("Untick anything to leave it where it is, or click a name to change it. Names shows the clear names it thought of. Inside maps every folder within, all the way down."),
            QStringLiteral("أزل العلامة عن أي شيء لتتركه مكانه، أو انقر اسمًا لتغييره. تعرض «الأسماء» الأسماء الواضحة التي اقترحها. ويرسم «الداخل» كل مجلد في الداخل حتى آخر مستوى.")),
        window.folderList, {}, {}, {}});
    steps.push_back({L::t(QStringLiteral("One press"), QStringLiteral("ضغطة واحدة")),
        L::t(QStringLiteral("Zuro moves everything at once. When something needs your say, such as two names that look alike, it asks you first."),
            QStringLiteral("ينقل Zuro كل شيء دفعة واحدة. وحين يحتاج أمرٌ إلى رأيك، مثل اسمين متشابهين، يسألك أولًا.")),
        window.zuroButton, {}, {}, {}});
    steps.push_back({L::t(QStringLiteral("Change your mind any time"), QStringLiteral("غيّر رأيك متى شئت")),
        L::t(QStringLiteral("Activity lists every sort with each file it moved. Undo a whole sort, or put back a single file, even days later. Nothing is ever deleted."),
            QStringLiteral("يسرد «النشاط» كل ترتيب مع كل ملف نقله. تراجع عن ترتيب كامل، أو أعد ملفًا واحدًا، ولو بعد أيام. لا يُحذف شيء أبدًا.")),
        window.activityPill, {}, {}, {}});
    return steps;
}

// None of these three steps opens a folder, so the map, list and button they point at must come
// from one that is open already.
std::vector<Step> guideSteps(const QString& name, const Window& window)
{
    const Window w = window;
    std::vector<Step> steps;
    // The name goes in after the language is chosen, so both texts need their %1. This step waits
    // on noSheet alone, not on the plan.
    steps.push_back({L::t(QStringLiteral("Check"), QStringLiteral("تحقّق")),
        L::t(QStringLiteral("This is how organised %1 is now, out of 100. Each folder on the ring is where files would go. Nothing has moved yet."),
            QStringLiteral("هذا مدى تنظيم %1 الآن، من 100. كل مجلد على الحلقة هو حيث ستذهب الملفات. لم يُنقل شيء بعد."))
            .arg(L::name(name)),
        window.mapOverlay, {}, [w] { return !w.noSheet || w.noSheet(); }, {}});
    steps.push_back({L::t(QStringLiteral("Decide"), QStringLiteral("قرّر")),
        L::t(QStringLiteral("A few things only you know. Check them here, or right-click any file on the map. Say “No, move it into Meridar” and it remembers."),
            QStringLiteral("أمور قليلة لا يعرفها سواك. تحقّق منها هنا، أو انقر بالزر الأيمن أي ملف على الخريطة. قل «لا، انقله إلى Meridar» وسيتذكّر.")),
        [w]() -> QWidget* {
            // Null covers both a missing hook and a hook with no button to offer.
            QWidget* unsure = w.unsureButton ? w.unsureButton() : nullptr;
            // Asked on every lookup, so the target can switch between the button and the list as
            // the button shows or hides.
            if (unsure && unsure->isVisible())
                return unsure;
            // A button that exists but is hidden also lands here, which keeps the step pointing at
            // something whenever the list is available.
            return w.folderList ? w.folderList() : nullptr;
        },
        {}, {}, {}});
    steps.push_back({L::t(QStringLiteral("Zuro"), QStringLiteral("Zuro")),
        L::t(QStringLiteral("One press moves everything, and the score climbs. Nothing is deleted, and Undo puts it all back, any time."),
            QStringLiteral("ضغطة واحدة تنقل كل شيء، وترتفع الدرجة. لا يُحذف شيء، والتراجع يعيد كل شيء في أي وقت.")),
        window.zuroButton, {}, {}, L::t(QStringLiteral("Got It"), QStringLiteral("فهمت"))});
    return steps;
}

} // namespace HomeTour
