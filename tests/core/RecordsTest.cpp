/*
 * Checks the file record that the rest of the program passes around: its kind, path, identity,
 * findings, caption and JSON forms. A record is a value with a random id, and its findings are
 * read through findings and changed through editFindings. Copies may share data behind the scenes,
 * so several tests change one copy and then look at the other. The remaining tests fix what
 * absent, empty or malformed values read as.
 */
#include "core/DariVado.h"

#include <QSet>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>
#include <thread>

using Kind = DariVado::Kind;

namespace {

// The kind is taken as given and not worked out from the name, so a test can pair any name with
// any kind.
DariVado file(const QString& name, Kind kind = Kind::image)
{
    return DariVado("/tmp/folder/" + name, kind, 10, std::nullopt, std::nullopt);
}

} // namespace

TEST(Records, KindsFromNames)
{
    // The last extension decides, in any letter case: "backup.tar.gz" is judged by "gz", and the
    // dots in a package version do not matter. Camera and screen capture names still give image,
    // since a name alone does not prove a photo or a screenshot. A missing or unknown extension
    // gives other.
    const std::pair<const char*, Kind> cases[] = {
        {"Report.DOCX", Kind::document}, {"notes.Md", Kind::text}, {"Photo.JPG", Kind::image},
        {"page.html", Kind::code}, {"data.json", Kind::code}, {"feed.xml", Kind::code}, {"table.csv", Kind::spreadsheet},
        {"deck.key", Kind::presentation}, {"scan.pdf", Kind::pdf}, {"IMG_0001.HEIC", Kind::image},
        {"capture.png", Kind::image}, {"backup.tar.gz", Kind::archive}, {"bundle.7z", Kind::archive},
        {"movie.mov", Kind::video}, {"clip.mp4", Kind::video}, {"song.m4a", Kind::audio}, {"voice.mp3", Kind::audio},
        {"font.otf", Kind::font}, {"Font.TTF", Kind::font}, {"installer.dmg", Kind::installer},
        {"README", Kind::other}, {"thing.zzqq", Kind::other}, {"archive.zip", Kind::archive},
        {"server.log", Kind::text}, {"main.cpp", Kind::code}, {"lib.hpp", Kind::code},
        {"bash_5.2.15-2+b2_amd64.deb", Kind::installer}, {"tool-1.0-1.x86_64.rpm", Kind::installer},
        {"Editor-2.1-x86_64.AppImage", Kind::installer}, {"app_12.snap", Kind::installer},
        {"org.gnome.Maps.flatpak", Kind::installer}, {"org.gnome.Maps.flatpakref", Kind::installer},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(DariVado::rawValue(DariVado::kindOf(QString("/x/") + name)), DariVado::rawValue(kind)) << name;
}

TEST(Records, KindTable)
{
    // A new kind changes this count, a reminder to give it a raw value that converts back and to
    // decide whether it is a picture.
    ASSERT_EQ(DariVado::allKinds().size(), 15u);
    EXPECT_EQ(DariVado::label(Kind::presentation), "Slides");
    EXPECT_EQ(DariVado::label(Kind::other), "File");
    for (Kind kind : DariVado::allKinds()) {
        EXPECT_EQ(DariVado::kindFromRaw(DariVado::rawValue(kind)), kind);
        EXPECT_EQ(DariVado::isPicture(kind), kind == Kind::photo || kind == Kind::image || kind == Kind::screenshot);
    }
    // "Photo" is the word shown in captions, not a raw value; reading one back takes an exact
    // match.
    EXPECT_FALSE(DariVado::kindFromRaw("Photo"));
    EXPECT_EQ(DariVado::groupFromRaw("aiChat"), DariVado::ScreenshotGroup::aiChat);
    EXPECT_EQ(DariVado::folder(DariVado::ScreenshotGroup::aiChat), "AI chats");
}

TEST(Records, PathsSplitAtTheLastSlashAndJoinBackUnchanged)
{
    // The list holds the awkward splits: the root alone, no slash at all, nothing, a trailing
    // slash and a doubled one. Each must join back to the same text, so no slash may be dropped or
    // added.
    for (const QString path : {"/tmp/folder/a.png", "/a.png", "/", "a.png", "", "/tmp/folder/", "//x", "rel/a b.txt",
                               "/tmp/ملف/تقرير.pdf"}) {
        const FilePath split(path);
        EXPECT_EQ(split.toString(), path) << path.toStdString();
        EXPECT_TRUE(split == path) << path.toStdString();
        EXPECT_TRUE(split == FilePath(path)) << path.toStdString();
        EXPECT_EQ(split.isEmpty(), path.isEmpty()) << path.toStdString();
    }
    // The same text made from a shared folder and from a whole path is the same path.
    const FilePath::Folder folder("/tmp/folder");
    const FilePath shared(folder, "a.png");
    EXPECT_EQ(shared.toString(), "/tmp/folder/a.png");
    EXPECT_TRUE(shared == FilePath("/tmp/folder/a.png"));
    EXPECT_FALSE(shared == FilePath(folder, "b.png"));
    // One character short of the path, so a comparison that stops at the end of the shorter text
    // would wrongly succeed.
    EXPECT_FALSE(shared == QString("/tmp/folder/a.pn"));
    // Folder and name joined without their slash would read "/abc" for both paths, so the
    // comparison has to respect where each one is split.
    EXPECT_FALSE(FilePath("/ab/c") == QString("/a/bc"));
    EXPECT_FALSE(FilePath("/a/bc") == FilePath("/ab/c"));

    EXPECT_EQ(DariVado(FilePath(folder, "Report.PDF"), Kind::pdf, 1, std::nullopt, std::nullopt).extension(), "PDF");
    // A path that ends in a slash has no text after it, so the name comes from the level before.
    EXPECT_EQ(DariVado(QString("/tmp/folder/"), Kind::other, 1, std::nullopt, std::nullopt).name(), "folder");
}

// A copy keeps the id, so it stays equal to its source and hashes alike even after its findings
// change. Equality therefore cannot tell whether a record was edited, and two records made from
// the same path are different.
TEST(Records, IdentityIsTheIdAlone)
{
    DariVado a = file("a.png");
    DariVado b = a;
    b.editFindings().text = "changed";
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_FALSE(a == file("a.png"));
}

TEST(Records, ACopyOwnsItsReadingResults)
{
    DariVado a = file("a.jpg");
    a.editFindings().place = DariVado::Place {QStringLiteral("Paris"), QStringLiteral("France"), QStringLiteral("FR")};
    a.editFindings().sha256 = QStringLiteral("abc");
    DariVado b = a;
    // Changes a value inside the place without assigning a new one, which would reach a as well if
    // the copies still shared their findings.
    b.editFindings().place->city = QStringLiteral("Lyon");
    b.editFindings().sha256 = std::nullopt;
    b.editFindings().look = QByteArray("look");
    EXPECT_EQ(a.findings().place->city, QStringLiteral("Paris"));
    EXPECT_EQ(a.findings().sha256, QStringLiteral("abc"));
    EXPECT_FALSE(a.findings().look.has_value());
    // Reading results compare by value, as optional values do.
    const std::optional<DariVado::Place> asOptional = a.findings().place;
    EXPECT_TRUE(a.findings().place == asOptional);
    EXPECT_FALSE(a.findings().place == b.findings().place);
    // Assignment takes over absent values too: a held the hash "abc" before and must hold none
    // afterwards.
    a = b;
    EXPECT_EQ(a.findings().place, b.findings().place);
    EXPECT_EQ(*a.findings().look, QByteArray("look"));
    EXPECT_EQ(a.findings().sha256, std::nullopt);
}

// A record's text comes back exactly as read, whatever script or stray
// code unit it holds, and copies share it until one is given a new text.
TEST(Records, TextComesBackExactly)
{
    // The lone surrogates are the hard cases. They have no valid UTF-8 form, so storage that
    // converted them without care would bring back a replacement character.
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"empty", QString()},
        {"Latin", QStringLiteral("Invoice 2041\nTotal: \u00a312.50 \u2013 paid")},
        {"Arabic", QStringLiteral("\u0641\u0627\u062a\u0648\u0631\u0629 \u0631\u0642\u0645 \u0664\u0665")},
        {"outside the basic plane", QStringLiteral("\U0001F600 smile")},
        {"lone high surrogate", QString(QChar(0xD800)) + QStringLiteral("tail")},
        {"lone low surrogate at the end", QStringLiteral("head") + QChar(0xDC00)},
        {"NUL inside", QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
    };
    for (const auto& c : cases) {
        DariVado f = file("a.pdf", Kind::pdf);
        f.editFindings().text = c.text;
        EXPECT_EQ(f.findings().text.toString(), c.text) << c.what;
        EXPECT_EQ(f.findings().text.isEmpty(), c.text.isEmpty()) << c.what;
        EXPECT_FALSE(f.findings().text.longerThan(c.text.size())) << c.what;
        // The comparison is strict and counts UTF-16 units: the emoji text has 8, so it is longer
        // than 7 but not longer than 8. For empty text the limit becomes -1, and the answer must
        // still be no.
        EXPECT_EQ(f.findings().text.longerThan(c.text.size() - 1), !c.text.isEmpty()) << c.what;
        const DariVado copy = f;
        EXPECT_EQ(copy.findings().text, f.findings().text) << c.what;
        // While copy is alive both records use the same stored text. Empty text has nothing to
        // share and therefore counts as detached.
        EXPECT_EQ(f.findings().text.isDetached(), c.text.isEmpty()) << c.what;
        f.editFindings().text = QStringLiteral("other");
        EXPECT_EQ(copy.findings().text.toString(), c.text) << c.what;
    }
}

