/*
 * Tests the questions that offer to merge folders with similar names. merges compares the planned
 * buckets with the names of folders that already exist and returns groups; its last argument says
 * whether existing folders may be merged with each other. The user's choice goes to apply, which
 * returns a changed plan and also records the chosen name and its aliases in remembered.projects,
 * or to keepApart, which silences that group. adoptingExisting comes before the questions and
 * gives planned folders the spelling found on disk.
 */
#include "QuestionFixtures.h"

using namespace QuestionFixtures;
using namespace SmartQuestions;

namespace {

class MergeQuestions : public QuestionsTest {};

VizeVuzi planOf(std::vector<Bucket> buckets)
{
    VizeVuzi plan;
    plan.buckets = std::move(buckets);
    return plan;
}

} // namespace

TEST_F(MergeQuestions, PlannedFoldersAloneNeverMakeAQuestion)
{
    const VizeVuzi plan = planOf({bucket("Documents"), bucket("Docs")});
    // The two names are alike, but neither folder exists yet, so there is nothing to ask.
    EXPECT_TRUE(merges(plan, {}, true).empty());

    // An existing folder alike to both brings all three into one question.
    const auto found = merges(plan, {"Paperwork"}, true);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].names, QStringList({"Documents", "Docs", "Paperwork"}));
    EXPECT_EQ(found[0].bucketIDs.size(), 2u);
    // The signature is the sorted keys joined by bars, so it does not depend on the order of names
    // above.
    EXPECT_EQ(found[0].signature, "docs|documents|paperwork");
}

TEST_F(MergeQuestions, PlannedFolderAndExistingFolder)
{
    const VizeVuzi plan = planOf({bucket("Documents", {QUuid::createUuid(), QUuid::createUuid()})});
    const auto found = merges(plan, {"Docs"}, true);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].names, QStringList({"Documents", "Docs"}));
    EXPECT_EQ(found[0].folders, QStringList({"Docs"}));
    // An existing folder's name is preferred, even though the planned "Documents" is longer.
    EXPECT_EQ(found[0].suggested, "Docs");
    EXPECT_EQ(found[0].fileCount, 2);

    // The last list holds the folders that exist. Choosing one of them only renames the planned
    // bucket, so its files go there and no folder has to move.
    const VizeVuzi merged = apply(found[0], "Docs", plan, remembered.projects, {"Docs"});
    ASSERT_EQ(merged.buckets.size(), 1u);
    EXPECT_EQ(merged.buckets[0].name, "Docs");
    EXPECT_EQ(merged.buckets[0].reason, "Merged: Documents, Docs");
    EXPECT_EQ(merged.buckets[0].itemIDs, plan.buckets[0].itemIDs);
    EXPECT_TRUE(merged.folderMerges.empty());
    const auto projects = remembered.projects.all();
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0].name, "Docs");
    // Applying a merge also teaches the known projects: the chosen name becomes the project and
    // the other names its aliases.
    EXPECT_EQ(projects[0].aliases, QStringList({"Documents"}));
}

