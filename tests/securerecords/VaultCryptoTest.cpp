/*
 * Checks VaultCrypto and SecretKey by round trips, by stored forms written out as literals and by
 * damaging one thing at a time. Sealed texts, sealed keys and locked files must open only with the
 * key and the label or item they were made with, and failures to open are all expected as the one
 * `damaged` error. Trouble with the files themselves is expected as a `system` error instead. The
 * file tests share the LockedFiles fixture, which gives each of them its own folder and key, while
 * pieceSpans works out where the pieces of a locked file lie so that they can be cut, swapped and
 * altered.
 */
#include "securerecords/VaultCrypto.h"

#include "securerecords/Hpke.h"
#include "securerecords/SecretKey.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Fixed, so that the labels can be compared with literal text.
const QUuid itemId = QUuid::fromString(QStringLiteral("6f1c2a44-93b5-4d8e-a3c1-0b7e5f2d9a18"));
const qint64 mib = 1024 * 1024;

// Returns nothing for a file that won't open, just as for an empty one. Where the difference
// matters, a test has to check that the file exists.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed assertion here leaves only this helper and not the test that called it. The file is
// closed on return, so the bytes can be read back at once.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The byte offsets of each piece of a locked file of `plainSize` bytes.
QList<QPair<qint64, qint64>> pieceSpans(qint64 plainSize)
{
    QList<QPair<qint64, qint64>> spans;
    // The first piece starts after the 4-byte magic. For 9 MiB the spans are (4, 4194332),
    // (4194336, 4194332) and (8388668, 1048604): two full pieces and one of 1 MiB, each with 28
    // bytes of overhead.
    qint64 at = 4;
    qint64 left = plainSize;
    // The condition comes last because an empty file still has one piece, made of overhead only.
    do {
        const qint64 plain = std::min(left, VaultCrypto::chunkSize);
        spans.append({at, plain + VaultCrypto::pieceOverhead});
        at += plain + VaultCrypto::pieceOverhead;
        left -= plain;
    } while (left > 0);
    return spans;
}

class LockedFiles : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Made anew for each test, since the framework builds a new fixture every time.
    QByteArray key = VaultCrypto::makeKey();

    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    // Locks `plain` and hands back the locked bytes.
    QByteArray locked(const QByteArray& plain)
    {
        writeAll(path("plain"), plain);
        // lockFile refuses a target that exists, so the output of an earlier call has to go first.
        QFile::remove(path("plain.locked"));
        const VaultDone done = VaultCrypto::lockFile(path("plain"), path("plain.locked"), itemId, key);
        EXPECT_TRUE(done.ok()) << (done.ok() ? QString() : done.error().description()).toStdString();
        return readAll(path("plain.locked"));
    }
};

} // namespace

