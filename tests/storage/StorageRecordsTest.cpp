/*
 * Pins down the texts shown for byte counts and the JSON form of places and volumes. The readers
 * are strict: a required value that is missing, of the wrong type or out of range gives no record
 * at all, while an absent optional reads back as absent. Round trips go through dump() and
 * parse(), so what is compared has really been text in between.
 */
#include "storage/StoragePlace.h"
#include "storage/StorageText.h"
#include "storage/VolumeInfo.h"

#include <limits>
#include <gtest/gtest.h>

using nlohmann::json;

TEST(StorageText, GbBoundaries)
{
    // Units are decimal, so a tenth of a GB is 100'000'000 bytes. Exact halves go to the even
    // digit: 1'250'000'000 gives 1.2 but 1'350'000'000 gives 1.4, and one byte above the half
    // rounds up. The unit is chosen by the rounded value: 999'950'000'000 bytes would round to
    // 1000.0 GB and so becomes 1.0 TB. Nothing larger than TB is used.
    const std::vector<std::pair<qint64, const char*>> cases {
        {-5, "0 GB"},
        {0, "0 GB"},
        {1, "<0.1 GB"},
        {49'999'999, "<0.1 GB"},
        {50'000'000, "0.0 GB"}, // exactly half a tenth: to the even digit
        {150'000'000, "0.2 GB"},
        {1'234'567'890, "1.2 GB"},
        {1'250'000'000, "1.2 GB"}, // half to even
        {1'350'000'000, "1.4 GB"},
        {1'250'000'001, "1.3 GB"},
        {999'949'999'999, "999.9 GB"},
        {999'950'000'000, "1.0 TB"},
        {2'500'000'000'000, "2.5 TB"},
        {12'345'678'000'000'000, "12345.7 TB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(StorageText::gb(bytes), QString::fromLatin1(text)) << bytes;
}

TEST(StorageText, Percent)
{
    // An empty whole gives 0% instead of a division by zero, and shares above 100% are not capped.
    // "<1%" is decided before rounding: 5 of 999 is 0.5005%, which would round to 1%, yet still
    // shows as less.
    const std::vector<std::tuple<qint64, qint64, const char*>> cases {
        {0, 100, "0%"}, {50, 0, "0%"}, {5, 1000, "<1%"}, {1, 3, "33%"}, {1, 2, "50%"}, {3, 2, "150%"},
        {2, 200, "1%"}, {5, 1000 - 1, "<1%"}, {1, 8, "13%"}, // 12.5 rounds away from zero
    };
    for (const auto& [part, whole, text] : cases)
        EXPECT_EQ(StorageText::percent(part, whole), QString::fromLatin1(text)) << part << " of " << whole;
}

TEST(StorageText, ExactKeepsEveryDigitInLatinDigits)
{
    // Grouped as the person's locale groups numbers; the digits stay 0 to 9.
    for (const qint64 bytes : {qint64(0), qint64(999), qint64(1'234'567), qint64(-4'000), std::numeric_limits<qint64>::max()}) {
        // The largest qint64 has 19 digits, more than a double can hold exactly, so a detour
        // through floating point would show in the comparison below.
        const QString shown = StorageText::exact(bytes);
        ASSERT_TRUE(shown.endsWith(QStringLiteral(" bytes"))) << shown.toStdString();
        QString digits;
        // The six characters of " bytes" are cut off and the group separators dropped, leaving
        // what QString::number() writes.
        for (QChar c : shown.chopped(6))
            if (c.isDigit() || c == QLatin1Char('-'))
                digits += c;
        EXPECT_EQ(digits, QString::number(bytes));
        // Latin-1 and UTF-8 give the same bytes only for ASCII text, so this also rules out
        // separators outside ASCII.
        EXPECT_EQ(shown.chopped(6).toLatin1(), shown.chopped(6).toUtf8()) << "no digits but 0 to 9";
    }
}

TEST(StorageRecords, PlaceRoundTripsWithAbsentOptionalsLeftOut)
{
    // The two segments complement each other: the first has bytes but no path, the second a path
    // but no bytes, so each optional is tried both present and absent.
    const StoragePlace place {QStringLiteral("volume:/media/a/Stick"), StoragePlace::Kind::volume, QStringLiteral("Stick"),
        QStringLiteral("External drive"), 8'000'000'000, 1'000,
        {StorageSegment {QStringLiteral("system"), QStringLiteral("System"), 512, std::nullopt, 9, false, std::nullopt},
            StorageSegment {QStringLiteral("/media/a/Stick/x"), QStringLiteral("x"), std::nullopt,
                QStringLiteral("/media/a/Stick/x"), 1, true, QStringLiteral("why")}},
        std::nullopt, false};
    const json written = StorageRecords::toJson(place);
    EXPECT_FALSE(written.contains("note"));
    EXPECT_FALSE(written["segments"][0].contains("path"));
    EXPECT_FALSE(written["segments"][1].contains("bytes"));
    const auto read = StorageRecords::placeFrom(json::parse(written.dump()));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, place);
    EXPECT_FALSE(read->segments[1].bytes) << "absent reads back as not readable, never 0";
}

TEST(StorageRecords, ObjectsMissingARequiredKeyOrOfTheWrongKindDoNotRead)
{
    const json good = json::parse(
        R"({"id":"mac","kind":"mac","name":"This Mac","used":5,"unlimited":false,
            "segments":[{"id":"system","name":"S","bytes":512,"slot":9,"hatch":false}]})");
    ASSERT_TRUE(StorageRecords::placeFrom(good));
    // Each change is made to a fresh copy of `good`. An optional key may be absent, as `total` is
    // there, but a null in its place is refused. The number 18446744073709551615 is 2^64 - 1,
    // which fits an unsigned 64-bit value but not a qint64, and must not wrap round to -1.
    const std::vector<std::pair<const char*, std::function<void(json&)>>> breaks {
        {"no unlimited", [](json& j) { j.erase("unlimited"); }},
        {"no segments", [](json& j) { j.erase("segments"); }},
        {"unknown kind", [](json& j) { j["kind"] = "phone"; }},
        {"used as text", [](json& j) { j["used"] = "5"; }},
        {"used fractional", [](json& j) { j["used"] = 5.5; }},
        {"used beyond 64 bits", [](json& j) { j["used"] = json::parse("18446744073709551615"); }},
        {"total null", [](json& j) { j["total"] = nullptr; }},
        {"segment without hatch", [](json& j) { j["segments"][0].erase("hatch"); }},
        {"segment without slot", [](json& j) { j["segments"][0].erase("slot"); }},
        {"segment bytes as text", [](json& j) { j["segments"][0]["bytes"] = "512"; }},
        {"segments an object", [](json& j) { j["segments"] = json::object(); }},
        {"a segment that is a number", [](json& j) { j["segments"][0] = 3; }},
    };
    for (const auto& [what, change] : breaks) {
        json broken = good;
        change(broken);
        EXPECT_FALSE(StorageRecords::placeFrom(broken)) << what;
    }
}

TEST(StorageRecords, FreeAndUsedNeverGoBelowZero)
{
    StoragePlace place;
    // Without a total the free room is unknown, which is no value rather than 0.
    EXPECT_FALSE(place.free());
    place.total = 100;
    place.used = 150;
    EXPECT_EQ(place.free(), 0);
    place.used = 40;
    EXPECT_EQ(place.free(), 60);
    // Used is total minus available: 100 - 130 = -30 is held at 0, while 100 - 30 gives 70.
    EXPECT_EQ((VolumeInfo {"/v", "v", 100, 130, false, false}.used()), 0);
    EXPECT_EQ((VolumeInfo {"/v", "v", 100, 30, false, false}.used()), 70);
}

TEST(StorageRecords, VolumeInfoRoundTripsAndNeedsEveryKey)
{
    const VolumeInfo info {QStringLiteral("/media/x"), QStringLiteral("X"), 10, 4, true, false};
    const json written = info.toJson();
    EXPECT_EQ(VolumeInfo::fromJson(json::parse(written.dump())), info);
    for (const char* key : {"path", "name", "total", "available", "isInternal", "isNetwork"}) {
        json broken = written;
        broken.erase(key);
        EXPECT_FALSE(VolumeInfo::fromJson(broken)) << key;
    }
}