TEST_F(MergeQuestions, ProjectAgainstExistingFolder)
{
    const VizeVuzi plan = planOf({bucket("Projects / Acme")});
    // Same key, one of each: the plan simply adopts the folder's own spelling.
    EXPECT_TRUE(merges(plan, {"acme"}, true).empty());
    // Adopting replaces the whole "Projects / Acme" with the plain existing folder, not just the
    // capitals.
    EXPECT_EQ(adoptingExisting(plan, {"acme"}).buckets[0].name, "acme");

    const auto found = merges(plan, {"Acme Corp"}, true);
    ASSERT_EQ(found.size(), 1u);
    // A project is compared and shown without its "Projects / " part.
    EXPECT_EQ(found[0].names, QStringList({"Acme", "Acme Corp"}));
    EXPECT_EQ(found[0].suggested, "Acme Corp");

    const VizeVuzi intoExisting = apply(found[0], "Acme Corp", plan, remembered.projects, {"Acme Corp"});
    EXPECT_EQ(intoExisting.buckets[0].name, "Acme Corp");
    EXPECT_TRUE(intoExisting.folderMerges.empty());
    EXPECT_EQ(remembered.projects.all().at(0).name, "Acme Corp");
    EXPECT_EQ(remembered.projects.all().at(0).aliases, QStringList({"Acme"}));

    // Forgets what the apply above recorded, so at(0) below is the project recorded by the next
    // one.
    knowProjects({});
    const VizeVuzi intoProject = apply(found[0], "Acme", plan, remembered.projects, {"Acme Corp"});
    EXPECT_EQ(intoProject.buckets[0].name, "Projects / Acme");
    ASSERT_EQ(intoProject.folderMerges.size(), 1u);
    // With the planned name chosen, the existing folder is the one that must move, so the plan
    // gets a folder merge from the old name to the full new path.
    EXPECT_EQ(intoProject.folderMerges[0], (VizeVuzi::FolderMerge {"Acme Corp", "Projects / Acme"}));
    EXPECT_EQ(remembered.projects.all().at(0).name, "Acme");
    EXPECT_EQ(remembered.projects.all().at(0).aliases, QStringList({"Acme Corp"}));
    // The plan it was given is never changed.
    EXPECT_EQ(plan.buckets[0].name, "Projects / Acme");
}

TEST_F(MergeQuestions, ExistingFoldersOnlyWhenTheyMayMerge)
{
    VizeVuzi plan = planOf({bucket("Projects / Acme", {QUuid::createUuid(), QUuid::createUuid()})});
    const QStringList folders {"Docs", "Documents", "Paperwork", "Acme Corp"};
    // With false, existing folders are not offered for merging with each other. Docs, Documents
    // and Paperwork raise no question, while Acme Corp still does because a planned project is
    // part of its group.
    const auto onDrive = merges(plan, folders, false);
    ASSERT_EQ(onDrive.size(), 1u); // the project's question stays
    EXPECT_EQ(onDrive[0].suggested, "Acme Corp");

    const auto local = merges(plan, folders, true);
    ASSERT_EQ(local.size(), 2u);
    EXPECT_EQ(local[0].fileCount, 2); // questions that move files first
    EXPECT_EQ(local[1].fileCount, 0);
    EXPECT_TRUE(local[1].bucketIDs.empty());
    EXPECT_EQ(local[1].signature, "docs|documents|paperwork");
    // Documents and Paperwork both have nine letters.
    EXPECT_EQ(local[1].suggested, "Documents"); // the first of the two longest
}

TEST_F(MergeQuestions, SuggestedIsTheLongestExistingName)
{
    const auto found = merges(planOf({bucket("acme corp")}), {"Acme Corp", "Acme"}, true);
    ASSERT_EQ(found.size(), 1u);
    // "acme corp" and "Acme Corp" share a key and are listed once, in the plan's spelling. The
    // suggestion still uses the spelling of the folder that exists.
    EXPECT_EQ(found[0].names, QStringList({"acme corp", "Acme"}));
    EXPECT_EQ(found[0].suggested, "Acme Corp");
}

TEST_F(MergeQuestions, LikenessChainsThroughAGroup)
{
    // Acme and AcmeCorps are not alike themselves (4/9), but each is alike to AcmeCorp.
    const auto found = merges(planOf({bucket("Projects / Acme")}), {"AcmeCorp", "AcmeCorps", "Unrelated"}, true);
    ASSERT_EQ(found.size(), 1u);
    // AcmeCorp links the other two into one group; Unrelated is alike to none of them and stays
    // out.
    EXPECT_EQ(found[0].names, QStringList({"Acme", "AcmeCorp", "AcmeCorps"}));
}

