/*
 * Checks how rules match file names, how a rule's folder text becomes a path, and how the rule and
 * watched-folder lists are stored. The storage tests use real files in a temporary folder: they
 * write through the store or straight to its paths, then compare what the store reads back and the
 * raw bytes on disk. Changes are announced over the process-wide EventHub, so a counter has to
 * exist before the call it is meant to count.
 */
#include "common/TestSupport.h"
#include "core/EventHub.h"
#include "planning/RuleStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Each test gets its own support folder and a store over it.
struct OwnSupport {
    // Declared before the store because members are initialised in this order and the store's path
    // comes from dir; on destruction the store goes first, before its folder is removed.
    QTemporaryDir dir;
    RuleStore store {SupportFolder {dir.path() + "/Support", false}};
};

// Counts the announcements of a rules or watched-folders change.
struct ChangeCount {
    // Passing context as the receiver ties the connection to this object's life: when the struct
    // goes, the shared hub drops the lambda, which would otherwise write through a dangling this.
    ChangeCount() { QObject::connect(&EventHub::shared(), &EventHub::rulesChanged, &context, [this] { ++count; }); }
    QObject context;
    int count = 0;
};

Rule rule(const QString& pattern, const QString& folder = "Sorted")
{
    Rule r;
    r.pattern = pattern;
    r.folder = folder;
    return r;
}

} // namespace

TEST(Rule, MatchesNamesAsWrittenOrByWildcard)
{
    // A pattern without wildcards may stand anywhere in the name, with case, accents and outer
    // spaces ignored, so "facture" finds "Facturé_03.pdf". One with wildcards has to cover the
    // whole name, which is why "inv*" misses "My invoice.pdf". Blank patterns match nothing, and
    // digits are equal across scripts.
    const std::tuple<QString, QString, bool> cases[] = {
        {"   ", "anything.pdf", false},
        {"", "anything.pdf", false},
        {"  INVOICE ", "invoice_march.pdf", true},
        {"facture", "Facturé_03.pdf", true},
        {"report?.pdf", "Report1.pdf", true},
        {"report?.pdf", "Report12.pdf", false},
        {"report?.pdf", "reporté.pdf", true}, // one letter, not one byte
        {"*.PDF", "a.pdf", true},
        {"*.dmg", "Setup.dmg", true},
        {"inv*", "My invoice.pdf", false},
        {"*[0-9].txt", "notes3.txt", true},
        {"*", ".hidden", true},
        {"٢٠٢٤", "taxes 2024.pdf", true},
        {"2024", "taxes ۲۰۲۴.pdf", true},
        {"*٢٠٢٤*", "taxes 2024.pdf", true},
    };
    for (const auto& [pattern, name, expected] : cases)
        EXPECT_EQ(rule(pattern).matches(name), expected) << pattern.toStdString() << " / " << name.toStdString();
    EXPECT_EQ(rule("inv", "Money / Bills").summary(), QString::fromUtf8("\"inv\" → Money / Bills"));
}

TEST(RuleStore, DestinationOfAFolderText)
{
    const QString home = QDir::homePath();
    // A slash with spaces around it separates levels, so "Projects / Alpha" becomes two folders,
    // while the bare slash in "a/b" turns into a dash. Text starting with / or ~ ignores the root.
    // Parts lose outer spaces and leading dots; when nothing usable is left, as with "..", Sorted
    // is used.
    const std::pair<QString, QString> cases[] = {
        {"~/Archive", home + "/Archive"},
        {"~", home},
        {"/srv/files/Bills", "/srv/files/Bills"},
        {"/data/../etc", "/etc"},
        {"Projects / Alpha", "/root/Projects/Alpha"},
        {"a/b", "/root/a-b"},
        {"", "/root/Sorted"},
        {"..", "/root/Sorted"},
        {" .hidden / 2024 ", "/root/hidden/2024"},
    };
    for (const auto& [folder, expected] : cases)
        EXPECT_EQ(RuleStore::destination(folder, "/root"), expected) << folder.toStdString();
}

TEST(RuleStore, RulesRoundTripInTheStoredForm)
{
    OwnSupport support;
    ChangeCount changed;
    EXPECT_TRUE(support.store.rules().empty());

    Rule first = rule("invoice", "Money / Bills");
    first.id = QUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}");
    Rule second = rule("*.dmg", "~/Installers");
    second.isEnabled = false;
    support.store.setRules({first, second});

    EXPECT_EQ(changed.count, 1);
    // Compared byte for byte, so key order, spacing, unescaped slashes and the upper-case id are
    // part of the format. The second rule's id is generated and has to be spliced in.
    EXPECT_EQ(readFile(support.store.rulesPath()),
              QByteArray(R"([{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","pattern":"invoice","folder":"Money / Bills",)"
                         R"("isEnabled":true},{"id":")")
                  + second.id.toString(QUuid::WithoutBraces).toUpper().toUtf8()
                  + R"(","pattern":"*.dmg","folder":"~/Installers","isEnabled":false}])");
    EXPECT_EQ(support.store.rules(), (std::vector<Rule> {first, second}));
}

