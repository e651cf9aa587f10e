/*
 * Checks how the storage window and the home screen's storage card present the other computers a
 * sync service knows of. The fixture writes the document the service reads, builds the service
 * over a loopback record server, and leaves the tests to start it and hand it to the window. The
 * tests take the service through off, paused, listing others and listing none, and read the
 * visible texts and bars after each refill. The service must be made before it is started or
 * handed over, and the window must not be filled from a service that has been destroyed.
 */
#include "StorageFixture.h"

#include "common/LoopbackRecords.h"
#include "design/VKButton.h"
#include "panels/HomeScreen.h"
#include "panels/SyncedMacs.h"
#include "planning/RuleStore.h"
#include "securerecords/VaultAPI.h"
#include "securerecords/VaultCrypto.h"
#include "securerecords/VaultSpace.h"
#include "sync/MacSync.h"
#include "sync/MacSyncDocs.h"
#include "sync/SyncCoding.h"
#include "sync/SyncStates.h"

#include <QApplication>
#include <QUrl>

namespace {

const QString me = QStringLiteral("aaaaaaaa-0000-4000-8000-00000000000a");

// The Storage window over a real sync service of its own support folder,
// whose last "macs" document names two other computers.
class StorageSyncedMacsTest : public StorageWindowTest {
protected:
    void TearDown() override
    {
        // The service was built over the worker pool, the clock and the temporary folder of the
        // base fixture, so it goes before the base tears those down.
        sync.reset();
        StorageWindowTest::TearDown();
    }

    // Dividing by 1000.0 keeps the milliseconds as a fraction: 1500 ms becomes 1.5 s before the
    // reference offset is taken off.
    SyncStamp stampOf(const QDateTime& date) const { return date.toMSecsSinceEpoch() / 1000.0 - SyncCoding::referenceOffset; }

    // The segments share out `used` as a half and two quarters: 610 GB gives 305, 152.5 and 152.5
    // GB. `sortedAll` is four times the week's figure, so a text that showed the wrong one of the
    // two would be noticed.
    MacSummary other(const QString& id, const QString& name, qint64 used, const QDateTime& updated, QStringList folders, qint64 sorted)
    {
        MacSummary summary;
        summary.id = id;
        summary.name = name;
        summary.updated = stampOf(updated);
        summary.folders = std::move(folders);
        summary.total = 1'000'000'000'000;
        summary.used = used;
        summary.segments = {{QStringLiteral("seg0"), QStringLiteral("Documents"), used / 2, std::nullopt, 0, false, std::nullopt},
            {QStringLiteral("seg1"), QStringLiteral("Photos"), used / 4, std::nullopt, 1, false, std::nullopt},
            {QStringLiteral("seg2"), QStringLiteral("System and macOS"), used / 4, std::nullopt, 9, true, std::nullopt}};
        summary.sortedWeek = sorted;
        summary.sortedAll = sorted * 4;
        return summary;
    }

