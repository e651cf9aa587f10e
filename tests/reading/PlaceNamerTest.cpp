/*
 * Checks that places are looked up once per cell of a tenth of a degree, kept in places.json and
 * reused by later runs. Most tests hand PlaceNamer a look-up that notes each question and gives a
 * fixed answer, so the length of the list shows whether the cache or the look-up replied. The last
 * two use the real city table instead, first directly and then through a namer. The on/off switch
 * lives in the standard defaults, which the fixture swaps for its own.
 */
#include "reading/PlaceNamer.h"

#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "platform/GeoNames.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives each test an empty support folder and its own settings, so neither cached places nor the
// switch carry over.
class PlaceNamerTest : public ::testing::Test {
protected:
    QTemporaryDir support;
    Defaults settings;
    std::vector<std::pair<double, double>> asked;

    void SetUp() override
    {
        Defaults::replaceStandard(&settings);
    }
    // The settings die with the fixture, so the standard defaults must stop pointing at them
    // first.
    void TearDown() override
    {
        Defaults::replaceStandard(nullptr);
    }

    // An empty answer plays a failed look-up. The function holds on to the fixture, so a namer
    // using it must not outlive the test.
    PlaceNamer::LookUp recording(std::optional<DariVado::Place> answer)
    {
        return [this, answer](double lat, double lon) {
            asked.emplace_back(lat, lon);
            return answer;
        };
    }

    nlohmann::json stored(const QString& folder = {}) const
    {
        const QString in = folder.isEmpty() ? support.path() : folder;
        // With exceptions off, damaged JSON comes back as a discarded value and fails the test's
        // expectations without throwing.
        return nlohmann::json::parse(TestSupport::readFile(in + QStringLiteral("/places.json")).toStdString(), nullptr, false);
    }
    SupportFolder own() const { return {support.path(), false}; }
};

const DariVado::Place barcelona {QStringLiteral("Barcelona"), QStringLiteral("Spain"), QStringLiteral("ES")};

TEST(PlaceKey, OneDecimalWithSignAndDot)
{
    struct Case {
        double lat, lon;
        const char* key;
    };
    // The sign survives rounding, so -0.04 and 0.04 get different keys on either side of the zero
    // meridian. 0.25 is an exact half and goes to the even digit, 0.2; 0.35 is stored slightly
    // below the half and becomes 0.3.
    for (const Case c : {Case {41.387, 2.17, "41.4,2.2"}, Case {51.507, -0.128, "51.5,-0.1"}, Case {10, -0.04, "10.0,-0.0"},
                         Case {10, 0.04, "10.0,0.0"}, Case {0.25, 0.35, "0.2,0.3"}})
        EXPECT_EQ(PlaceNamer::key(c.lat, c.lon), QString::fromLatin1(c.key));
}

// 41.38 and 41.41 both round to 41.4, and 2.17 to 2.2, so they share a cell. The look-up gets that
// rounded point and not the photo's own position, which makes the answer the same whichever photo
// comes first.
TEST_F(PlaceNamerTest, OneLookupPerCellAtTheCellCentreThenWrittenOut)
{
    PlaceNamer namer(own(), recording(barcelona));
    EXPECT_EQ(namer.place(41.38, 2.17), barcelona);
    EXPECT_EQ(namer.place(41.41, 2.17), barcelona); // same cell: no second lookup
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_DOUBLE_EQ(asked[0].first, 41.4);
    EXPECT_DOUBLE_EQ(asked[0].second, 2.2);
    namer.place(0.25, 41.34); // halves round away from zero for the lookup point
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_DOUBLE_EQ(asked[1].first, 0.3);
    EXPECT_DOUBLE_EQ(asked[1].second, 41.3);

    // The first namer is still alive here, so the file was written during place and not on
    // destruction.
    const nlohmann::json json = stored();
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json["41.4,2.2"], (nlohmann::json {{"city", "Barcelona"}, {"country", "Spain"}, {"countryCode", "ES"}}));

    // A new run reads the file and asks nobody for a known cell.
    PlaceNamer next(own(), recording(std::nullopt));
    EXPECT_EQ(next.place(41.36, 2.19), barcelona);
    EXPECT_EQ(asked.size(), 2u);
}

// A Qt message handler is a plain function and cannot capture anything, so the lines are collected
// in a static list. The list outlives the test and is cleared before use.
QStringList& logged()
{
    static QStringList lines;
    return lines;
}

TEST_F(PlaceNamerTest, AFailedWriteIsLoggedWithItsReasonAndMadeUpByTheNext)
{
    // An ordinary file stands where a folder would be needed, so nothing can be created below it.
    TestSupport::writeFile(support.filePath(QStringLiteral("blocker")), "x");
    const QString blocked = support.filePath(QStringLiteral("blocker/inside"));
    logged().clear();
    const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
        if (QLatin1String(context.category) == QLatin1String("com.varnok.tresk.places"))
            logged() << text;
    });
    PlaceNamer namer(SupportFolder {blocked, false}, recording(barcelona));
    EXPECT_EQ(namer.place(41.38, 2.17), barcelona); // the answer does not hang on the file
    // Put back before the checks, so that a failing one cannot leave the test's handler installed.
    qInstallMessageHandler(before);
    ASSERT_EQ(logged().size(), 1);
    EXPECT_TRUE(logged()[0].contains(QStringLiteral("blocker/inside"))) << logged()[0].toStdString();

    ASSERT_TRUE(QFile::remove(support.filePath(QStringLiteral("blocker"))));
    // A new cell brings the next write, and that write holds the whole cache, including the entry
    // that could not be saved before.
    EXPECT_TRUE(namer.place(51.5, -0.12));
    EXPECT_TRUE(stored(blocked).contains("41.4,2.2"));
}

