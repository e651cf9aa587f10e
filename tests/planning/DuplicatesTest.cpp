/*
 * Checks how Duplicates groups files into exact copies and look-alike pictures, and which member
 * it suggests keeping. Most tests set the size, digest or picture hash on records by hand, so that
 * each rule can be tried at its limit. The last one sends real images through Analyzer, to see
 * that the hashes it makes, or withholds, lead to sensible groups. Groups list ids in input order,
 * so the order of the file lists matters.
 */
#include "PlanningRecords.h"
#include "planning/Duplicates.h"
#include "reading/Analyzer.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace PlanningRecords;
using Kind = DariVado::Kind;

namespace {

// `sha` has three meanings in these tests: no value for a file whose digest wasn't read, an empty
// string for a blank digest, and text for a known one.
DariVado copy(const QString& name, qint64 size, std::optional<QString> sha, std::optional<QDateTime> created = {})
{
    DariVado file = record(name, DariVado::kindOf(name));
    file.size = size;
    file.editFindings().sha256 = std::move(sha);
    file.created = std::move(created);
    return file;
}

// The default size is the same for each picture, so size decides the keeper only where a test sets
// it.
DariVado picture(const QString& name, quint64 hash, Kind kind = Kind::photo, qint64 size = 500)
{
    DariVado file = record(name, kind);
    file.size = size;
    file.editFindings().dHash = hash;
    return file;
}

} // namespace

TEST(Duplicates, NamesThatLookLikeCopies)
{
    // A number at the end is enough, with or without brackets, so "Invoice 2024" counts as well.
    // The word "copy" counts in either case, but it must end the name, or stand before a final
    // number, and be set off by a space.
    for (const QString stem : {"Invoice 2024", "photo(1)", "photo (12)", "Notes COPY", "Notes copy 3"})
        EXPECT_TRUE(Duplicates::looksLikeACopy(stem)) << stem.toStdString();
    for (const QString stem : {"copy of notes", "Notes-copy", "Notes"})
        EXPECT_FALSE(Duplicates::looksLikeACopy(stem)) << stem.toStdString();
}

TEST(Duplicates, ExactCopiesNeedSizeAndKnownDigest)
{
    // Only the first three share size, digest and content. The empty files are left out despite
    // equal digests, "other size.txt" despite its matching "aa", and the last four because two
    // missing or blank digests prove nothing.
    const std::vector<DariVado> files {
        copy("report copy.pdf", 10, "aa", local(2020, 1, 1)),
        copy("report (2).pdf", 10, "aa", local(2019, 1, 1)),
        copy("report.pdf", 10, "aa", local(2024, 1, 1)),
        copy("empty1.txt", 0, "e3"),
        copy("empty2.txt", 0, "e3"),
        copy("other size.txt", 11, "aa"),
        copy("unread1.txt", 20, std::nullopt), // a failed read is never a copy
        copy("unread2.txt", 20, std::nullopt),
        copy("blank1.txt", 20, ""),
        copy("blank2.txt", 20, ""),
    };
    const auto groups = Duplicates::find(files);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].kind, DuplicateGroup::Kind::exact);
    EXPECT_EQ(groups[0].itemIDs, (std::vector<QUuid> {files[0].id, files[1].id, files[2].id}));
    EXPECT_EQ(groups[0].keep, files[2].id); // the name that is no copy, whatever the dates
    // The extras are the group without its keeper, still in input order.
    EXPECT_EQ(groups[0].extras(), (std::vector<QUuid> {files[0].id, files[1].id}));
    EXPECT_TRUE(Duplicates::find({}).empty());
}

