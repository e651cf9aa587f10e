/*
 * Checks the steps between a drive's entry and a file on disk, without a network: choosing a file
 * name, refusing what can't be copied, and writing the bytes. Refusals arrive as a thrown
 * CloudError, and the tests compare its wording. The rest covers values that travel as JSON: text
 * kept to ASCII, the accepted date forms, and RemoteEntry itself, which must come back from JSON
 * equal to what went in.
 */
#include "cloud/CloudDates.h"
#include "cloud/CloudError.h"
#include "cloud/RemoteCopy.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

RemoteEntry named(const QString& name, std::optional<QString> mime = std::nullopt)
{
    RemoteEntry entry;
    entry.id = QStringLiteral("id");
    entry.name = name;
    entry.mime = std::move(mime);
    return entry;
}

TEST(RemoteCopy, FileNames)
{
    const QString doc = QStringLiteral("application/vnd.google-apps.document");
    const QString longName = QString(250, QLatin1Char('n'));
    struct Case {
        RemoteEntry entry;
        QString expected;
    };
    // A slash inside a name becomes a colon, leading dots, spaces and separators go, and File
    // stands in when nothing is left. A Google document gains .pdf unless its name already ends
    // that way, in capitals or not. The limit of 200 characters holds for the whole name: 250
    // letters come back as 200, without the .pdf.
    const std::vector<Case> cases {
        {named(QStringLiteral("a/b.txt")), QStringLiteral("a:b.txt")},
        {named(QStringLiteral("  .hidden")), QStringLiteral("hidden")},
        {named(QStringLiteral("...")), QStringLiteral("File")},
        {named(QString()), QStringLiteral("File")},
        {named(QStringLiteral("../../etc/passwd")), QStringLiteral("etc:passwd")},
        {named(QStringLiteral("Report"), doc), QStringLiteral("Report.pdf")},
        {named(QStringLiteral("Report.PDF"), doc), QStringLiteral("Report.PDF")},
        {named(QStringLiteral("Photo.jpg"), QStringLiteral("image/jpeg")), QStringLiteral("Photo.jpg")},
        {named(QStringLiteral("bad\u0000name\u0007\n.txt")), QStringLiteral("badname.txt")},
        {named(longName, doc), QString(200, QLatin1Char('n'))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RemoteCopy::fileName(c.entry), c.expected) << c.entry.name.toStdString();
}

TEST(RemoteCopy, ChecksBeforeCopying)
{
    RemoteEntry folder = named(QStringLiteral("Trips"));
    folder.isFolder = true;
    // Too large as well, so the expected message shows that the folder check comes before the size
    // check.
    folder.size = RemoteCopy::largest + 1;
    RemoteEntry form = named(QStringLiteral("Survey"), QStringLiteral("application/vnd.google-apps.form"));
    RemoteEntry exact = named(QStringLiteral("big.mov"));
    // The limit is inclusive: exactly this size passes, and one byte more is refused.
    exact.size = RemoteCopy::largest;
    RemoteEntry over = exact;
    over.size = RemoteCopy::largest + 1;
    const RemoteEntry document = named(QStringLiteral("Notes"), QStringLiteral("application/vnd.google-apps.document"));
    const std::vector<std::pair<RemoteEntry, QString>> cases {
        {folder, QStringLiteral("Trips is a folder. Choose the files inside it.")},
        {form, QStringLiteral("Survey is a Google form, site or shortcut, so there's no file to copy.")},
        {exact, QString()},
        {over, QStringLiteral("big.mov is larger than 500 MB, so it's left on the drive.")},
        {document, QString()},
    };
    for (const auto& [entry, refusal] : cases) {
        try {
            RemoteCopy::check(entry);
            EXPECT_TRUE(refusal.isEmpty()) << entry.name.toStdString();
        } catch (const CloudError& error) {
            EXPECT_EQ(error.description, refusal);
            EXPECT_EQ(error.status, 0);
        }
    }
}

TEST(RemoteCopy, WritesOneSafeNameInsideTheFolderWholeOrNotAtAll)
{
    QTemporaryDir folder;
    const QString inside = folder.path() + QStringLiteral("/copies");
    ASSERT_TRUE(QDir().mkpath(inside));
    const QString written = RemoteCopy::write("new bytes", named(QStringLiteral("../escape")), inside);
    EXPECT_EQ(written, inside + QStringLiteral("/escape"));
    EXPECT_EQ(TestSupport::readFile(written), QByteArray("new bytes"));
    EXPECT_FALSE(QFile::exists(folder.path() + QStringLiteral("/escape")));
    // Where the copy cannot be put, the write fails with the system's reason
    // and leaves what was there, and no half-written file.
    ASSERT_TRUE(QDir().mkpath(inside + QStringLiteral("/taken.txt/inner")));
    // A folder that holds another folder already has this name, so the copy can't take its place.
    EXPECT_THROW(RemoteCopy::write("replacement", named(QStringLiteral("taken.txt")), inside), CloudError);
    EXPECT_TRUE(QFileInfo(inside + QStringLiteral("/taken.txt/inner")).isDir());
    try {
        RemoteCopy::write("bytes", named(QStringLiteral("a.txt")), folder.path() + QStringLiteral("/missing"));
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const CloudError& error) {
        EXPECT_TRUE(error.description.startsWith(QStringLiteral("Couldn't save the copy of a.txt: "))) << error.description.toStdString();
    }
    // The two entries are escape and taken.txt. Hidden files are counted too, so a leftover
    // temporary file would show.
    EXPECT_EQ(QDir(inside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

TEST(RemoteCopy, AsciiJson)
{
    EXPECT_EQ(RemoteCopy::asciiJSON({{"path", "/Café"}}), QStringLiteral(R"({"path":"/Caf\u00e9"})"));
    const QString emoji = RemoteCopy::asciiJSON({{"n", "\xF0\x9F\x98\x80"}});
    // The character lies beyond U+FFFF, so it takes two escapes, a surrogate pair: U+1F600 becomes
    // d83d and de00.
    EXPECT_EQ(emoji, QStringLiteral(R"({"n":"\ud83d\ude00"})"));
    // A lone 0xFF is no valid UTF-8, for which nlohmann's dump throws by default; here an empty
    // object comes back instead.
    EXPECT_EQ(RemoteCopy::asciiJSON({{"bad", std::string("\xff")}}), QStringLiteral("{}"));
}

TEST(CloudDates, ReadsTheThreeForms)
{
    const QDateTime instant(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC);
    struct Case {
        nlohmann::json value;
        std::optional<QDateTime> expected;
    };
    // A fraction is read by its place, so .1 is 100 ms. An offset is taken off: 12:20:30+02:00 is
    // 10:20:30 UTC. The form with colons in the date carries no zone and is read as local time.
    // The remaining rows give no date, and a bare number isn't taken for a timestamp.
    const std::vector<Case> cases {
        {"2024-03-05T10:20:30Z", instant},
        {"2024-03-05T10:20:30.1Z", instant.addMSecs(100)},
        {"2024-03-05T10:20:30.123Z", instant.addMSecs(123)},
        {"2024-03-05T12:20:30+02:00", instant},
        {"2024:03:05 10:20:30", QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::LocalTime)},
        {"2024-03-05", std::nullopt},
        {"2024-13-05T10:20:30Z", std::nullopt},
        {"yesterday", std::nullopt},
        {1709634030, std::nullopt},
        {nullptr, std::nullopt},
        {nlohmann::json::object(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CloudDates::read(c.value), c.expected) << c.value.dump();
}

TEST(RemoteEntry, JsonRoundTripAndEquality)
{
    RemoteEntry full = named(QStringLiteral("Beach.jpg"), QStringLiteral("image/jpeg"));
    full.parent = QStringLiteral("folder");
    // Larger than 32 bits can hold, so a narrower type on the way through JSON would show.
    full.size = 1234567890123;
    full.created = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    full.modified = full.created;
    full.hash = QStringLiteral("md5:abc");
    full.thumbnail = QUrl(QStringLiteral("https://lh3.googleusercontent.com/t"));
    full.photoDate = full.created;
    full.latitude = 51.5;
    full.longitude = -0.12;
    full.web = QUrl(QStringLiteral("https://drive.google.com/file/d/id"));
    full.isLocked = true;
    const RemoteEntry bare = named(QStringLiteral("a"));
    for (const RemoteEntry& entry : {full, bare})
        EXPECT_EQ(RemoteEntry::fromJson(entry.toJson()), entry);
    EXPECT_FALSE(bare.toJson().contains("thumbnail"));
    RemoteEntry other = full;
    other.thumbnail = QUrl(QStringLiteral("https://lh3.googleusercontent.com/u"));
    EXPECT_NE(other, full);
    nlohmann::json missing = bare.toJson();
    // This key is required: an entry without it is rejected, not read with a default.
    missing.erase("isLocked");
    EXPECT_EQ(RemoteEntry::fromJson(missing), std::nullopt);
    nlohmann::json wrong = bare.toJson();
    // A number in quotes isn't converted; the whole entry is rejected.
    wrong["size"] = "12";
    EXPECT_EQ(RemoteEntry::fromJson(wrong), std::nullopt);
}

} // namespace
