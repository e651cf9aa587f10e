#include "PlanningRecords.h"
#include "core/Defaults.h"
#include "planning/KnownProjects.h"
#include "reading/PictureLooks.h"
#include "planning/ProjectLooks.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace PlanningRecords;

namespace {

class ProjectLooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Defaults::replaceStandard(&defaults);
        KnownProjects::resetCache();
        Looks::resetCache();
    }
    void TearDown() override
    {
        Looks::setMemoryStore(std::nullopt);
        KnownProjects::resetCache();
        Looks::resetCache();
        Defaults::replaceStandard(nullptr);
    }

    Defaults defaults;
};

// A unit vector at `distance` from (1, 0).
QByteArray at(float distance)
{
    const float angle = 2.0f * std::asin(distance / 2.0f);
    return Looks::data({std::cos(angle), std::sin(angle)});
}

DariVado withLook(const QString& name, const QByteArray& look)
{
    DariVado file = record(name, DariVado::Kind::image);
    file.look = look;
    return file;
}

} // namespace

TEST_F(ProjectLooksTest, NearestProjectWithinSameness)
{
    const Looks::Map map {{"Near", {at(0.5f), at(0.349f)}}, {"Far", {at(0.35f)}}, {"Empty", {}}};
    EXPECT_EQ(Looks::whose(withLook("x.png", at(0.0f)), map), "Near");
    EXPECT_FALSE(Looks::whose(withLook("x.png", at(0.0f)), {{"Far", {at(0.35f)}}}).has_value());
    EXPECT_FALSE(Looks::whose(record("no look.png", DariVado::Kind::image), map).has_value());
}

TEST_F(ProjectLooksTest, LearningSkipsSameLooksAndKeepsTheNewest)
{
    Looks::learn(at(0.0f), "Alpha");
    Looks::learn(at(0.0f), "Alpha");
    Looks::learn(at(0.079f), "Alpha");
    EXPECT_EQ(Looks::all().value("Alpha").size(), 1);
    Looks::learn(at(0.0801f), "Alpha");
    EXPECT_EQ(Looks::all().value("Alpha").size(), 2);

    for (int i = 0; i < 24; ++i)
        Looks::learn(at(0.1f * float(i + 2)), "Beta");
    const auto beta = Looks::all().value("Beta");
    ASSERT_EQ(beta.size(), 24);
    Looks::learn(at(0.05f), "Beta"); // 25th: the oldest goes
    const auto after = Looks::all().value("Beta");
    EXPECT_EQ(after.size(), 24);
    EXPECT_EQ(after.front(), beta[1]);
    EXPECT_EQ(after.back(), at(0.05f));

    // Stored in the defaults and read back.
    Looks::resetCache();
    EXPECT_EQ(Looks::all().value("Beta"), after);
}

TEST_F(ProjectLooksTest, LearnsFromNamesThatMentionAProject)
{
    KnownProjects::setAll({{"Alpha", {}}, {"Alpha Beta", {}}});
    Looks::learn(std::vector<DariVado> {withLook("alpha_moodboard.png", at(0.0f)),
                                        record("alpha_nolook.png", DariVado::Kind::image)});
    const Looks::Map map = Looks::all();
    EXPECT_EQ(map.value("Alpha").size(), 1);
    EXPECT_FALSE(map.contains("Alpha Beta"));
}

TEST_F(ProjectLooksTest, DamagedEntriesAndDemoStore)
{
    defaults.set("projectLooks", nlohmann::json::parse(R"({
        "Alpha": [")" + at(0.0f).toBase64().toStdString() + R"("],
        "Broken": ["***"],
        "NotAList": 5
    })"));
    Looks::Map map = Looks::all();
    EXPECT_EQ(map.keys(), QStringList {"Alpha"});

    // A demo run neither reads nor writes the stored looks.
    Looks::setMemoryStore(Looks::Map {});
    EXPECT_TRUE(Looks::all().isEmpty());
    Looks::learn(at(1.0f), "Demo");
    EXPECT_EQ(Looks::all().size(), 1);
    EXPECT_FALSE(defaults.value("projectLooks").contains("Demo"));
    Looks::setMemoryStore(std::nullopt);
    EXPECT_EQ(Looks::all().keys(), QStringList {"Alpha"});
}