TEST(Duplicates, SuggestedKeeper)
{
    // Both names look like copies: the oldest; no dates: the first.
    const DariVado a = copy("a copy.txt", 5, "x", local(2022, 1, 1));
    const DariVado b = copy("a (1).txt", 5, "x", local(2021, 1, 1));
    const DariVado c = copy("a copy 2.txt", 5, "x");
    // b from 2021 beats a from 2022, and c, which has no date, can't win against a dated file. The
    // pointers lead to locals, so those must outlive the call.
    EXPECT_EQ(Duplicates::suggestedKeep({&a, &b, &c}).id, b.id);
    const DariVado d = copy("d copy.txt", 5, "x");
    EXPECT_EQ(Duplicates::suggestedKeep({&c, &d}).id, c.id);
    // Different sizes: the biggest, the first of equals.
    const DariVado small = picture("small.jpg", 0, Kind::photo, 100);
    const DariVado big1 = picture("big1.jpg", 0, Kind::photo, 900);
    const DariVado big2 = picture("big2.jpg", 0, Kind::photo, 900);
    EXPECT_EQ(Duplicates::suggestedKeep({&small, &big1, &big2}).id, big1.id);
}

TEST(Duplicates, LookAlikeGroupsAroundTheirFirstMember)
{
    // Likeness is the number of bits in which two hashes differ. `six` and `seven` stand at 6 and
    // 7 bits from `a`, one on each side of the limit.
    const quint64 a = 0;
    const quint64 b = 0b111;            // 3 bits from a
    const quint64 c = 0b111000;         // 3 bits from a, 6 from b
    const quint64 six = 0b111111ull << 20;
    const quint64 seven = 0b1111111ull << 40;
    const std::vector<DariVado> files {
        picture("A.jpg", a),
        picture("B.jpg", b, Kind::photo, 900),
        picture("C.jpg", c, Kind::image),
        picture("six.jpg", six),
        picture("seven.jpg", seven),
        picture("shot1.png", 0, Kind::screenshot), // screenshots never look alike
        picture("doc.pdf", 0, Kind::pdf),
    };
    auto groups = Duplicates::find(files);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].kind, DuplicateGroup::Kind::lookAlike);
    // six.jpg differs from B by 9 bits and still belongs, because members are measured against A,
    // the first, and not against each other.
    EXPECT_EQ(groups[0].itemIDs, (std::vector<QUuid> {files[0].id, files[1].id, files[2].id, files[3].id}));
    EXPECT_EQ(groups[0].keep, files[1].id); // the biggest

    // A first picture near neither: the later two still group.
    const std::vector<DariVado> later {picture("A.jpg", ~0ull), picture("B.jpg", 0b1), picture("C.jpg", 0b11)};
    // A differs from the others by 63 and 62 bits and finds no partner. B and C differ by one bit,
    // so the search has to go on from B.
    groups = Duplicates::find(later);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].itemIDs, (std::vector<QUuid> {later[1].id, later[2].id}));
}

TEST(Duplicates, ExactCopiesLeaveLookAlikesAndBigGroupsComeFirst)
{
    // The x pictures lie within 1 to 3 bits of the y pictures, so they would join that group if
    // exact copies weren't taken out first.
    std::vector<DariVado> files {
        picture("x1.jpg", 0), picture("x2.jpg", 0),                          // exact copies of each other
        picture("y1.jpg", 0b1), picture("y2.jpg", 0b11), picture("y3.jpg", 0b111), // look alike
        picture("s1.png", 5, Kind::screenshot), picture("s2.png", 5, Kind::screenshot),
    };
    files[0].editFindings().sha256 = files[1].editFindings().sha256 = QStringLiteral("same");
    files[5].editFindings().sha256 = files[6].editFindings().sha256 = QStringLiteral("shot");
    const auto groups = Duplicates::find(files);
    // The groups have 3, 2 and 2 members. The two pairs are equal in size and come in the order of
    // their files.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].kind, DuplicateGroup::Kind::lookAlike); // three members
    EXPECT_EQ(groups[0].itemIDs, (std::vector<QUuid> {files[2].id, files[3].id, files[4].id}));
    EXPECT_EQ(groups[1].itemIDs, (std::vector<QUuid> {files[0].id, files[1].id}));
    EXPECT_EQ(groups[2].itemIDs, (std::vector<QUuid> {files[5].id, files[6].id})); // screenshots as exact copies
}