TEST(VaultCrypto, SealedTextsOpenOnlyWithTheirKeyAndLabel)
{
    const QByteArray key = VaultCrypto::makeKey();
    const QString label = QStringLiteral("data:") + itemId.toString(QUuid::WithoutBraces);
    const auto sealed = VaultCrypto::seal("the record", key, label);
    ASSERT_TRUE(sealed.ok());
    EXPECT_EQ(VaultCrypto::open(sealed.value(), key, label).value(), QByteArray("the record"));
    EXPECT_NE(VaultCrypto::seal("the record", key, label).value(), sealed.value()) << "a fresh nonce each time";

    // The decoded bytes are kept to build damaged texts that are still valid Base64. Those then
    // fail on their content and not on the decoding.
    const QByteArray bytes = QByteArray::fromBase64(sealed.value().toLatin1());
    QByteArray flipped = bytes;
    // "the record" seals to 10 + 28 = 38 bytes, so index 20 lies inside the text.
    flipped[20] = char(flipped[20] ^ 1);
    // Each row spoils one thing and keeps the rest valid. The two line-break rows need strict
    // decoding: a lenient decoder skips such characters and would get the original bytes back.
    const struct {
        const char* what;
        QString text;
        QByteArray key;
        QString label;
    } damaged[] = {
        {"bad Base64", QStringLiteral("not*base64"), key, label},
        {"a trailing newline", sealed.value() + QLatin1Char('\n'), key, label},
        {"a line break inside", QString(sealed.value()).insert(8, QLatin1Char('\n')), key, label},
        {"fewer than 28 bytes", QString::fromLatin1(bytes.left(27).toBase64()), key, label},
        {"the empty text", QString(), key, label},
        {"another key", sealed.value(), VaultCrypto::makeKey(), label},
        {"another item", sealed.value(), key, QStringLiteral("data:") + QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {"another role word", sealed.value(), key, QStringLiteral("ikey:") + itemId.toString(QUuid::WithoutBraces)},
        {"one byte flipped", QString::fromLatin1(flipped.toBase64()), key, label},
        {"a short key", sealed.value(), key.left(16), label},
    };
    for (const auto& c : damaged) {
        const auto opened = VaultCrypto::open(c.text, c.key, c.label);
        ASSERT_FALSE(opened.ok()) << c.what;
        EXPECT_EQ(opened.error(), VaultError::damaged()) << c.what;
    }
}

TEST(VaultCrypto, ItemKeysSealToEightyCharacters)
{
    const QByteArray spaceKey = VaultCrypto::makeKey();
    const QByteArray itemKey = VaultCrypto::makeKey();
    const auto sealed = VaultCrypto::sealKey(itemKey, spaceKey, QStringLiteral("ikey:x"));
    ASSERT_TRUE(sealed.ok());
    // 32 bytes of key and 28 of overhead make 60, and Base64 turns every 3 bytes into 4
    // characters: 60 / 3 * 4 = 80.
    EXPECT_EQ(sealed.value().size(), 80);
    EXPECT_EQ(VaultCrypto::openKey(sealed.value(), spaceKey, QStringLiteral("ikey:x")).value(), itemKey);
    EXPECT_FALSE(VaultCrypto::openKey(sealed.value(), spaceKey, QStringLiteral("data:x")).ok());
    // A sealed text that opens but holds no 32-byte key is damaged too.
    const auto notAKey = VaultCrypto::seal("short", spaceKey, QStringLiteral("ikey:x"));
    EXPECT_EQ(VaultCrypto::openKey(notAKey.value(), spaceKey, QStringLiteral("ikey:x")).error(), VaultError::damaged());
}

TEST(VaultCrypto, LabelsAndStatementsHaveTheirStoredForm)
{
    // These texts are written out in full because stored data depends on them: a changed label
    // would stop existing files from opening. The boolean becomes the closing 1 or 0.
    EXPECT_EQ(VaultCrypto::pieceLabel(itemId, 0, true), "VC1 file:6f1c2a44-93b5-4d8e-a3c1-0b7e5f2d9a18:0:1");
    EXPECT_EQ(VaultCrypto::pieceLabel(itemId, 12, false), "VC1 file:6f1c2a44-93b5-4d8e-a3c1-0b7e5f2d9a18:12:0");
    // The e-mail is lowercased inside the statement. The sealed text is not, since letter case
    // carries meaning in Base64.
    EXPECT_EQ(VaultCrypto::shareStatement(itemId, QStringLiteral("Bob@Example.COM"), QStringLiteral("c2VhbGVk")),
              "VC1 share|6f1c2a44-93b5-4d8e-a3c1-0b7e5f2d9a18|bob@example.com|c2VhbGVk");
}

TEST(VaultCrypto, LockedSizeCountsOnePieceAtLeast)
{
    // The size is the plain size plus 4 for the magic and 28 per piece. Exactly 4 MiB is still one
    // piece, so 32 is added. One byte more needs a second piece and adds 4 + 56, and 10 MiB has
    // three and adds 4 + 84. The largest possible size must stay as it is instead of overflowing.
    const struct {
        qint64 plain;
        qint64 locked;
    } cases[] = {
        {0, 32},
        {1, 1 + 32},
        {4 * mib, 4 * mib + 32},
        {4 * mib + 1, 4 * mib + 1 + 4 + 56},
        {10 * mib, 10485760 + 4 + 84},
        {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VaultCrypto::lockedSize(c.plain), c.locked) << c.plain;
}

TEST_F(LockedFiles, LockAndUnlockEverySizeAroundAPiece)
{
    // The sizes lie on, just below and just above the piece boundary, together with an empty file
    // and one of three pieces.
    for (const qint64 size : {qint64(0), qint64(1), 4 * mib - 1, 4 * mib, 4 * mib + 1, 10 * mib}) {
        const QByteArray plain = VaultCrypto::randomBytes(size);
        QList<double> steps;
        writeAll(path("plain"), plain);
        QFile::remove(path("plain.locked"));
        ASSERT_TRUE(VaultCrypto::lockFile(path("plain"), path("plain.locked"), itemId, key,
                                          [&](double share) { steps.append(share); })
                        .ok());
        EXPECT_EQ(QFileInfo(path("plain.locked")).size(), VaultCrypto::lockedSize(size)) << size;
        // Progress is reported once per piece, so even the empty file gives one report, and the
        // last has to be exactly 1.0.
        EXPECT_EQ(steps.size(), pieceSpans(size).size()) << size;
        EXPECT_EQ(steps.last(), 1.0);
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        EXPECT_EQ(QFile::permissions(path("plain.locked")) & others, 0) << "readable by its owner alone";

        // unlockFile won't write over an existing file either, so the output of the previous size
        // is removed.
        QFile::remove(path("unlocked"));
        ASSERT_TRUE(VaultCrypto::unlockFile(path("plain.locked"), path("unlocked"), itemId, key).ok()) << size;
        EXPECT_EQ(readAll(path("unlocked")), plain) << size;
    }
}

TEST_F(LockedFiles, DamagedLockedFilesLeaveNoOutput)
{
    // 9 MiB gives two full pieces and a shorter last one, enough to swap, drop and repeat pieces.
    // The assertion on the count guards the indexes used below.
    const QByteArray plain = VaultCrypto::randomBytes(9 * mib);
    const QByteArray whole = locked(plain);
    const auto spans = pieceSpans(plain.size());
    ASSERT_EQ(spans.size(), 3);
    const auto piece = [&](int i) { return whole.mid(spans[i].first, spans[i].second); };
    const QByteArray magic = whole.left(4);
    QByteArray flipped = whole;
    flipped[spans[1].first + 40] = char(flipped[spans[1].first + 40] ^ 1);

    // In the boundary, swapped, removed and added rows every piece is intact by itself, so only
    // its place in the file can give the damage away. 27 bytes after the magic are one short of
    // the smallest piece.
    const struct {
        const char* what;
        QByteArray bytes;
        QUuid item;
    } cases[] = {
        {"cut inside a piece", whole.left(whole.size() - 100), itemId},
        {"cut at a piece boundary", magic + piece(0) + piece(1), itemId},
        {"pieces swapped", magic + piece(1) + piece(0) + piece(2), itemId},
        {"a piece removed", magic + piece(0) + piece(2), itemId},
        {"a piece added", magic + piece(0) + piece(1) + piece(1) + piece(2), itemId},
        {"one byte changed", flipped, itemId},
        {"another item", whole, QUuid::createUuid()},
        {"the magic alone", magic, itemId},
        {"the magic and 27 bytes", magic + QByteArray(27, 'x'), itemId},
        {"an empty file", QByteArray(), itemId},
        {"another magic", "VCF2" + whole.mid(4), itemId},
    };
    for (const auto& c : cases) {
        writeAll(path("damaged.locked"), c.bytes);
        const VaultDone done = VaultCrypto::unlockFile(path("damaged.locked"), path("out"), c.item, key);
        ASSERT_FALSE(done.ok()) << c.what;
        EXPECT_EQ(done.error(), VaultError::damaged()) << c.what;
        // Some rows start with a good piece, so output may already have been written when the
        // damage is found, and it must not remain. The next row also relies on this, because an
        // existing "out" would be refused for another reason.
        EXPECT_FALSE(QFile::exists(path("out"))) << c.what;
    }
}

TEST_F(LockedFiles, NeitherSideWritesOverAnExistingFileOrThroughALink)
{
    writeAll(path("plain"), "plain bytes");
    writeAll(path("taken"), "kept");
    const VaultDone lock = VaultCrypto::lockFile(path("plain"), path("taken"), itemId, key);
    ASSERT_FALSE(lock.ok());
    EXPECT_EQ(lock.error().kind, VaultError::Case::system);
    EXPECT_EQ(readAll(path("taken")), "kept");

    // The link points to a file that doesn't exist. Asking whether the link exists follows it and
    // says no, yet opening it for writing would create the target, so the target is what gets
    // checked.
    ASSERT_TRUE(QFile::link(path("elsewhere"), path("link")));
    EXPECT_FALSE(VaultCrypto::lockFile(path("plain"), path("link"), itemId, key).ok());
    EXPECT_FALSE(QFile::exists(path("elsewhere")));

    // Called for the plain.locked it leaves behind, which the unlock below needs as a good source.
    // The refusal can then only be about the target.
    locked("plain bytes");
    EXPECT_FALSE(VaultCrypto::unlockFile(path("plain.locked"), path("taken"), itemId, key).ok());
    EXPECT_EQ(readAll(path("taken")), "kept");

    const VaultDone missing = VaultCrypto::lockFile(path("missing"), path("new"), itemId, key);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().kind, VaultError::Case::system);
    // A source that can't be opened must not leave an empty target behind.
    EXPECT_FALSE(QFile::exists(path("new")));
}

// A source that shrinks or grows between pieces (changed from the progress
// report, which comes after each piece is written) fails the lock instead of
// running on or writing a file that disagrees with the size taken at the start.
TEST_F(LockedFiles, ASourceChangedWhileLockedFailsAndLeavesNothing)
{
    // With 4 MiB pieces, 10 MiB shrunk to 5 leaves 1 MiB where the second piece expects 4, and
    // shrunk to 4 it leaves nothing to read there. The 1000-byte rows change after their only
    // piece, so the source has to be checked once more after the last piece.
    const struct {
        const char* what;
        qint64 size;
        std::function<void(QFile&)> change;
    } cases[] = {
        {"shrunk inside the next piece", 10 * mib, [](QFile& file) { file.resize(5 * mib); }},
        {"shrunk to the piece boundary", 10 * mib, [](QFile& file) { file.resize(4 * mib); }},
        {"shrunk to nothing", 10 * mib, [](QFile& file) { file.resize(0); }},
        {"grown", 6 * mib, [](QFile& file) { file.seek(file.size()); file.write(QByteArray(3 * mib, 'g')); }},
        {"grown after its only piece", 1000, [](QFile& file) { file.seek(file.size()); file.write("more"); }},
        {"rewritten in place", 1000, [](QFile& file) {
             // The size stays the same, so only the modification time can show this change. It is
             // set 5 seconds ahead to differ even on a coarse clock, and the flush comes first so
             // that a late write can't set the time back to now.
             file.seek(0);
             file.write("x");
             file.flush();
             file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
         }},
    };
    for (const auto& c : cases) {
        writeAll(path("source"), VaultCrypto::randomBytes(c.size));
        QFile::remove(path("source.locked"));
        int pieces = 0;
        const VaultDone done = VaultCrypto::lockFile(path("source"), path("source.locked"), itemId, key, [&](double) {
            // Changes the source just once, after the first piece. Later reports only count.
            if (++pieces == 1) {
                QFile file(path("source"));
                ASSERT_TRUE(file.open(QIODevice::ReadWrite));
                c.change(file);
            }
        });
        ASSERT_FALSE(done.ok()) << c.what;
        EXPECT_EQ(done.error().kind, VaultError::Case::system) << c.what;
        EXPECT_TRUE(done.error().description().contains(QStringLiteral("changed while it was being locked"))) << c.what;
        EXPECT_FALSE(QFile::exists(path("source.locked"))) << c.what;
        // The lock must not follow a growing source: 10 MiB takes three pieces, and 6 MiB grown by
        // 3 would take three as well.
        EXPECT_LE(pieces, 3) << c.what;
    }
}

// A disk that takes no more (here a file-size limit, which fails writes as a
// full disk does) stops the lock with the system's reason; the partial locked
// file is the caller's to remove.
TEST_F(LockedFiles, AWriteThatFailsStopsTheLockWithTheSystemsReason)
{
    writeAll(path("plain"), VaultCrypto::randomBytes(6 * mib));
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that the lock can report.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The first locked piece ends at byte 4194336, below the limit of 5242880, so the failure
    // comes in the second piece with part of the file already written. Only the soft limit is
    // lowered, because it can be raised again without privileges.
    small.rlim_cur = rlim_t(5 * mib);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const VaultDone done = VaultCrypto::lockFile(path("plain"), path("plain.locked"), itemId, key);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the signal are restored before the first assertion, since a failing one would
    // leave the test with both still changed for whatever runs next.
    std::signal(SIGXFSZ, oldSignal);

    ASSERT_FALSE(done.ok());
    EXPECT_EQ(done.error().kind, VaultError::Case::system);
    EXPECT_TRUE(done.error().description().startsWith(QStringLiteral("Could not write plain.locked: ")))
        << done.error().description().toStdString();
    // Here the partial file remains, unlike after a source that changed, where lockFile leaves
    // none.
    EXPECT_TRUE(QFile::exists(path("plain.locked")));
}

TEST(VaultCrypto, SealedToAKeyOpensOnlyWithItsPrivateKeyAndInfo)
{
    const Hpke::KeyPair own = Hpke::deriveKeyPair(VaultCrypto::randomBytes(32));
    const auto sealed = VaultCrypto::sealTo(own.publicKey, "the grant", QStringLiteral("grant:com.varnok.tresk"));
    ASSERT_TRUE(sealed.ok());
    EXPECT_EQ(VaultCrypto::openFrom(sealed.value(), own.privateKey, QStringLiteral("grant:com.varnok.tresk")).value(),
              QByteArray("the grant"));

    // Used to build texts that decode well but fail later. The first row keeps 32 bytes and
    // nothing after them, and the last row replaces those 32 while keeping the rest.
    const QByteArray bytes = QByteArray::fromBase64(sealed.value().toLatin1());
    const QByteArray lowOrder = QByteArray::fromHex("e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800");
    const struct {
        const char* what;
        QString text;
        QString info;
    } cases[] = {
        {"32 bytes", QString::fromLatin1(bytes.left(32).toBase64()), QStringLiteral("grant:com.varnok.tresk")},
        {"fewer", QString::fromLatin1(bytes.left(20).toBase64()), QStringLiteral("grant:com.varnok.tresk")},
        {"bad Base64", sealed.value() + QLatin1Char('\n'), QStringLiteral("grant:com.varnok.tresk")},
        {"another info", sealed.value(), QStringLiteral("grant:com.varnok.other")},
        {"a low-order key", QString::fromLatin1((lowOrder + bytes.mid(32)).toBase64()),
         QStringLiteral("grant:com.varnok.tresk")},
    };
    // One error for every cause, so the caller can't tell a wrong info from a damaged text.
    for (const auto& c : cases)
        EXPECT_EQ(VaultCrypto::openFrom(c.text, own.privateKey, c.info).error(), VaultError::damaged()) << c.what;
    EXPECT_FALSE(VaultCrypto::sealTo(QByteArray(32, '\0'), "x", QStringLiteral("i")).ok());
    // One byte short of a 32-byte public key: sealing reports an error instead of padding or
    // reading on.
    EXPECT_FALSE(VaultCrypto::sealTo(own.publicKey.left(31), "x", QStringLiteral("i")).ok());
}

TEST(VaultCrypto, SecretKeyTextRoundTrips)
{
    const SecretKey zero{QByteArray(16, '\0')};
    // 16 bytes are 128 bits and take 26 symbols of 5 bits. With the 3 characters of the tag and 5
    // dashes that makes 34.
    EXPECT_EQ(zero.text(), QStringLiteral("VC1-00000-00000-00000-00000-000000"));
    EXPECT_EQ(zero.text().size(), 34);
    EXPECT_EQ(SecretKey::fromText(QStringLiteral("vc1") + QString(26, QLatin1Char('0'))), zero);
    EXPECT_EQ(SecretKey{QByteArray(3, '\xff')}.text().size(), 34) << "a key of the wrong length still writes safely";

    for (int i = 0; i < 20; ++i) {
        const SecretKey key = SecretKey::make();
        const QString text = key.text();
        // Random keys have to survive each way of typing them: as written, in lower case without
        // dashes, without the tag (mid(4) drops "VC1-"), and with spaces for dashes.
        ASSERT_EQ(text.size(), 34);
        EXPECT_EQ(text.split(QLatin1Char('-')).size(), 6);
        EXPECT_EQ(SecretKey::fromText(text), key);
        EXPECT_EQ(SecretKey::fromText(text.toLower().remove(QLatin1Char('-'))), key);
        EXPECT_EQ(SecretKey::fromText(text.mid(4)), key) << "without the tag";
        EXPECT_EQ(SecretKey::fromText(QStringLiteral(" ") + text.mid(4).replace(QLatin1Char('-'), QLatin1Char(' '))), key);
    }
    // A key typed without its tag may itself begin with the tag's symbols.
    const SecretKey tagLike = *SecretKey::fromText(QStringLiteral("VC100-00000-00000-00000-000000"));
    // The text above has 26 symbols, its leading VC1 included. Taking those three for a tag would
    // leave 23, too few for a key. Written out, the key gets a real tag in front and must still
    // read back the same.
    EXPECT_EQ(SecretKey::fromText(tagLike.text()), tagLike);

    // 26 symbols hold 130 bits, 2 more than the key has. Those two are the lowest bits of the last
    // symbol and must be zero, so a final 1 or 2 is refused: otherwise several texts would stand
    // for the same key.
    const char* refused[] = {
        "VC1-00000-00000-00000-00000-000001", // a low padding bit set
        "VC1-00000-00000-00000-00000-000002",
        "VC1-00000-00000-00000-00000-00000",  // one symbol short
        "VC1-00000-00000-00000-00000-0000000",
        "VC1-00000-00000-00000-00000-00000I", // a symbol outside the alphabet
        "",
    };
    for (const char* text : refused)
        EXPECT_FALSE(SecretKey::fromText(QString::fromLatin1(text)).has_value()) << text;
}

TEST(VaultCrypto, DerivedKeysDependOnEveryInput)
{
    const SecretKey secret{QByteArray(16, '\x5a')};
    const QByteArray salt("0123456789abcdef");
    const auto derived = VaultCrypto::derive(QStringLiteral("fine print"), secret, QStringLiteral("a@b.c"), salt, 1000);
    EXPECT_EQ(derived.unlock.size(), 32);
    EXPECT_EQ(QByteArray::fromBase64(derived.proof.toLatin1()).size(), 32);
    // The proof must not be the unlock key in another form, since the two are separate outputs.
    EXPECT_NE(derived.unlock, QByteArray::fromBase64(derived.proof.toLatin1()));

    // Both outputs must match to count as the same, so a false result means that at least one of
    // them changed.
    const auto same = [&](const VaultCrypto::DerivedKeys& other) {
        return other.unlock == derived.unlock && other.proof == derived.proof;
    };
    // Compatibility forms of the password and the e-mail's letter case make no difference.
    EXPECT_TRUE(same(VaultCrypto::derive(QStringLiteral("\ufb01ne print"), secret, QStringLiteral("A@B.C"), salt, 1000)));
    // From here on each line changes one input and keeps the other four. The first shows that
    // letter case counts in the password, though not in the e-mail, and the last that a single
    // extra round is enough.
    EXPECT_FALSE(same(VaultCrypto::derive(QStringLiteral("fine prinT"), secret, QStringLiteral("a@b.c"), salt, 1000)));
    EXPECT_FALSE(same(VaultCrypto::derive(QStringLiteral("fine print"), SecretKey::make(), QStringLiteral("a@b.c"), salt, 1000)));
    EXPECT_FALSE(same(VaultCrypto::derive(QStringLiteral("fine print"), secret, QStringLiteral("b@b.c"), salt, 1000)));
    EXPECT_FALSE(same(VaultCrypto::derive(QStringLiteral("fine print"), secret, QStringLiteral("a@b.c"), "other", 1000)));
    EXPECT_FALSE(same(VaultCrypto::derive(QStringLiteral("fine print"), secret, QStringLiteral("a@b.c"), salt, 1001)));
}
