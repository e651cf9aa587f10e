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
    Defaults defaults;
    Looks::Store store {defaults};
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
    file.editFindings().look = look;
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
    store.learn(at(0.0f), "Alpha");
    store.learn(at(0.0f), "Alpha");
    store.learn(at(0.079f), "Alpha");
    EXPECT_EQ(store.all().value("Alpha").size(), 1);
    store.learn(at(0.0801f), "Alpha");
    EXPECT_EQ(store.all().value("Alpha").size(), 2);

    for (int i = 0; i < 24; ++i)
        store.learn(at(0.1f * float(i + 2)), "Beta");
    const auto beta = store.all().value("Beta");
    ASSERT_EQ(beta.size(), 24);
    store.learn(at(0.05f), "Beta"); // 25th: the oldest goes
    const auto after = store.all().value("Beta");
    EXPECT_EQ(after.size(), 24);
    EXPECT_EQ(after.front(), beta[1]);
    EXPECT_EQ(after.back(), at(0.05f));

    // Stored in the defaults and read back.
    store.reload();
    EXPECT_EQ(store.all().value("Beta"), after);
}

TEST_F(ProjectLooksTest, LearnsFromNamesThatMentionAProject)
{
    store.learn(std::vector<DariVado> {withLook("alpha_moodboard.png", at(0.0f)),
                                       record("alpha_nolook.png", DariVado::Kind::image)},
                {{"Alpha", {}}, {"Alpha Beta", {}}});
    const Looks::Map map = store.all();
    EXPECT_EQ(map.value("Alpha").size(), 1);
    EXPECT_FALSE(map.contains("Alpha Beta"));
}

TEST_F(ProjectLooksTest, DamagedEntriesAndAStoreOfItsOwn)
{
    defaults.set("projectLooks", nlohmann::json::parse(R"({
        "Alpha": [")" + at(0.0f).toBase64().toStdString() + R"("],
        "Broken": ["***"],
        "NotAList": 5
    })"));
    Looks::Map map = store.all();
    EXPECT_EQ(map.keys(), QStringList {"Alpha"});

    // A store over another domain (a demo run's) neither reads nor writes these looks.
    Defaults demoDomain;
    Looks::Store demo(demoDomain);
    EXPECT_TRUE(demo.all().isEmpty());
    demo.learn(at(1.0f), "Demo");
    EXPECT_EQ(demo.all().size(), 1);
    EXPECT_FALSE(defaults.value("projectLooks").contains("Demo"));
    EXPECT_EQ(store.all().keys(), QStringList {"Alpha"});
}