TEST_F(MergeQuestions, KeptApartUntilTheGroupChanges)
{
    const VizeVuzi plan = planOf({bucket("Projects / Acme")});
    const auto first = merges(plan, {"Acme Corp"}, true);
    ASSERT_EQ(first.size(), 1u);
    keepApart(first[0]);
    EXPECT_TRUE(merges(plan, {"Acme Corp"}, true).empty());
    // The new folder changes the signature, so this counts as a group not yet declined.
    EXPECT_EQ(merges(plan, {"Acme Corp", "AcmeCo"}, true).size(), 1u);
    // Only the declined group is stored. Asking about the larger one saves nothing.
    EXPECT_EQ(defaults.stringList("keptApartNames"), QStringList({"acme|acmecorp"}));
}

TEST_F(MergeQuestions, FoldersInsideASubfolderNeverTakePart)
{
    Bucket inside = bucket("Projects / Acme");
    inside.base = QStringLiteral("/home/user/Downloads/Work");
    EXPECT_TRUE(merges(planOf({inside}), {"Acme Corp"}, true).empty());
    // A disabled folder is left out in the same way as one inside a subfolder.
    Bucket off = bucket("Projects / Acme");
    off.isEnabled = false;
    EXPECT_TRUE(merges(planOf({off}), {"Acme Corp"}, true).empty());
}

TEST_F(MergeQuestions, ChosenNamesAreMadeSafe)
{
    const VizeVuzi plan = planOf({bucket("Documents")});
    const Merge merge = merges(plan, {"Docs"}, true).at(0);
    // A slash would turn one name into two nested folders, so it becomes a hyphen.
    EXPECT_EQ(apply(merge, "Clients/Acme", plan, remembered.projects, {"Docs"}).buckets[0].name, "Clients-Acme");
    // A blank name leaves the planned folder under its own name.
    EXPECT_EQ(apply(merge, "   ", plan, remembered.projects, {"Docs"}).buckets[0].name, "Documents");
    // A typed name may never climb out of the tidied folder.
    const VizeVuzi climbing = apply(merge, "..", plan, remembered.projects, {"Docs"});
    EXPECT_EQ(climbing.buckets[0].name, "Documents");
    EXPECT_TRUE(climbing.folderMerges.empty());
}

TEST_F(MergeQuestions, NoFolderMergeWhereFoldersCannotMerge)
{
    const VizeVuzi plan = planOf({bucket("Projects / Acme")});
    const Merge merge = merges(plan, {"Acme Corp"}, false).at(0);
    // The last argument matches the false given to merges. The same choice with merging allowed
    // adds a folder merge; here only the bucket's name is settled and Acme Corp stays where it is.
    const VizeVuzi merged = apply(merge, "Acme", plan, remembered.projects, {"Acme Corp"}, false);
    EXPECT_EQ(merged.buckets[0].name, "Projects / Acme");
    EXPECT_TRUE(merged.folderMerges.empty());
}

TEST_F(MergeQuestions, ExistingProjectsFolderKeepsItsSpelling)
{
    // File names are case-sensitive here: "Projects" beside "projects" would be a second folder.
    const VizeVuzi plan = planOf({bucket("Projects / Acme"), bucket("Projects / Zentro")});
    const QStringList folders {"projects", "Acme Corp"};
    const VizeVuzi adopted = adoptingExisting(plan, folders);
    // The spelling is taken over for both projects, although neither has a folder of its own yet.
    EXPECT_EQ(names(adopted), QStringList({"projects / Acme", "projects / Zentro"}));
    // The lower-case parent must still count as a project, or the merge question below would treat
    // the folder differently.
    EXPECT_TRUE(isProject(adopted.buckets[0]));

    const Merge merge = merges(adopted, folders, true).at(0);
    const VizeVuzi merged = apply(merge, "Acme", adopted, remembered.projects, folders);
    EXPECT_EQ(merged.buckets[0].name, "projects / Acme");
    // The target must be the same path as the bucket's name, so the old folder and the newly
    // sorted files end up together.
    EXPECT_EQ(merged.folderMerges.at(0).into, "projects / Acme");

    // Where "Projects" itself exists it wins over other spellings.
    EXPECT_EQ(names(adoptingExisting(plan, {"projects", "Projects"})), names(plan));
}