namespace {

// Every tenth symbolic icon of the theme: dark shapes on a transparent ground,
// as a Downloads folder of saved icons holds them.
QStringList themeIcons()
{
    QStringList all;
    QDirIterator it(QStringLiteral("/usr/share/icons/Adwaita/48x48"), {QStringLiteral("*-symbolic.symbolic.png")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all << it.next();
    // The iterator promises no order, so the list is sorted first. Otherwise each machine would
    // pick a different tenth.
    all.sort();
    QStringList picked;
    for (qsizetype i = 0; i < all.size(); i += 10)
        picked << all.at(i);
    return picked;
}

} // namespace

TEST(Duplicates, IconsAndNearUniformPicturesAreNoLookAlikes)
{
    Analyzer::resetVisionFlags();
    QTemporaryDir dir;
    std::vector<DariVado> files;
    // Adds the file to `files` and returns a copy of it, because a reference would dangle once a
    // later push_back moved the vector.
    auto read = [&](const QString& path) {
        files.push_back(Analyzer::analyse(DariVado(path, DariVado::kindOf(path), QFileInfo(path).size(), std::nullopt, std::nullopt)));
        return files.back();
    };
    const QStringList icons = themeIcons();
    // One icon in ten is taken, so 40 picks need at least 391 in the theme. This also stops the
    // test where the theme isn't installed.
    ASSERT_GE(icons.size(), 40);
    for (const QString& icon : icons) {
        // The subfolder is dropped from the name, and QFile::copy won't overwrite, so two picked
        // icons with one file name would stop the test here.
        const QString path = dir.filePath(QFileInfo(icon).fileName());
        ASSERT_TRUE(QFile::copy(icon, path));
        // This asks whether a hash is present, not what it is: a hash of 0 would still count.
        EXPECT_TRUE(read(path).findings().dHash) << qPrintable(icon) << ": shapes over grey carry a look";
    }
    // A photo, a copy at another size (a true look-alike), and the photo nearly
    // black, as a dark screenshot or an unlit shot is.
    const QImage photo(QStringLiteral("/usr/share/doc/libdlib19.1/examples/faces/dogs.jpg"));
    ASSERT_FALSE(photo.isNull());
    ASSERT_TRUE(photo.save(dir.filePath(QStringLiteral("dogs.jpg"))));
    ASSERT_TRUE(photo.scaledToWidth(200, Qt::SmoothTransformation).save(dir.filePath(QStringLiteral("dogs small.jpg"))));
    // Format_RGB32 stores each pixel as one QRgb, which the cast of the scan line below relies on.
    QImage dark = photo.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < dark.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(dark.scanLine(y));
        // Dividing by 40 leaves each channel between 0 and 6, since 255 / 40 is 6. The shapes are
        // still there, but with almost no contrast.
        for (int x = 0; x < dark.width(); ++x)
            row[x] = qRgb(qRed(row[x]) / 40, qGreen(row[x]) / 40, qBlue(row[x]) / 40);
    }
    // Saved as PNG, which is lossless, so the tiny differences reach the analyser as they were
    // made.
    ASSERT_TRUE(dark.save(dir.filePath(QStringLiteral("dark.png"))));
    QImage blank(215, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    ASSERT_TRUE(blank.save(dir.filePath(QStringLiteral("blank.png"))));
    // The large photo is read before the small one, which fixes the order of their ids in the
    // group looked for below.
    const QUuid dogs = read(dir.filePath(QStringLiteral("dogs.jpg"))).id;
    const QUuid small = read(dir.filePath(QStringLiteral("dogs small.jpg"))).id;
    EXPECT_FALSE(read(dir.filePath(QStringLiteral("dark.png"))).findings().dHash);
    EXPECT_FALSE(read(dir.filePath(QStringLiteral("blank.png"))).findings().dHash);

    size_t largest = 0;
    bool photoPair = false;
    for (const DuplicateGroup& group : Duplicates::find(files)) {
        if (group.kind != DuplicateGroup::Kind::lookAlike)
            continue;
        largest = std::max(largest, group.itemIDs.size());
        // The whole id list is compared, so the pair must form a group of its own. An icon that
        // joined the two photos would make this fail.
        photoPair |= group.itemIDs == std::vector<QUuid> {dogs, small};
    }
    // A few icons of one shape (folders) may look alike; never the whole set.
    EXPECT_LE(largest, 4u);
    EXPECT_TRUE(photoPair);
}