TEST(RuleStore, DamagedFilesReadAsEmptyAndAreKeptWhenReplaced)
{
    OwnSupport support;
    // No file is a whole read of no rules; an empty list too.
    EXPECT_TRUE(support.store.read().whole);
    writeFile(support.store.rulesPath(), "[]");
    EXPECT_TRUE(support.store.read().whole);
    // Lower-case ids are accepted; a rule with a missing key or a wrong type is
    // left out without losing the others; unknown keys are ignored.
    writeFile(support.store.rulesPath(),
              R"([{"pattern":"a","folder":"A","isEnabled":true,"id":"0f8fad5b-d9cb-469f-a165-70867728950e","x":1},)"
              R"({"id":"1f8fad5b-d9cb-469f-a165-70867728950e","pattern":"b","folder":"B"},)"
              R"({"id":"2f8fad5b-d9cb-469f-a165-70867728950e","pattern":"c","folder":"C","isEnabled":"yes"},)"
              R"({"id":"not-a-uuid","pattern":"d","folder":"D","isEnabled":true}])");
    const QByteArray partlyDamaged = readFile(support.store.rulesPath());
    EXPECT_FALSE(support.store.read().whole);
    const std::vector<Rule> kept = support.store.rules();
    // Just the first entry decodes: b has no isEnabled, c has a string there, and d has an id that
    // is no UUID.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].pattern, "a");
    EXPECT_EQ(kept[0].id, QUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    // Saving drops the rules that did not decode, but never their only copy.
    support.store.setRules(kept);
    EXPECT_EQ(readFile(support.store.rulesPath() + ".damaged"), partlyDamaged);

    const QByteArray garbage = "[{\"id\": tru";
    writeFile(support.store.rulesPath(), garbage);
    // Valid JSON of the wrong shape, an object instead of a list, unlike the cut-off text above;
    // both have to read as empty.
    writeFile(support.store.watchedPath(), "{\"not\":\"a list\"}");
    EXPECT_TRUE(support.store.rules().empty());
    EXPECT_FALSE(support.store.read().whole);
    EXPECT_TRUE(support.store.watchedFolders().isEmpty());
    EXPECT_EQ(readFile(support.store.rulesPath()), garbage); // reading never rewrites

    support.store.setRules({rule("new")});
    EXPECT_EQ(support.store.rules().size(), 1u);
    EXPECT_TRUE(support.store.read().whole);
    EXPECT_EQ(readFile(support.store.rulesPath() + ".damaged"), garbage);
}

// A write that fails says so, keeps the old file and is still announced, so
// listeners read the list the store really holds.
TEST(RuleStore, AFailedWriteSaysSo)
{
    OwnSupport support;
    EXPECT_TRUE(support.store.setRules({rule("kept")}));
    // A plain file as a path component makes creating the folder fail even for root, which
    // permission bits would not.
    writeFile(support.dir.path() + "/blocked", "a file where the folder should be");
    RuleStore blocked {SupportFolder {support.dir.path() + "/blocked/Support", false}};
    ChangeCount changes;
    EXPECT_FALSE(blocked.setRules({rule("lost")}));
    EXPECT_EQ(changes.count, 1);
    EXPECT_TRUE(blocked.rules().empty());

    // A disk that fills up halfway through the new file keeps the old one whole.
    const QByteArray before = readFile(support.store.rulesPath());
    bool stored = true;
    {
        // The limit is eight bytes above the old size, less than the second rule's pattern alone
        // needs. The block ends the object's life before the file is read back.
        const TestSupport::DiskFullPast full(before.size() + 8);
        stored = support.store.setRules({rule("kept"), rule("a rule that needs more room than the disk has left")});
    }
    EXPECT_FALSE(stored);
    EXPECT_EQ(readFile(support.store.rulesPath()), before);
    // Neither a half-written temporary file nor a .damaged copy may be left beside the rules.
    EXPECT_EQ(QDir(support.dir.path() + "/Support").entryList(QDir::Files), QStringList {"rules.json"});
}

TEST(RuleStore, WatchedFoldersRoundTripAndAnnounceTheChange)
{
    OwnSupport support;
    ChangeCount changed;
    EXPECT_TRUE(support.store.watchedFolders().isEmpty());
    const QStringList folders {"/home/me/Downloads", "/home/me/Desktop/ملفات"};
    support.store.setWatchedFolders(folders);
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(support.store.watchedFolders(), folders);
    EXPECT_EQ(readFile(support.store.watchedPath()), QString(R"(["/home/me/Downloads","/home/me/Desktop/ملفات"])").toUtf8());

    // While memory is in use the list is kept apart from the file, so switching back shows the
    // folders saved earlier, not /elsewhere.
    support.store.useMemory(true);
    support.store.setWatchedFolders({"/elsewhere"});
    EXPECT_EQ(support.store.watchedFolders(), QStringList {"/elsewhere"});
    support.store.useMemory(false);
    EXPECT_EQ(support.store.watchedFolders(), folders);
}
