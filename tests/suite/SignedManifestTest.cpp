/*
 * Checks that a program is trusted only while the manifest beside it carries a good signature and
 * the digest of the program's bytes. Each test builds a Sibling, whose constructor copies a real
 * program, makes its own settings the standard ones with its public key in them, and writes the
 * signed manifest. The checks then go through VKTrust, by path for a file on disk and by process
 * for a running one. The settings stay swapped for as long as the Sibling lives, so two of them
 * must not overlap.
 */
#include "common/TestSupport.h"
#include "core/Defaults.h"
#include "platform/Crypto.h"
#include "platform/PeerProcess.h"
#include "suite/SignedManifest.h"
#include "suite/VKTrust.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Only the owner may write, while group and others may read and run. A group write bit on the
// program is enough to lose trust, so tests that rewrite the program set these bits again.
const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

// A sibling on disk: a real program under a name of its own, its manifest and
// the signature by the test's own key, which the settings name as the maker's.
struct Sibling {
    // Members are built in the order they are declared: the folder comes before the path inside
    // it, and the private key before the public key derived from it.
    QTemporaryDir dir;
    QString exe = dir.filePath("glimra");
    // A key pair of the test's own stands in for the maker's.
    QByteArray privateKey = Crypto::randomBytes(32);
    QByteArray key = Crypto::ed25519PublicKey(privateKey);
    Defaults settings;

    Sibling()
    {
        // The copy has to come first, because manifest() hashes the file at exe.
        QFile::copy("/usr/bin/sleep", exe);
        QFile::setPermissions(exe, ownerOnly);
        Defaults::replaceStandard(&settings);
        settings.setString("config.makerPublicKey", key.toBase64());
        writeManifest(manifest());
    }
    ~Sibling() { Defaults::replaceStandard(nullptr); }
    QByteArray sign(const QByteArray& message) const { return Crypto::ed25519Sign(privateKey, message); }
    QString digest() const { return QString::fromLatin1(QCryptographicHash::hash(TestSupport::readFile(exe), QCryptographicHash::Sha256).toHex()); }
    // Hashes the program as it is at the moment of the call, so a manifest made before the program
    // changes no longer fits it afterwards.
    QByteArray manifest() const
    {
        return QByteArray::fromStdString(
            nlohmann::json {{"identifier", "com.varnok.glimra"}, {"team", "K4WQ7ZN2VB"}, {"sha256", digest().toStdString()}}.dump());
    }
    // Signs exactly the bytes it writes, even when they are not a usable manifest. With
    // withSignature false the earlier signature file stays in place and still belongs to the
    // earlier bytes.
    void writeManifest(const QByteArray& bytes, bool withSignature = true)
    {
        QFile::remove(SignedManifest::manifestPath(exe));
        TestSupport::writeFile(SignedManifest::manifestPath(exe), bytes);
        if (withSignature)
            writeSignature(sign(bytes).toBase64());
    }
    // Takes the text as it is to stand in the file, without encoding it, so a case can also store
    // something that is not Base64.
    void writeSignature(const QByteArray& text)
    {
        QFile::remove(SignedManifest::signaturePath(exe));
        TestSupport::writeFile(SignedManifest::signaturePath(exe), text);
    }
    std::optional<VKTrust::Signature> read() const { return VKTrust::realSignature(VKTrust::Caller::bundle(exe)); }
    bool trusted() const { return VKTrust::varnokApp(VKTrust::Caller::bundle(exe)).has_value(); }
};

} // namespace

TEST(SignedManifest, ASignedSiblingOnDiskIsTrusted)
{
    Sibling sibling;
    EXPECT_EQ(sibling.read(), (VKTrust::Signature {"com.varnok.glimra", "K4WQ7ZN2VB", true}));
    EXPECT_TRUE(sibling.trusted());
}

