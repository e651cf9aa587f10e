/*
 * Checks when files that fit several projects equally well are gathered into one question, and
 * what choosing a project does to the plan. Tests hand each file its scores through torn(), and
 * shared() passes them on in place of a real project lookup. A file counts as torn when its best
 * two scores are less than 5 apart.
 */
#include "QuestionFixtures.h"

using namespace QuestionFixtures;
using namespace SmartQuestions;
using Kind = DariVado::Kind;

namespace {

// Scores stand in for what the known projects would give each file.
class SharedQuestions : public QuestionsTest {
protected:
    void torn(const DariVado& item, std::vector<KnownProjects::Match> matches) { scores.insert(item.id, std::move(matches)); }
    std::vector<Shared> shared(const VizeVuzi& plan, const std::vector<DariVado>& items, int atLeast = 3) const
    {
        // A file without scores gets an empty list and so matches no project.
        return SmartQuestions::shared(plan, items, atLeast, {[this](const DariVado& item) { return scores.value(item.id); }, {}, {}});
    }

    QHash<QUuid, std::vector<KnownProjects::Match>> scores;
};

// Orbis comes first in the list and is given the first score; a third project gets a score of 1.
std::vector<KnownProjects::Match> between(int first, int second, const char* third = nullptr)
{
    std::vector<KnownProjects::Match> matches {{"Orbis", {}, first}, {"Halden", {}, second}};
    if (third)
        matches.push_back({third, {}, 1});
    return matches;
}

} // namespace

TEST_F(SharedQuestions, GroupsOfTornFiles)
{
    std::vector<DariVado> items;
    for (int i = 0; i < 5; ++i)
        items.push_back(file(QString("board %1.png").arg(i), Kind::screenshot));
    for (int i = 0; i < 3; ++i)
        items.push_back(file(QString("shared %1.pdf").arg(i), Kind::pdf));
    items.push_back(file("sure.pdf", Kind::pdf));
    items.push_back(file("unticked.pdf", Kind::pdf));
    items.push_back(file("unplanned.pdf", Kind::pdf));
    for (int i = 0; i < 5; ++i)
        torn(items[size_t(i)], between(10, 8));
    for (int i = 5; i < 8; ++i)
        torn(items[size_t(i)], between(10, 6, "Verra"));
    torn(items[8], between(10, 5)); // beaten by exactly 5: not torn
    // This file and the next are torn, 10 against 9, but stay out for other reasons: one is
    // unticked, the other is in no bucket.
    torn(items[9], between(10, 9));
    torn(items[10], between(10, 9));
    VizeVuzi plan;
    std::vector<QUuid> planned = idsOf(items);
    planned.pop_back();
    plan.buckets = {bucket("Screenshots", planned)};
    plan.unticked.insert(items[9].id);

    const auto found = shared(plan, items);
    ASSERT_EQ(found.size(), 2u);
    // Alphabetical, although Orbis has the higher score.
    EXPECT_EQ(found[0].projects, QStringList({"Halden", "Orbis"}));
    EXPECT_EQ(found[0].itemIDs.size(), 5u);
    EXPECT_EQ(found[0].kind, "screenshots");
    EXPECT_EQ(found[1].projects, QStringList({"Halden", "Orbis", "Verra"}));
    EXPECT_EQ(found[1].kind, "files");
    // The groups have five and three files, so a minimum of six leaves none.
    EXPECT_EQ(shared(plan, items, 6).size(), 0u);
}

TEST_F(SharedQuestions, KindOfTheGroup)
{
    // Photos and screenshots together are "pictures"; a single photo among PDFs makes the group
    // "files".
    const std::vector<std::pair<std::vector<Kind>, QString>> cases {
        {{Kind::photo, Kind::photo, Kind::screenshot}, "pictures"},
        {{Kind::photo, Kind::pdf, Kind::pdf}, "files"},
    };
    for (const auto& [kinds, expected] : cases) {
        std::vector<DariVado> items;
        for (Kind kind : kinds) {
            items.push_back(file("x", kind));
            torn(items.back(), between(3, 3));
        }
        VizeVuzi plan;
        plan.buckets = {bucket("Photos", idsOf(items))};
        EXPECT_EQ(shared(plan, items).at(0).kind, expected);
    }
}

TEST_F(SharedQuestions, ChoosingAProject)
{
    const DariVado a = file("a.png", Kind::screenshot);
    const DariVado b = file("b.png", Kind::screenshot);
    const DariVado c = file("c.png", Kind::screenshot);
    for (const DariVado& item : {a, b, c})
        torn(item, between(4, 4));
    VizeVuzi plan;
    // The extra id keeps "Photos" alive once c has moved out, while "Screenshots" is emptied and
    // drops out of the plan.
    plan.buckets = {bucket("Screenshots", {a.id, b.id}), bucket("Projects / Halden"), bucket("Photos", {c.id, QUuid::createUuid()})};
    const Shared question = shared(plan, {a, b, c}).at(0);

    const VizeVuzi halden = apply(question, plan, "Halden");
    EXPECT_EQ(names(halden), QStringList({"Projects / Halden", "Photos"}));
    EXPECT_EQ(halden.buckets[0].itemIDs.size(), 4u);

    // Orbis has no bucket yet, so one is added at the end, and its parent takes the spelling of
    // the existing "projects" folder.
    const VizeVuzi orbis = apply(question, plan, "Orbis", {"projects"});
    EXPECT_EQ(names(orbis), QStringList({"Projects / Halden", "Photos", "projects / Orbis"}));
    EXPECT_EQ(orbis.buckets[2].reason, "You chose it");
    EXPECT_EQ(orbis.buckets[2].hue, 3);
    EXPECT_TRUE(remembered.projects.all().empty());
}