TEST(Records, IdsAreRandomVersionFourAndNeverRepeatAcrossThreads)
{
    std::vector<QUuid> ids;
    std::mutex lock;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // Each thread collects its ids in a vector of its own and takes the lock once at the
            // end. Locking for each id would make the threads take turns and hide a clash between
            // generators running at the same time.
            std::vector<QUuid> made;
            for (int i = 0; i < 20000; ++i)
                made.push_back(file("x").id);
            std::lock_guard guard(lock);
            ids.insert(ids.end(), made.begin(), made.end());
        });
    // The ids may be read without the lock only after all threads have been joined.
    for (std::thread& thread : threads)
        thread.join();
    const QSet<QUuid> distinct(ids.begin(), ids.end());
    // The set drops duplicates, so equal sizes mean that all 80,000 ids differ.
    EXPECT_EQ(distinct.size(), qsizetype(ids.size()));
    for (const QUuid& id : {ids.front(), ids.back()}) {
        EXPECT_EQ(id.version(), QUuid::Random);
        EXPECT_EQ(id.variant(), QUuid::DCE);
    }
}

TEST(Records, NamesDatesAndGPS)
{
    DariVado f = file("holiday.photo.JPG");
    EXPECT_EQ(f.name(), "holiday.photo.JPG");
    // Only the last extension is removed, and a name without one is its own stem.
    EXPECT_EQ(f.stem(), "holiday.photo");
    EXPECT_EQ(file("README").stem(), "README");
    EXPECT_FALSE(f.bestDate());
    const QDateTime modified(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    f.modified = modified;
    EXPECT_EQ(f.bestDate(), modified);
    f.editFindings().photoDate = modified.addDays(3);
    // The photo's own date wins although it is three days later than the modification date, so
    // this is not a search for the earliest date.
    EXPECT_EQ(f.bestDate(), modified.addDays(3));
    f.editFindings().latitude = 0;
    // Both coordinates are needed, and zero is a real value: latitude 0 with longitude 0 is a
    // position, not a missing one.
    EXPECT_FALSE(f.hasGPS());
    f.editFindings().longitude = 0;
    EXPECT_TRUE(f.hasGPS());
    // The first second of 1970 is a date like any other, and a camera's own
    // offset from UTC stays with its date.
    f.created = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    EXPECT_TRUE(f.created.has_value());
    const QDateTime taken(QDate(2023, 7, 1), QTime(18, 30), Qt::OffsetFromUTC, 3 * 3600);
    f.editFindings().photoDate = taken;
    // Date equality compares moments and would accept the same instant in UTC, so the offset of
    // 10,800 seconds needs a check of its own.
    EXPECT_EQ(f.findings().photoDate->offsetFromUtc(), 3 * 3600);
    EXPECT_EQ(f.findings().photoDate, std::optional<QDateTime>(taken));
    // Nothing known reads as nothing, however it is given.
    f.editFindings().photoDate = QDateTime();
    f.editFindings().latitude = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(f.findings().photoDate.has_value());
    // The longitude is still 0 here, so the missing latitude alone takes the position away.
    EXPECT_FALSE(f.hasGPS());
    // With the photo date gone, the creation date is used in preference to the modification date,
    // which is also set.
    EXPECT_EQ(f.bestDate(), f.created);
}

// A caption adds at most one detail to the kind. A screenshot shows its group even when a place
// and labels are known, and a place may consist of a country alone. The cloud note fills the gap
// until there is a label to show, and with no detail the kind stands by itself.
TEST(Records, Captions)
{
    DariVado shot = file("s.png", Kind::screenshot);
    shot.editFindings().screenshotGroup = DariVado::ScreenshotGroup::website;
    shot.editFindings().place = DariVado::Place {"Paris", "France", "FR"};
    shot.editFindings().labels = {"beach"};
    EXPECT_EQ(shot.caption(), "Screenshot · Websites");

    DariVado photo = file("p.jpg", Kind::photo);
    photo.editFindings().place = DariVado::Place {std::nullopt, "Iceland", std::nullopt};
    EXPECT_EQ(photo.caption(), "Photo · Iceland");

    DariVado cloud = file("c.jpg", Kind::image);
    cloud.isCloudOnly = true;
    EXPECT_EQ(cloud.caption(), "Image · In the cloud");
    cloud.editFindings().labels = {"dog", "park"};
    EXPECT_EQ(cloud.caption(), "Image · dog");
    EXPECT_EQ(file("x.zip", Kind::archive).caption(), "Archive");
}

TEST(Records, PlaceJsonLeavesAbsentValuesOut)
{
    // A null city reads the same as one that is left out, and writing the place back drops the key
    // instead of storing null. The country is required and must be text.
    const auto onlyCountry = DariVado::Place::fromJson(nlohmann::json::parse(R"({"country":"Oman","city":null})"));
    ASSERT_TRUE(onlyCountry);
    EXPECT_FALSE(onlyCountry->city);
    EXPECT_FALSE(onlyCountry->countryCode);
    EXPECT_EQ(onlyCountry->toJson().dump(), R"({"country":"Oman"})");

    const DariVado::Place full {"Paris", "France", "FR"};
    EXPECT_EQ(DariVado::Place::fromJson(full.toJson()), full);
    EXPECT_FALSE(DariVado::Place::fromJson(nlohmann::json::parse(R"({"city":"Paris"})")));
    EXPECT_FALSE(DariVado::Place::fromJson(nlohmann::json::parse(R"({"country":3})")));
}

TEST(Records, FaceJsonNeedsBoxAndPrint)
{
    // The print is raw bytes, here two floats in 8 bytes, which need not be valid text. Writing
    // and reading it as a JSON string has to bring back the same bytes.
    const float values[] = {0.5f, -0.25f};
    const DariVado::Face face {{0.1, 0.2, 0.3, 0.4}, QByteArray(reinterpret_cast<const char*>(values), sizeof values)};
    const auto json = face.toJson();
    EXPECT_TRUE(json["print"].is_string());
    EXPECT_EQ(DariVado::Face::fromJson(json), face);
    EXPECT_FALSE(DariVado::Face::fromJson(nlohmann::json::parse(R"({"box":[0,0,1,1]})")));
    // The box has two entries, one of them text, so it must be refused even though a print is
    // present.
    EXPECT_FALSE(DariVado::Face::fromJson(nlohmann::json::parse(R"({"box":[0,"a"],"print":""})")));
}
