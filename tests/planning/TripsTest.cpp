/*
 * Checks how dated photos are grouped into holidays abroad and months at home, and how the groups
 * are named. The photos are records made in memory, and tripsOf passes them to Planner::trips with
 * GB as the usual home and a gap limit of three days. The reason given for a trip follows the
 * interface language, which one test switches to Arabic and puts back.
 */
#include "PlanningRecords.h"
#include "common/TestSupport.h"
#include "core/L.h"
#include "planning/Trips.h"

#include <gtest/gtest.h>

using namespace PlanningRecords;

namespace {

const auto france = place("France", "FR");

// Passing std::nullopt means that no home is known, which differs from leaving the argument out.
std::vector<Planner::Trip> tripsOf(const std::vector<DariVado>& files, std::optional<QString> home = QStringLiteral("GB"))
{
    return Planner::trips(files, home, 3.0);
}

} // namespace

TEST(Trips, MonthNamesAndSpans)
{
    EXPECT_EQ(Planner::monthName(local(2025, 3, 9)), "March 2025");
    // The year is written once when both months share it; the dash has spaces around it when both
    // sides carry a year.
    const std::tuple<QDateTime, QDateTime, QString> cases[] = {
        {local(2024, 6, 2), local(2024, 6, 28), "June 2024"},
        {local(2024, 6, 28), local(2024, 7, 2), QString::fromUtf8("June–July 2024")},
        {local(2024, 12, 30), local(2025, 1, 2), QString::fromUtf8("December 2024 – January 2025")},
    };
    for (const auto& [first, last, span] : cases)
        EXPECT_EQ(Planner::monthSpan(first, last), span);
}

TEST(Trips, HolidayAbroadAndMonthAtHomeWithTheirTitles)
{
    L::fixLanguageForRun(false);
    const std::vector<DariVado> files {
        photo("IMG_1.jpg", local(2024, 6, 28), france),
        photo("IMG_2.jpg", local(2024, 6, 30), france),
        photo("IMG_3.jpg", local(2024, 7, 2), france),
        photo("IMG_4.jpg", local(2025, 3, 1), place("United Kingdom", "gb", QStringLiteral("London"))),
        photo("IMG_5.jpg", local(2025, 3, 2), place("United Kingdom", "GB", QStringLiteral("London"))),
        photo("IMG_6.jpg", local(2025, 3, 3), place("United Kingdom", "GB", QStringLiteral("London"))),
        photo("IMG_7.jpg", local(2025, 3, 4)),
    };
    // The French photos are two days apart, within the limit, so they form one run across the end
    // of the month. IMG_7 has no place but joins the London month, hence the four ids there.
    const auto trips = tripsOf(files);
    ASSERT_EQ(trips.size(), 2u);
    EXPECT_EQ(trips[0].name, QString::fromUtf8("Holidays – France, June–July 2024"));
    EXPECT_TRUE(trips[0].abroad);
    EXPECT_EQ(TestSupport::seen(trips[0].reason), "Photos taken in France");
    EXPECT_EQ(trips[0].ids, (std::vector<QUuid> {files[0].id, files[1].id, files[2].id}));
    EXPECT_EQ(trips[1].name, QString::fromUtf8("Photos – London, March 2025"));
    EXPECT_FALSE(trips[1].abroad);
    EXPECT_EQ(TestSupport::seen(trips[1].reason), "Photos from March 2025");
    EXPECT_EQ(trips[1].ids.size(), 4u);

    L::fixLanguageForRun(true);
    // The English month name follows; the text layer writes the year in Arabic digits.
    EXPECT_EQ(TestSupport::seen(tripsOf(files)[1].reason), QString::fromUtf8("صور من March 2025")) << "an inserted name keeps its digits";
    L::fixLanguageForRun(false);
}

TEST(Trips, GapsSplitRunsAndTripsComeBeforeMonths)
{
    // Photos at home come first in time, yet trips lead the result.
    const std::vector<DariVado> files {
        photo("home1.jpg", local(2024, 1, 5)),
        photo("home2.jpg", local(2024, 1, 6)),
        photo("a.jpg", local(2024, 6, 1), france),
        photo("b.jpg", local(2024, 6, 3), france),
        photo("c.jpg", local(2024, 6, 5), france),
        photo("d.jpg", local(2024, 6, 8), france),                // exactly 3 days: same trip
        photo("e.jpg", local(2024, 6, 11, 12, 0, 1), france),     // just over 3 days: a new trip
        photo("f.jpg", local(2024, 6, 2), place("Spain", "ES")), // Spain's earliest is after France's
        photo("lone.jpg", local(2024, 2, 1)),                     // a month with one photo is no trip
        record("undated.jpg", DariVado::Kind::photo),
    };
    const auto trips = tripsOf(files);
    ASSERT_EQ(trips.size(), 4u);
    // Runs are kept per country: the Spanish photo of 2 June lies inside this French run without
    // splitting it.
    EXPECT_EQ(trips[0].ids, (std::vector<QUuid> {files[2].id, files[3].id, files[4].id, files[5].id}));
    EXPECT_EQ(trips[1].ids, (std::vector<QUuid> {files[6].id}));
    EXPECT_EQ(trips[0].name, trips[1].name); // both "Holidays – France, June 2024": the planner joins them
    // Spain's photo of 2 June is earlier than the second French run of 11 June, yet comes after
    // it: countries go by their first photo, and the runs of one country stay together.
    EXPECT_EQ(trips[2].name, QString::fromUtf8("Holidays – Spain, June 2024"));
    EXPECT_EQ(trips[3].name, QString::fromUtf8("Photos – January 2024"));
    EXPECT_EQ(trips[3].ids, (std::vector<QUuid> {files[0].id, files[1].id}));
}

TEST(Trips, HomeCodeDecidesWhatIsAbroad)
{
    const std::vector<DariVado> files {
        photo("a.jpg", local(2024, 5, 1), place("United Kingdom", "gb")),
        photo("b.jpg", local(2024, 5, 2), place("United Kingdom", "GB")),
        photo("c.jpg", local(2024, 5, 3), place("Somewhere", "")),
    };
    const auto withHome = tripsOf(files, QStringLiteral("gb"));
    // Codes are compared without regard to case, so the home gb covers both gb and GB.
    ASSERT_EQ(withHome.size(), 1u);
    EXPECT_FALSE(withHome[0].abroad);

    // Without a home every photo with a code is abroad; an empty code is no code.
    const auto withoutHome = tripsOf(files, std::nullopt);
    ASSERT_EQ(withoutHome.size(), 1u);
    EXPECT_TRUE(withoutHome[0].abroad);
    // The two are a and b, joined although their codes differ in case. c is left alone in its
    // month, and one photo there makes no trip.
    EXPECT_EQ(withoutHome[0].ids.size(), 2u);
}
