/*
 * Exercises a key-value store kept in a JSON file, the lookup of the support folder, and the
 * configuration getters that read from a process-wide store. The store tests work in fresh
 * temporary directories and check results through further objects opened on the same path, so the
 * file is what gets verified and not one object's memory. The configuration test installs a local
 * object as the standard store, and has to take it out again before that object goes out of scope.
 */
#include "core/AppConfig.h"
#include "core/Defaults.h"
#include "core/SupportFolder.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Settings, DomainFileRoundTripAndOtherWriters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("domain.json");
    Defaults first(path);
    EXPECT_FALSE(first.contains("k"));
    EXPECT_TRUE(first.set("k", 1));
    EXPECT_TRUE(first.setString("s", "نص"));

    Defaults second(path); // another process, as far as the file is concerned
    EXPECT_EQ(second.number("k"), 1.0);
    EXPECT_EQ(second.string("s"), "نص");
    EXPECT_TRUE(second.set("other", true));
    // The first writer sees the other's key and keeps it when it writes again.
    EXPECT_EQ(first.boolean("other"), true);
    // A writer that saved only the keys it had set itself would drop "other" here. The new object
    // on the next line reads the file afresh and shows that the key survived.
    first.set("k", 2);
    EXPECT_EQ(Defaults(path).boolean("other"), true);
    EXPECT_TRUE(first.isOn("unset switch"));
}

TEST(Settings, ADamagedDomainIsKeptAsideAndNeverWrittenBack)
{
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const QByteArray deepInside = "{\"a\": " + QByteArray(200, '{') + QByteArray(200, '}') + "}";
    // "[1, 2]" is well-formed JSON and counts as damaged only because its top level is no object.
    // The two deep values keep a recursive reader from being trusted with unlimited nesting.
    for (const QByteArray& damaged : {QByteArray("{\"name\": \"Sam\", \x01}"), QByteArray("{\"name\": \"Sa"), QByteArray("[1, 2]"), deep, deepInside}) {
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.json");
        ASSERT_TRUE(TestSupport::writeFile(path, damaged));
        Defaults domain(path);
        EXPECT_FALSE(domain.contains("name"));
        EXPECT_TRUE(domain.takeDamageNotice().has_value()) << damaged.left(20).toStdString();
        EXPECT_FALSE(domain.takeDamageNotice().has_value()) << "said once";
        // This write replaces the damaged file, so its bytes must already be kept under ".damaged"
        // by the time the call returns.
        EXPECT_TRUE(domain.set("k", 1));
        EXPECT_EQ(TestSupport::readFile(path + ".damaged"), damaged);
        EXPECT_EQ(Defaults(path).number("k"), 1.0);
    }
}

TEST(Settings, UnwritableFileReportsFailureButKeepsTheValue)
{
    QTemporaryDir dir;
    ASSERT_TRUE(TestSupport::writeFile(dir.filePath("plain file"), "x"));
    // A folder that can never be made, even by root: its parent is a file.
    Defaults domain(dir.filePath("plain file/domain.json"));
    EXPECT_FALSE(domain.set("k", 1));
    EXPECT_EQ(domain.number("k"), 1.0);
}

TEST(Settings, ThePersonsSupportFolderIsInTheDataFolder)
{
    const QString expected = qEnvironmentVariable("XDG_DATA_HOME") + "/Varnok Tresk";
    const SupportFolder own = SupportFolder::standard();
    EXPECT_EQ(own.path, expected);
    EXPECT_FALSE(own.demo);
    EXPECT_EQ(own.file("rules.json"), expected + "/rules.json");
    EXPECT_FALSE(QDir(expected).exists()) << "nothing is created by asking";
}

TEST(Settings, ConfigurationValuesComeFromTheProgramDomain)
{
    Defaults own;
    Defaults::replaceStandard(&own);
    EXPECT_EQ(AppConfig::signInPort(), 53682);
    EXPECT_EQ(AppConfig::website(), "https://varnok.com");
    own.setString("config.website", "http://127.0.0.1:8080/");
    own.set("config.signInPort", 40000);
    own.setString("config.dropboxAppKey", "abc");
    // The trailing slash given above is dropped.
    EXPECT_EQ(AppConfig::website(), "http://127.0.0.1:8080");
    EXPECT_EQ(AppConfig::signInPort(), 40000);
    EXPECT_EQ(AppConfig::dropboxAppKey(), "abc");
    EXPECT_EQ(AppConfig::urlScheme(), "varnok-tresk");
    EXPECT_NE(AppConfig::runningBundleID(), AppConfig::bundleID());
    Defaults::replaceStandard(nullptr);
}
