// The map in motion as a person sees it: a sort in mid-flight, the hover card
// over a file and the done swarm, light and dark, English and Arabic.
#include "MapFixture.h"

#include "design/Backdrop.h"
#include "reading/Thumbnails.h"
#include "views/FolderMap.h"
#include "views/MapOverlay.h"
#include "views/PreviewCard.h"
#include "views/SwarmView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QThreadPool>

namespace {

// Renders the folder map and the swarm to PNG files for each pairing of language and look,
// checking a few facts on the way. Sample supplies twenty files and a plan over them, Language
// switches the whole application and puts it back, and settleMap steps a map until its picture is
// steady enough to grab. The test builds these anew on each pass and runs four scenes in blocks of
// their own, so each scene's clock and widgets are gone before the next begins. Language must come
// before the widgets, which are laid out under its direction.
struct Sample {
    explicit Sample(bool arabic)
    {
        const char* names[] = {"IMG_2041.jpg", "IMG_2042.jpg", "IMG_2043.jpg", "IMG_2044.jpg", "IMG_2045.jpg", "IMG_2046.jpg", "IMG_2047.jpg",
            "invoice-march.pdf", "invoice-april.pdf", "tax-2024.pdf", "notes.txt", "draft.docx", "report.docx", "song.mp3", "talk.mp3",
            "setup.deb", "backup.zip", "photos.zip", "clip.mp4", "budget.xlsx"};
        for (const char* name : names)
            items.emplace_back(QStringLiteral("/home/u/Downloads/") + QLatin1String(name), DariVado::kindOf(QLatin1String(name)), 1'800'000,
                QDateTime(QDate(2024, 3, 9), QTime(10, 0), Qt::UTC), std::nullopt);
        // Turns positions in the names array into file ids, so items must be filled before this is
        // called. The numbers in the buckets below follow the order of names: inserting or moving
        // a name shifts files into other folders.
        const auto ids = [&](std::initializer_list<int> at) {
            std::vector<QUuid> out;
            for (int i : at)
                out.push_back(items[size_t(i)].id);
            return out;
        };
        const auto name = [arabic](const char* en, const char* ar) { return arabic ? QString::fromUtf8(ar) : QString::fromUtf8(en); };
        // The planner names its folders in English in either language (they
        // are folders on disk); their reasons are in the language pictured.
        plan.buckets.push_back(Bucket(QStringLiteral("Photos / Rome"), ids({0, 1, 2, 3, 4, 5, 6}), QStringLiteral("photo"), 0, name("Taken in Rome", "التُقطت في روما")));
        plan.buckets.push_back(Bucket(QStringLiteral("Invoices"), ids({7, 8, 9}), QStringLiteral("doc.text"), 0, name("Bills", "فواتير")));
        plan.buckets.push_back(Bucket(QStringLiteral("Documents"), ids({10, 11, 12, 19}), QStringLiteral("doc"), 0, name("Kind", "النوع")));
        plan.buckets.push_back(Bucket(QStringLiteral("Audio"), ids({13, 14}), QStringLiteral("music.note"), 0, name("Kind", "النوع")));
        // Positions 15 and 18, setup.deb and clip.mp4, are in no bucket, so the plan places 18 of
        // the 20 files and the map also has files without a folder.
        plan.buckets.push_back(Bucket(QStringLiteral("Archives"), ids({16, 17}), QStringLiteral("archivebox"), 0, name("Kind", "النوع")));
        plan.newNames.insert(items[0].id, name("Colosseum at noon", "الكولوسيوم ظهرًا"));
    }
    std::vector<DariVado> items;
    VizeVuzi plan;
};

// Language and layout direction belong to the whole process, so they are undone in the destructor.
// That also runs when a failed ASSERT returns from the test early, which keeps Arabic from leaking
// into later tests.
struct Language {
    explicit Language(bool arabic)
    {
        L::fixLanguageForRun(arabic);
        qApp->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    }
    ~Language()
    {
        L::fixLanguageForRun(false);
        qApp->setLayoutDirection(Qt::LeftToRight);
        // The look is set by the test, not by the constructor, but is reset here so that one
        // object undoes all three settings.
        VK::apply(VK::Look::system);
    }
};

// Calls the frame step directly a fixed 300 times. It doesn't test whether the dots have come to
// rest, nor does it advance the clock itself.
void settleMap(FolderMap& map)
{
    for (int i = 0; i < 300; ++i)
        map.frame();
}

} // namespace