TEST_F(PlaceNamerTest, SwitchOffAnswersOnlyFromTheCache)
{
    EXPECT_TRUE(PlaceNamer::isEnabled()); // never set
    settings.set(PlaceNamer::enabledKey(), "yes");
    EXPECT_TRUE(PlaceNamer::isEnabled()); // not a Boolean
    PlaceNamer namer(own(), recording(barcelona));
    // Fills the cache in memory only. 41.39, 2.21 rounds to the same cell and is answered with the
    // switch off, while Paris is unknown and gets neither an answer nor a look-up.
    namer.remember(barcelona, 41.4, 2.2);
    PlaceNamer::setEnabled(false);
    EXPECT_EQ(namer.place(41.39, 2.21), barcelona);
    EXPECT_FALSE(namer.place(48.85, 2.35));
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(QFile::exists(support.filePath(QStringLiteral("places.json")))); // remember writes nothing
}

TEST_F(PlaceNamerTest, FailedLookupCachesNothingAndAsksAgain)
{
    // Keeping the empty answer would leave the cell without a name for good; two questions for the
    // same point show that it is tried again.
    PlaceNamer namer(own(), recording(std::nullopt));
    EXPECT_FALSE(namer.place(1, 1));
    EXPECT_FALSE(namer.place(1, 1));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_FALSE(QFile::exists(support.filePath(QStringLiteral("places.json"))));
}

TEST_F(PlaceNamerTest, DamagedEntryIsSkippedAndTheRestKept)
{
    TestSupport::writeFile(support.filePath(QStringLiteral("places.json")),
                           R"({"41.4,2.2":{"city":"Barcelona","country":"Spain","countryCode":"ES"},"1.0,1.0":{"city":"Nowhere"}})");
    PlaceNamer namer(own(), recording(std::nullopt));
    EXPECT_EQ(namer.place(41.4, 2.2), barcelona);
    EXPECT_FALSE(namer.place(1, 1));
    // The single question is for the entry that lacks its country; Barcelona came from the file.
    EXPECT_EQ(asked.size(), 1u);
}

TEST(CityTable, KnownPointsNameTheirCity)
{
    struct Case {
        double lat, lon;
        const char* city;
        const char* country;
        const char* code;
    };
    for (const Case c : {Case {48.8566, 2.3522, "Paris", "France", "FR"}, Case {51.5072, -0.1276, "London", "United Kingdom", "GB"},
                         Case {-33.8688, 151.2093, "Sydney", "Australia", "AU"}, Case {35.6762, 139.6503, "Tokyo", "Japan", "JP"}}) {
        const std::optional<DariVado::Place> place = PlaceNamer::tableLookUp(c.lat, c.lon);
        ASSERT_TRUE(place) << c.city;
        EXPECT_EQ(place->city, QString::fromUtf8(c.city));
        EXPECT_EQ(place->country, QString::fromUtf8(c.country));
        EXPECT_EQ(place->countryCode, QString::fromUtf8(c.code));
    }
    // Latitude ends at 90, so a point at 95 has no nearest city.
    EXPECT_FALSE(GeoNames::nearestCity(95, 0));
}

// Suburbs and districts are listed as cities of their own: the nearest entry to
// the Eiffel Tower is Clichy, to the Sagrada Família Sant Martí.
TEST_F(PlaceNamerTest, PhotosAreNamedAfterTheCityThatHoldsThem)
{
    struct Case {
        double lat, lon;
        const char* city;
        const char* code;
    };
    // With no look-up given, the namer uses its default one. It still asks for the rounded point,
    // so 48.8584, 2.2945 becomes 48.9, 2.3 and must lead to Paris from there.
    PlaceNamer namer(own());
    for (const Case c : {Case {48.8584, 2.2945, "Paris", "FR"}, Case {41.4036, 2.1744, "Barcelona", "ES"},
                         Case {35.6595, 139.7005, "Tokyo", "JP"}}) {
        const std::optional<DariVado::Place> place = namer.place(c.lat, c.lon);
        ASSERT_TRUE(place) << c.city;
        EXPECT_EQ(place->city, QString::fromUtf8(c.city));
        EXPECT_EQ(place->countryCode, QString::fromUtf8(c.code));
    }
    // A village in the Bourbonnais with no city near: the nearest town, as before.
    const std::optional<DariVado::Place> village = namer.place(46.52, 2.93);
    ASSERT_TRUE(village);
    // Asks at the rounded point, since 46.52, 2.93 falls in the cell 46.5, 2.9 and the namer looks
    // there too.
    const std::optional<GeoNames::City> nearest = GeoNames::nearestCity(46.5, 2.9);
    ASSERT_TRUE(nearest);
    EXPECT_EQ(village->city, nearest->name);
    EXPECT_EQ(village->country, QStringLiteral("France"));
}

} // namespace