TEST(SignedManifest, EveryFlawMakesAStranger)
{
    struct Case {
        const char* what;
        std::function<void(Sibling&)> spoil;
    };
    // Cases that call writeManifest with bad content get a fresh, valid signature over it, so the
    // refusal has to come from the content. The length cases miss by one byte: 63 of a signature's
    // 64, and 31 of a key's 32.
    const std::vector<Case> cases {
        {"no manifest", [](Sibling& s) { QFile::remove(SignedManifest::manifestPath(s.exe)); }},
        {"not JSON", [](Sibling& s) { s.writeManifest("identifier=com.varnok.glimra"); }},
        {"too deep", [](Sibling& s) { s.writeManifest(QByteArray(5000, '[') + QByteArray(5000, ']')); }},
        {"an array", [](Sibling& s) { s.writeManifest("[\"com.varnok.glimra\"]"); }},
        {"identifier not text", [](Sibling& s) { s.writeManifest(R"({"identifier":7,"team":"K4WQ7ZN2VB","sha256":"00"})"); }},
        {"team not text", [](Sibling& s) {
             // Uses the program's real digest, which leaves the numeric team as the only thing
             // wrong.
             s.writeManifest(QByteArray::fromStdString(nlohmann::json {{"identifier", "com.varnok.glimra"}, {"team", 1},
                 {"sha256", s.digest().toStdString()}}.dump()));
         }},
        {"sha256 not text", [](Sibling& s) { s.writeManifest(R"({"identifier":"com.varnok.glimra","team":"K4WQ7ZN2VB","sha256":[1]})"); }},
        {"no signature", [](Sibling& s) { QFile::remove(SignedManifest::signaturePath(s.exe)); }},
        {"signature too short", [](Sibling& s) { s.writeSignature(s.sign(s.manifest()).left(63).toBase64()); }},
        {"signature not Base64", [](Sibling& s) { s.writeSignature("not*base64!"); }},
        {"signature of another manifest", [](Sibling& s) { s.writeSignature(s.sign(s.manifest() + " ").toBase64()); }},
        {"one byte of the manifest changed", [](Sibling& s) {
             // The name occurs only in the identifier, so one letter changes and the JSON stays
             // well formed. The signature on disk is still the one over the old bytes.
             QByteArray bytes = s.manifest();
             bytes.replace("glimra", "glimrb");
             s.writeManifest(bytes, false);
         }},
        {"one byte of the program changed", [](Sibling& s) {
             QByteArray bytes = TestSupport::readFile(s.exe);
             // Flipping the lowest bit keeps the file's length, for example 65 becomes 64, so only
             // the digest can tell the difference.
             bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
             QFile::remove(s.exe);
             TestSupport::writeFile(s.exe, bytes);
             QFile::setPermissions(s.exe, ownerOnly);
         }},
        {"a link in place of the manifest", [](Sibling& s) {
             // The link leads to the very same bytes, and the signature still fits them; being a
             // link is the whole flaw.
             QFile::rename(SignedManifest::manifestPath(s.exe), s.dir.filePath("real.manifest"));
             QFile::link(s.dir.filePath("real.manifest"), SignedManifest::manifestPath(s.exe));
         }},
        {"a link in place of the program", [](Sibling& s) {
             QFile::rename(s.exe, s.dir.filePath("real"));
             QFile::link(s.dir.filePath("real"), s.exe);
         }},
        {"a program others may write", [](Sibling& s) { QFile::setPermissions(s.exe, ownerOnly | QFileDevice::WriteGroup); }},
        {"a manifest others may write", [](Sibling& s) {
             QFile::setPermissions(SignedManifest::manifestPath(s.exe), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteOther);
         }},
        {"no maker's key set", [](Sibling& s) { s.settings.setString("config.makerPublicKey", ""); }},
        {"a maker's key of the wrong length", [](Sibling& s) { s.settings.setString("config.makerPublicKey", s.key.left(31).toBase64()); }},
        {"another maker's key", [](Sibling& s) {
             // This key has the right length and form, but its private half did not sign the
             // manifest.
             s.settings.setString("config.makerPublicKey", Crypto::ed25519PublicKey(Crypto::randomBytes(32)).toBase64());
         }},
    };
    for (const Case& c : cases) {
        Sibling sibling;
        // Trust is confirmed before the damage, so the refusal below can only be due to what spoil
        // did.
        ASSERT_TRUE(sibling.trusted()) << c.what;
        c.spoil(sibling);
        EXPECT_FALSE(sibling.trusted()) << c.what;
    }
}

TEST(SignedManifest, ARunningSiblingIsTrustedOnlyWhileItRunsTheSignedProgram)
{
    Sibling sibling;
    QProcess running;
    // The program is a copy of sleep, so this argument keeps it alive for 30 seconds, long enough
    // for the checks.
    running.start(sibling.exe, {"30"});
    ASSERT_TRUE(running.waitForStarted());
    const auto process = PeerProcess::open(running.processId());
    ASSERT_TRUE(process);
    const VKTrust::Caller caller = VKTrust::Caller::running(process);
    EXPECT_EQ(VKTrust::varnokApp(caller), (VKTrust::App {"com.varnok.glimra", "Varnok Glimra"}));

    // Replaced after it started: the file at its path is no longer what it runs.
    const QString replacement = sibling.dir.filePath("glimra.new");
    // The replacement has the same bytes and permissions, so manifest and signature still fit the
    // path. Only the fact that the process runs the earlier file can make the check fail.
    ASSERT_TRUE(QFile::copy(sibling.exe, replacement));
    ASSERT_TRUE(QFile::remove(sibling.exe));
    ASSERT_TRUE(QFile::rename(replacement, sibling.exe));
    QFile::setPermissions(sibling.exe, ownerOnly);
    EXPECT_FALSE(VKTrust::varnokApp(caller));

    // Ended: its id may belong to anyone now.
    running.kill();
    // Waiting also collects the ended child, so the process is really gone before the last check.
    running.waitForFinished();
    EXPECT_FALSE(VKTrust::varnokApp(caller));
}
