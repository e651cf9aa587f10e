/*
 * Checks how RadarSample puts files into groups and which of them it picks, and in what order.
 * file() builds values in memory whose dates are minutes after one fixed UTC moment, so the
 * newest-first order is the same on every run. names() turns the picked samples back into plain
 * names to compare.
 */
#include "planning/RadarSample.h"

#include <gtest/gtest.h>

namespace {

DariVado file(const QString& name, DariVado::Kind kind, std::optional<int> minutes = std::nullopt)
{
    // Presence is tested, not value: 0 minutes is a real date, midnight itself, and leaving the
    // argument out gives an undated file.
    const std::optional<QDateTime> modified =
        minutes ? std::optional<QDateTime>(QDateTime(QDate(2025, 5, 1), QTime(0, 0), Qt::UTC).addSecs(*minutes * 60)) : std::nullopt;
    return DariVado("/f/" + name, kind, 10, std::nullopt, modified);
}

QStringList names(const std::vector<RadarSample>& samples)
{
    QStringList out;
    // Every path from file() begins with "/f/", so dropping three characters leaves the name.
    for (const RadarSample& sample : samples)
        out << sample.url.mid(3);
    return out;
}

} // namespace

TEST(RadarSample, Groups)
{
    using K = DariVado::Kind;
    // A name can outweigh the kind: "CLEANSHOT 2024.png" is an image in group 0, while "i.png",
    // also an image, is in group 1.
    const std::vector<std::tuple<QString, K, int>> cases {
        {"a.png", K::screenshot, 0}, {"CLEANSHOT 2024.png", K::image, 0}, {"My Screen Shot.pdf", K::pdf, 0},
        {"x.zip", K::archive, 4}, {"p.jpg", K::photo, 1}, {"i.png", K::image, 1}, {"d.pdf", K::pdf, 2},
        {"t.txt", K::text, 2}, {"s.xlsx", K::spreadsheet, 2}, {"k.key", K::presentation, 2}, {"w.docx", K::document, 2},
        {"setup.iso", K::installer, 3}, {"song.mp3", K::audio, 4}, {"x.bin", K::other, 4},
    };
    for (const auto& [name, kind, group] : cases)
        EXPECT_EQ(RadarSample::groupOf(file(name, kind)), group) << name.toStdString();
}

TEST(RadarSample, PicksNewestOfEachExtensionFirst)
{
    std::vector<DariVado> files;
    // The index is also the age, so doc19 is the newest PDF; of the twenty, doc19 to doc15 are
    // picked.
    for (int i = 0; i < 20; ++i)
        files.push_back(file(QStringLiteral("doc%1.pdf").arg(i), DariVado::Kind::pdf, i));
    files.push_back(file("new.PNG", DariVado::Kind::image, 100));
    const auto samples = RadarSample::pick(files);
    EXPECT_EQ(names(samples), (QStringList {"new.PNG", "doc19.pdf", "doc18.pdf", "doc17.pdf", "doc16.pdf", "doc15.pdf"}));
    EXPECT_EQ(samples[0].group, 1);
    EXPECT_EQ(samples[1].kind, DariVado::Kind::pdf);
}

TEST(RadarSample, SkipsCloudOnlyAndPutsUndatedLast)
{
    DariVado cloud = file("cloud.pdf", DariVado::Kind::pdf, 50);
    cloud.isCloudOnly = true;
    EXPECT_TRUE(RadarSample::pick({cloud}).empty());

    // Both undated files follow the dated one and keep their input order.
    const auto samples = RadarSample::pick({file("u1.txt", DariVado::Kind::text), file("d.txt", DariVado::Kind::text, 1),
                                            file("u2.txt", DariVado::Kind::text), cloud});
    EXPECT_EQ(names(samples), (QStringList {"d.txt", "u1.txt", "u2.txt"}));
}