TEST(FolderMapScreenshots, SortHoverCardAndDoneSwarm)
{
    const QString shots = mapScreenshotFolder(QStringLiteral("map"));
    for (const bool arabic : {false, true})
        for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
            Language language(arabic);
            VK::apply(look);
            // Keeps the four passes from overwriting one another's pictures: the dark Arabic pass
            // gives "dark-ar", so its first file is sort-dark-ar.png.
            const QString tag = QStringLiteral("%1-%2").arg(look == VK::Look::dark ? "dark" : "light", arabic ? "ar" : "en");
            Sample sample(arabic);
            QThreadPool pool;
            // Declared after the pool it works with, so it is destroyed first; the map that
            // borrows a pointer to it lives in the inner block and goes earlier still.
            Thumbnails thumbnails(pool);
            {
                MapClock time;
                FolderMap map;
                map.resize(1180, 760);
                map.setThumbnails(&thumbnails);
                map.show();
                waitExposed(&map);
                map.show(sample.items, sample.plan, {});
                // Waits until the pool is idle, then lets the event loop run whatever that work
                // posted to this thread, so the picture doesn't depend on how fast the workers
                // were.
                pool.waitForDone();
                QCoreApplication::processEvents();
                time.clock.advance(2500);
                settleMap(map);
                map.hud()->setScore(41);
                map.speak(arabic ? QStringLiteral("يرتّب ٢٠ ملفًا في ٥ مجلدات…") : QStringLiteral("Sorting 20 files into 5 folders…"));
                time.clock.advance(1500);
                std::vector<QUuid> ids;
                for (const DariVado& item : sample.items)
                    ids.push_back(item.id);
                // Maps a file's id to its old and new name; position 12 is report.docx, so the old
                // name here must match that entry.
                const QHash<QUuid, std::pair<QString, QString>> renamed {
                    {sample.items[12].id, {QStringLiteral("report.docx"), arabic ? QStringLiteral("تقرير الربع الأول.docx") : QStringLiteral("First quarter report.docx")}}};
                map.absorb(ids, renamed, {}, {}, {}, {});
                // The clock stops 660 ms into the sort, while files are still under way. The check
                // on flyingTrips guards the picture: with a longer advance it could show a
                // finished sort.
                time.clock.advance(660);
                map.frame();
                EXPECT_GT(map.flyingTrips(), 0);
                EXPECT_TRUE(map.grab().save(shots + QStringLiteral("/sort-%1.png").arg(tag)));
                // Another five seconds must be enough for the whole sort to end.
                time.clock.advance(5000);
                EXPECT_FALSE(map.isAbsorbing());
            }
            {
                MapClock time(true);
                FolderMap map;
                map.resize(1180, 760);
                map.show();
                waitExposed(&map);
                map.show(sample.items, sample.plan, {});
                map.hud()->setScore(41); // a planned map has its score
                settleMap(map);
                // The dot's position is in map coordinates and the mouse event needs viewport
                // ones. It is read after settling, so the dot is not left drifting away from the
                // pointer.
                const QPointF at = map.viewPoint(map.dotLook(sample.items[0].id)->position);
                QMouseEvent move(QEvent::MouseMove, at, map.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                // sendEvent delivers the move before it returns, so the card can be checked on the
                // next line. No button is held, which makes this a hover and not a drag.
                QApplication::sendEvent(map.viewport(), &move);
                ASSERT_TRUE(map.preview()->isVisible());
                // The card opens away from the folder it tells of, and, as the
                // map has a free side, from every other folder: all discs and
                // names stay in sight.
                const QRectF card(map.preview()->geometry());
                for (const Bucket& bucket : sample.plan.buckets) {
                    const auto hub = map.hubLook(bucket.id);
                    ASSERT_TRUE(hub);
                    // The radius is in map units and the card in pixels, so it is scaled by the
                    // zoom: a radius of 20 at zoom 1.5 gives a rim of 30 and a 60 by 60 box round
                    // the disc.
                    const double rim = hub->radius * map.zoom();
                    EXPECT_FALSE(card.intersects(QRectF(map.viewPoint(hub->position) - QPointF(rim, rim), QSizeF(2 * rim, 2 * rim))))
                        << "the card covers " << bucket.name.toStdString() << " " << tag.toStdString();
                    const QPointF named = map.viewPoint(hub->label);
                    // The label size is already in pixels and isn't scaled. The extra 16 takes in
                    // the count line under the name: an 80 by 14 label is tested as a box 80 wide
                    // and 30 high, starting 40 left of and 7 above its centre.
                    EXPECT_FALSE(card.intersects(QRectF(named - QPointF(hub->labelSize.width(), hub->labelSize.height()) / 2,
                        QSizeF(hub->labelSize.width(), hub->labelSize.height() + 16))))
                        << "the card covers the name of " << bucket.name.toStdString() << " " << tag.toStdString();
                }
                QCoreApplication::processEvents();
                EXPECT_TRUE(map.grab().save(shots + QStringLiteral("/hover-card-%1.png").arg(tag)));
            }
            {
                // The camera flown to a folder, and drawn back out, in a small window:
                // the names stay whole and by their hubs in either.
                MapClock time(true);
                FolderMap map;
                map.resize(820, 560);
                map.show();
                waitExposed(&map);
                map.show(sample.items, sample.plan, {});
                map.hud()->setScore(41);
                settleMap(map);
                map.flyTo(2.2, map.hubLook(sample.plan.buckets[1].id)->position);
                settleMap(map);
                EXPECT_TRUE(map.grab().save(shots + QStringLiteral("/camera-in-%1.png").arg(tag)));
                // fit brings the zoom back to 1 first, so the step out ends at 1 / 1.35, about
                // 0.74, and not somewhere below the 2.2 of the flight.
                map.fit();
                map.zoomOut();
                settleMap(map);
                EXPECT_TRUE(map.grab().save(shots + QStringLiteral("/camera-out-%1.png").arg(tag)));
            }
            {
                MapClock time(true);
                Backdrop backdrop;
                backdrop.resize(560, 300);
                // The backdrop owns the swarm as its parent and deletes it at the end of the
                // block. Being created before the backdrop is shown, it appears along with it.
                auto* swarm = new SwarmView(&backdrop);
                swarm->setGeometry(20, 20, 520, 260);
                const auto name = [arabic](const char* en, const char* ar) { return arabic ? QString::fromUtf8(ar) : QString::fromUtf8(en); };
                // A long path among the names: it keeps one line, as every name does.
                swarm->show(SwarmView::groups({{name("Rome", "روما"), 7}, {name("Invoices › 2024 › Household and car", "فواتير ‹ ٢٠٢٤ ‹ المنزل والسيارة"), 3},
                    {name("Documents", "مستندات"), 4},
                    {name("Audio", "صوت"), 2}, {name("Archives", "أرشيفات"), 2}, {name("Videos", "فيديو"), 1}, {name("Installers", "برامج تثبيت"), 1}}));
                backdrop.show();
                waitExposed(&backdrop);
                EXPECT_TRUE(backdrop.grab().save(shots + QStringLiteral("/swarm-%1.png").arg(tag)));
            }
        }
}