    // The service, with `othersKnown` computers in its last document.
    MacSync& makeSync(bool othersKnown)
    {
        const SupportFolder support {temp.path() + QStringLiteral("/sync-support"), false};
        // Tests call this several times on one temporary path. A macs.json left from an earlier
        // call would make the case without other computers list some.
        QDir(support.file(QStringLiteral("Sync"))).removeRecursively();
        if (othersKnown) {
            // Each round passes the previous body back in, so the second computer joins the
            // document that already holds the first.
            std::optional<SyncBody> body;
            for (const MacSummary& summary :
                {other(QStringLiteral("b1"), QStringLiteral("Studio"), 610'000'000'000, clock.now(), {"~/Downloads", "~/Desktop"}, 3),
                    other(QStringLiteral("c1"), QStringLiteral("Amira's MacBook Air"), 190'000'000'000, clock.now().addSecs(-3 * 86400), {}, 0)})
                body = MacSyncDocs::macs(body, summary, 1);
            // The folder was removed above, so it has to be made again before the file can be
            // written.
            QDir().mkpath(support.file(QStringLiteral("Sync")));
            TestSupport::writeFile(support.file(QStringLiteral("Sync/macs.json")), *SyncCoding::encode(body->toJson()));
        }
        MacSync::Sources sources;
        sources.device = me;
        sources.folder = support.file(QStringLiteral("Sync"));
        sources.summary = [](const QString& id) {
            MacSummary here;
            here.id = id;
            here.name = QStringLiteral("Desk");
            return here;
        };
        sources.useRuleStore(support);
        // Reads the member at the time of the call. A test can therefore assign `account` and call
        // accountChanged() to have the running service look again.
        sources.account = [this] { return account; };
        // Replaces and destroys the service of an earlier call, so anything made from that one
        // must not be used after this line.
        sync = std::make_unique<MacSync>(sources, pools.pool(WorkPools::Pool::sync), clock);
        return *sync;
    }
    // Needs makeSync() first, since `sync` is used without a check. The address given here is held
    // against `account`: a different one pauses the service.
    void startSync(const std::optional<QString>& vaultEmail)
    {
        sync->start(std::make_shared<VaultSpace>(QStringLiteral("space-1"), VaultCrypto::makeKey(),
                        std::make_shared<VaultAPI>(QUrl(records.address()), QStringLiteral("tresk"), records.token)),
            vaultEmail, nullptr, std::make_shared<SyncMemoryState>());
    }

    LoopbackRecords records;
    std::unique_ptr<MacSync> sync;
    std::optional<QString> account = QStringLiteral("amira@studio.example");
};

} // namespace

// Off, paused with its reason, the other computers, none yet: each from a
// real service. Remove writes the tombstone that travels to the others.
TEST_F(StorageSyncedMacsTest, OtherMacsFromTheRealService)
{
    // The saved count is half an hour old, so the window's own stamp can't be the "Updated just
    // now" expected further down; that text has to come from another computer's card.
    saveCount(30 * 60);
    StorageWindow& w = open();

    makeSync(true);
    w.setOtherMacs(SyncedMacs::of(sync.get()));
    settle();
    EXPECT_TRUE(texts().contains(QStringLiteral("Connect Cofra"))) << "off until a grant starts it";
    EXPECT_EQ(shown<StorageBar>().size(), 1);

    // `account` still holds another address, so the service starts but pauses.
    startSync(QStringLiteral("someone@else.example"));
    w.fill();
    ASSERT_TRUE(sync->pausedBecause());
    EXPECT_TRUE(texts().contains(*sync->pausedBecause() + QStringLiteral(" Sign in to the same account in both, and your Macs show here.")));

    // The same address as the vault's in other letter case, which must be enough to lift the
    // pause.
    account = QStringLiteral("Someone@Else.example");
    sync->accountChanged();
    w.fill();
    const QStringList words = texts();
    EXPECT_TRUE(words.contains(QStringLiteral("Updated just now")));
    // The folders are named by their last part, and the 3 is the week's figure, not the total of
    // 12.
    EXPECT_TRUE(words.contains(QStringLiteral("Looks after Downloads and Desktop. Sorted 3 files this week.")));
    EXPECT_TRUE(words.contains(QStringLiteral("Nothing sorted there yet.")));
    EXPECT_EQ(shown<StorageBar>().size(), 3);

    w.removeMac(QStringLiteral("b1"));
    // Reads the document back from disk, not from the service. The removed entry must still be
    // there, marked deleted and carrying this device's id; at() throws if it was erased instead.
    const std::optional<nlohmann::json> file = SyncCoding::decode(
        TestSupport::readFile(sync->sources().folder + QStringLiteral("/macs.json")));
    ASSERT_TRUE(file);
    const std::optional<SyncBody> body = SyncBody::fromJson(*file);
    ASSERT_TRUE(body);
    EXPECT_TRUE(body->list.at(QStringLiteral("b1")).deleted);
    EXPECT_EQ(body->list.at(QStringLiteral("b1")).device, me);
    // The removal reaches the window through the event loop. This computer and the one left make
    // two bars.
    settle();
    EXPECT_EQ(shown<StorageBar>().size(), 2);

    // The window still holds a source made from this service, so it gets a new one before the next
    // fill.
    sync.reset();
    w.setOtherMacs(SyncedMacs::of(&makeSync(false)));
    startSync(account);
    w.fill();
    EXPECT_TRUE(texts().contains(QStringLiteral("No other Macs yet. Open ") + AppConfig::appName()
        + QStringLiteral(" on another Mac signed in to the same Varnok account, and connect it to Varnok Cofra there.")));
}

TEST(HomeStorageCard, NamesTheOtherComputers)
{
    // The title and symbol depend on whether there are names at all, the detail on how many: one
    // is named, three are counted. U+2068 and U+2069 isolate the name, so its writing direction
    // can't reorder the words around it.
    struct Case {
        QStringList names;
        const char* title;
        const char* detail;
        const char* arabicDetail;
    };
    const Case cases[] = {
        {{}, "See your storage", "What takes room on this Mac and on your drives", "ما يشغل المساحة على هذا الماك وعلى أقراصك"},
        {{"Studio"}, "See your storage and Macs", "This Mac, \u2068Studio\u2069 and your drives", "هذا الماك، \u2068Studio\u2069 وأقراصك"},
        {{"Studio", "Air", "Mini"}, "See your storage and Macs", "This Mac, 3 other Macs and your drives", "هذا الماك، ٣ أجهزة ماك أخرى وأقراصك"},
    };
    for (const Case& c : cases) {
        {
            // The inner block ends the English scope before the Arabic one begins.
            LanguageScope english(false);
            const HomeScreen::StorageCardWords words = HomeScreen::storageCardWords(c.names);
            EXPECT_EQ(words.title, QString::fromUtf8(c.title));
            EXPECT_EQ(words.detail, QString::fromUtf8(c.detail));
            EXPECT_EQ(words.symbol, c.names.isEmpty() ? QStringLiteral("internaldrive") : QStringLiteral("laptopcomputer"));
        }
        LanguageScope arabic(true);
        EXPECT_EQ(HomeScreen::storageCardWords(c.names).detail, QString::fromUtf8(c.arabicDetail));
    }
}

// Each form of the other computers from a real service, light and dark,
// English and Arabic.
TEST_F(StorageSyncedMacsTest, Screenshots)
{
    enum class Form { off, paused, others, none };
    const std::pair<Form, const char*> forms[] = {{Form::off, "off"}, {Form::paused, "paused"}, {Form::others, "others"}, {Form::none, "none"}};
    // Four forms, two languages and two looks give sixteen pictures, each from a new service and
    // window.
    for (const auto& [form, name] : forms) {
        for (const bool arabic : {false, true}) {
            LanguageScope language(arabic);
            qApp->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            saveCount(30 * 60);
            for (const VK::Look look : {VK::Look::light, VK::Look::dark}) {
                VK::apply(look);
                makeSync(form != Form::none);
                account = QStringLiteral("amira@studio.example");
                // In the off form the service exists but is not started.
                if (form != Form::off)
                    startSync(form == Form::paused ? QStringLiteral("amira@home.example") : QStringLiteral("amira@studio.example"));
                StorageWindow& w = open();
                w.setOtherMacs(SyncedMacs::of(sync.get()));
                w.resize(860, 760);
                settle();
                // The condition can't come true, so this just lets events run until the time
                // limit.
                waitUntil([] { return false; }, 30);
                const QString file = QStringLiteral("%1/macs-%2-%3-%4.png")
                                         .arg(screenshotFolder(QStringLiteral("sync")), QString::fromLatin1(name),
                                             look == VK::Look::dark ? "dark" : "light", arabic ? "ar" : "en");
                EXPECT_TRUE(w.content()->grab().save(file));
                // The window goes before the service its source was made from.
                window.reset();
                overview.reset();
                sync.reset();
            }
        }
    }
    // Look and layout direction belong to the whole application and would carry over into later
    // tests.
    VK::apply(VK::Look::system);
    qApp->setLayoutDirection(Qt::LeftToRight);
}
