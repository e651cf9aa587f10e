/*
 * Feeds hand-made maps from path to contents into the folder checks and compares the verdict lines
 * word for word, so a change of wording there must be made here too. Nothing is read from disk;
 * the short strings merely need to be equal or different. After a sort the verdicts ask whether
 * the contents still exist at some path, while after Undo path and contents must both match. The
 * try-out verdicts overlook a .DS_Store, the demo ones do not.
 */
#include "demo/FolderCheck.h"

#include <gtest/gtest.h>

using FolderCheck::Print;

namespace {

// Six files, two of them with the same contents.
const Print start {{"/a.pdf", "1"}, {"/b.png", "2"}, {"/c.txt", "3"}, {"/copy.txt", "3"}, {"/d.zip", "4"}, {"/e.mov", "5"}};

} // namespace

// Moved counts the files of the start that no longer have their contents at their old path. In the
// first case only /d.zip stayed, so 5 moved. In the second, /copy.txt is gone, which counts as 1
// moved, but its contents live on in /c.txt and nothing is lost.
TEST(FolderCheck, SortVerdictsCompareContentsWherever)
{
    struct Case {
        const char* what;
        Print now;
        QStringList tryLines;
        QString demoLine;
    };
    // Lost files are counted by path, so /c.txt and /copy.txt make two although they share
    // contents; that gives 6, of which the first five are named and /e.mov is left out. The demo
    // line also turns false when contents appear that the start did not have, as the "6" in the
    // last case.
    const Case cases[] = {
        {"moved and renamed, one copy set aside",
            {{"/Docs/a.pdf", "1"}, {"/Pictures/b.png", "2"}, {"/Notes/c.txt", "3"}, {"/Duplicates/copy.txt", "3"}, {"/d.zip", "4"},
                {"/Videos/Clip from June.mov", "5"}},
            {"after: 6 files; TRY OK: every file is still there", "moved: 5 files are in new places"},
            "after sorting: 6 files, all still there: true"},
        {"one of two copies gone: its contents are still there",
            {{"/a.pdf", "1"}, {"/b.png", "2"}, {"/c.txt", "3"}, {"/d.zip", "4"}, {"/e.mov", "5"}},
            {"after: 5 files; TRY OK: every file is still there", "moved: 1 files are in new places"},
            "after sorting: 5 files, all still there: true"},
        {"contents lost, named in code-unit order, five at most",
            {{"/x", "9"}},
            {"after: 1 files; TRY PROBLEM: 6 files' contents not found: /a.pdf, /b.png, /c.txt, /copy.txt, /d.zip",
                "moved: 6 files are in new places"},
            "after sorting: 1 files, all still there: false"},
        {"a file manager's .DS_Store turns up",
            {{"/a.pdf", "1"}, {"/b.png", "2"}, {"/c.txt", "3"}, {"/copy.txt", "3"}, {"/d.zip", "4"}, {"/e.mov", "5"}, {"/.DS_Store", "6"}},
            {"after: 7 files; TRY OK: every file is still there", "moved: 0 files are in new places"},
            "after sorting: 7 files, all still there: false"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderCheck::tryAfterSort(start, c.now), c.tryLines) << c.what;
        EXPECT_EQ(FolderCheck::afterSorting(start, c.now), c.demoLine) << c.what;
    }
}

// The start has two files and both left their paths, hence 2 moved, but the missing .DS_Store is
// not reported as lost. After Undo it drops out of the total as well, which is why the line says 1
// file.
TEST(FolderCheck, ADotDSStoreOfTheStartIsNeverLostButCountsAsMoved)
{
    const Print withStore {{"/a.pdf", "1"}, {"/Sub/.DS_Store", "7"}};
    EXPECT_EQ(FolderCheck::tryAfterSort(withStore, {{"/Docs/a.pdf", "1"}}),
        (QStringList {"after: 1 files; TRY OK: every file is still there", "moved: 2 files are in new places"}));
    EXPECT_EQ(FolderCheck::tryAfterUndo(withStore, {{"/a.pdf", "1"}}), "UNDO OK: all 1 files are back exactly where they were");
}

TEST(FolderCheck, UndoVerdictsComparePathsAndContents)
{
    EXPECT_EQ(FolderCheck::tryAfterUndo(start, start), "UNDO OK: all 6 files are back exactly where they were");
    EXPECT_EQ(FolderCheck::afterUndo(start, start), "DEMO OK: Undo restored every file to its original place");

    Print deleted = start;
    deleted.erase("/c.txt");
    // The same contents are still in /copy.txt, which would satisfy the check after a sort; Undo
    // has to bring back the path too.
    EXPECT_EQ(FolderCheck::tryAfterUndo(start, deleted), "UNDO PROBLEM: 1 not back, 0 extra: /c.txt");

    // Left in its folder, changed in place, and a new file: all named together, sorted.
    Print messy = start;
    messy.erase("/e.mov");
    messy["/Videos/e.mov"] = "5";
    messy["/a.pdf"] = "changed";
    messy["/.DS_Store"] = "8";
    // Not back are /a.pdf, whose contents changed, and /e.mov; /Videos/e.mov is the one extra. A
    // file changed in place is named once, not also as an extra, and /.DS_Store is passed over.
    // Capitals sort before small letters, so /Videos comes first.
    EXPECT_EQ(FolderCheck::tryAfterUndo(start, messy), "UNDO PROBLEM: 2 not back, 1 extra: /Videos/e.mov, /a.pdf, /e.mov");
    EXPECT_EQ(FolderCheck::afterUndo(start, messy), "DEMO PROBLEM: the folder differs after Undo");

    // A .DS_Store that turns up is no reason for a try-out problem, but the demo compares the whole folder.
    Print finder = start;
    finder["/.DS_Store"] = "8";
    EXPECT_EQ(FolderCheck::tryAfterUndo(start, finder), "UNDO OK: all 6 files are back exactly where they were");
    EXPECT_EQ(FolderCheck::afterUndo(start, finder), "DEMO PROBLEM: the folder differs after Undo");
}

TEST(FolderCheck, CopiesCountedInsideTheDuplicatesFolderOnly)
{
    const Print now {{"/a.pdf", "1"}, {"/b.png", "2"}, {"/c.txt", "3"}, {"/Duplicates/copy.txt", "3"}, {"/Duplicates/Old/copy 2.txt", "3"},
        {"/d.zip", "4"}, {"/e.mov", "5"}, {"/Not Duplicates/x", "5"}};
    // A subfolder of Duplicates counts, so both copies are found there. "/Not Duplicates/x" must
    // not match, although its name ends in the same word.
    EXPECT_EQ(FolderCheck::duplicatesMoved(start, now), "duplicates moved: 2 copies in the Duplicates folder, all files still there: true");
}
