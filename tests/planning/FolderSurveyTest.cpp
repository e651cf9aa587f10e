/*
 * Surveys temporary folders and checks the file count, the groups, the summary line and the mess
 * score that come out. The summary and score are also tried on counts set by hand, without a disk.
 * The Arabic checks change a language shared by the whole run, so each one switches it back to
 * English.
 */
#include "common/TestSupport.h"
#include "core/L.h"
#include "planning/FolderSurvey.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString folderWith(const QTemporaryDir& dir, const QStringList& names)
{
    // Ten bytes a file: the 60 bytes expected further down are six counted files, with the hidden
    // one and the partial download left out.
    for (const QString& name : names)
        EXPECT_TRUE(TestSupport::writeFile(dir.filePath(name), "0123456789"));
    return dir.path();
}

} // namespace

TEST(FolderSurvey, EmptyAndUnlistableFolders)
{
    QTemporaryDir dir;
    const auto empty = FolderSurvey::take(dir.path());
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->files, 0);
    EXPECT_EQ(empty->summary(), "Already tidy");
    EXPECT_EQ(empty->mess(), 0.0);
    // The words are made when asked for, so the survey already taken answers in the new language.
    L::fixLanguageForRun(true);
    EXPECT_EQ(empty->summary(), QStringLiteral("مرتّب بالفعل"));
    L::fixLanguageForRun(false);

    // A missing path or a plain file gives no survey at all, unlike an empty folder, which gives
    // one with zero files.
    EXPECT_FALSE(FolderSurvey::take(dir.filePath("missing")).has_value());
    TestSupport::writeFile(dir.filePath("plain.txt"), "x");
    EXPECT_FALSE(FolderSurvey::take(dir.filePath("plain.txt")).has_value());
}

TEST(FolderSurvey, CountsGroupsNamesAndBytes)
{
    QTemporaryDir dir;
    const QString folder = folderWith(dir, {"Screenshot 2025-01-02 at 10.00.00.png", "CleanShot 2024.png", "IMG_1234.jpg",
                                            "report.pdf", "debian-12.iso", "notes.zip", ".hidden.txt", "half.iso.crdownload"});
    QDir(folder).mkdir("sub");
    const auto survey = FolderSurvey::take(folder);
    ASSERT_TRUE(survey.has_value());
    EXPECT_EQ(survey->files, 6); // no hidden file, folder or partial download
    EXPECT_EQ(survey->screenshots, 2); // CleanShot counts by its name, not also as a picture
    EXPECT_EQ(survey->pictures, 1);
    EXPECT_EQ(survey->documents, 1);
    EXPECT_EQ(survey->installers, 1);
    EXPECT_EQ(survey->unclearNames, 3); // IMG_1234 and the two capture names, apart from their groups
    EXPECT_EQ(survey->bytes, 60);
    // png, jpg, pdf, iso and zip make five.
    EXPECT_EQ(survey->samples.size(), 6u); // each extension once, then the second png
    EXPECT_EQ(survey->summary(), "2 screenshots · 1 picture · 1 document");
}

TEST(FolderSurvey, SummaryAndMess)
{
    FolderSurvey survey;
    survey.files = 4;
    survey.installers = 3;
    EXPECT_EQ(survey.summary(), "3 installers");
    survey.screenshots = survey.pictures = survey.documents = 1;
    // Only three groups fit, in a fixed order, so the 3 installers drop out until the screenshots
    // are gone.
    EXPECT_EQ(survey.summary(), "1 screenshot · 1 picture · 1 document");
    survey.screenshots = 0;
    EXPECT_EQ(survey.summary(), "1 picture · 1 document · 3 installers");
    L::fixLanguageForRun(true);
    survey.pictures = 2;
    survey.installers = 12;
    EXPECT_EQ(survey.summary(), "صورتان — مستند واحد — ١٢ حزمة تثبيت");
    L::fixLanguageForRun(false);
    FolderSurvey archives;
    archives.files = 60;
    // Files outside the named groups give no words; "Already tidy" is for a folder with no files.
    EXPECT_EQ(archives.summary(), "");
    EXPECT_EQ(archives.mess(), 0.5);
    archives.files = 240;
    // Four times the files only doubles the score: it stops at 1.0.
    EXPECT_EQ(archives.mess(), 1.0);
}
