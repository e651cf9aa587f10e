/*
 * Holds HPKE to fixed expected values and then to its refusals. Fixed key material makes the first
 * test repeatable: encapsulation yields a shared secret, the key schedule turns that secret and
 * the info into a context, and the context seals and opens messages in order. The second test lets
 * sealing pick its own ephemeral key, then alters one input at a time and expects no plaintext
 * back.
 */
#include "securerecords/Hpke.h"

#include "platform/Crypto.h"

#include <gtest/gtest.h>

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so a typo in a vector gives
// different bytes rather than an error.
QByteArray hpkeHex(const char* text)
{
    return QByteArray::fromHex(text);
}

// RFC 9180, Appendix A.2.1: DHKEM(X25519, HKDF-SHA256), HKDF-SHA256,
// ChaCha20Poly1305, base mode.
const QByteArray vectorInfo = hpkeHex("4f6465206f6e2061204772656369616e2055726e");
const QByteArray vectorPlain = hpkeHex("4265617574792069732074727574682c20747275746820626561757479");

Hpke::KeyPair vectorRecipient()
{
    return Hpke::deriveKeyPair(hpkeHex("1ac01f181fdf9f352797655161c58b75c656a6cc2716dcb66372da835542e1df"));
}

Hpke::KeyPair vectorEphemeral()
{
    return Hpke::deriveKeyPair(hpkeHex("909a9b35d3dc4713a5e72a4da274b55d3d3821a37e5d099e74a647db583a904b"));
}

} // namespace

TEST(Hpke, MatchesThePublishedBaseModeVectors)
{
    const Hpke::KeyPair ephemeral = vectorEphemeral();
    const Hpke::KeyPair recipient = vectorRecipient();
    EXPECT_EQ(ephemeral.privateKey.toHex(), "f4ea2ecb740cb31bee828acf969673a370ce3813cb55ff4c6f2739cb94dd0d96");
    EXPECT_EQ(ephemeral.publicKey.toHex(), "1afa08d3dec047a643885163f1180476fa7ddb54c6a8029ea33f95796bf2ac4a");
    EXPECT_EQ(recipient.privateKey.toHex(), "8057e45d9b07b6bd78cdc931b18be2d6f2edcef4624d66955a380dc772046638");
    EXPECT_EQ(recipient.publicKey.toHex(), "4310ee97d88cc1f088a5576c77ab0cf5c3ac797f3d95139c6c84b5429c59662a");

    // With the ephemeral pair handed in, enc is that pair's public key, the same value checked
    // above. The assertion stops the test before an empty result is dereferenced.
    const auto sent = Hpke::encap(recipient.publicKey, ephemeral);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->enc.toHex(), "1afa08d3dec047a643885163f1180476fa7ddb54c6a8029ea33f95796bf2ac4a");
    EXPECT_EQ(sent->sharedSecret.toHex(), "0bb6202e9deea7bd6d04b1f90d84b28bfff86969887a6487502c23681ad6ccda");
    EXPECT_EQ(Hpke::decap(sent->enc, recipient.privateKey), sent->sharedSecret);

    Hpke::Context sender = Hpke::keySchedule(sent->sharedSecret, vectorInfo);
    EXPECT_EQ(sender.key.toHex(), "ad2744de8e17f4ebba575b3f5f5a8fa1f69c2a07f6e7500bc60ca6e3e3ec1c91");
    EXPECT_EQ(sender.baseNonce.toHex(), "5c4d98150661b848853b547f");
    EXPECT_EQ(sender.exporterSecret.toHex(), "a3b191af09f9883c5e9c636b55b6a1e038ec9e5ff6a8d290d9e4e875da01443a");

    // The order of the rows matters: HPKE XORs the message number into the base nonce, so message
    // 0 uses the nonce ending in 7f and message 1 the one ending in 7e. Each ciphertext is 45
    // bytes, 29 of plaintext and a 16-byte tag.
    const struct {
        const char* associated;
        const char* ciphertext;
    } encryptions[] = {
        {"436f756e742d30",
         "1c5250d8034ec2b784ba2cfd69dbdb8af406cfe3ff938e131f0def8c8b60b4db21993c62ce81883d2dd1b51a28"},
        {"436f756e742d31",
         "6b53c051e4199c518de79594e1c4ab18b96f081549d45ce015be002090bb119e85285337cc95ba5f59992dc98c"},
    };
    // The receiver needs its own context, as each side counts its messages separately.
    Hpke::Context receiver = Hpke::keySchedule(sent->sharedSecret, vectorInfo);
    for (const auto& one : encryptions) {
        // A failed seal becomes an empty array and shows as a mismatch.
        EXPECT_EQ(sender.seal(hpkeHex(one.associated), vectorPlain).value_or(QByteArray()).toHex(), one.ciphertext);
        EXPECT_EQ(receiver.open(hpkeHex(one.associated), hpkeHex(one.ciphertext)), vectorPlain);
    }

    // The single-shot form is the first message of a context.
    const auto once = Hpke::seal(recipient.publicKey, vectorInfo, hpkeHex("436f756e742d30"), vectorPlain, ephemeral);
    ASSERT_TRUE(once.has_value());
    EXPECT_EQ(once->ciphertext.toHex(), encryptions[0].ciphertext);
    EXPECT_EQ(Hpke::open(once->enc, recipient.privateKey, vectorInfo, hpkeHex("436f756e742d30"), once->ciphertext),
              vectorPlain);
}

TEST(Hpke, RefusesLowOrderKeysAndForeignMessages)
{
    const Hpke::KeyPair recipient = vectorRecipient();
    const auto sealed = Hpke::seal(recipient.publicKey, "info", {}, "secret");
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(Hpke::open(sealed->enc, recipient.privateKey, "info", {}, sealed->ciphertext), QByteArray("secret"));
    EXPECT_NE(Hpke::seal(recipient.publicKey, "info", {}, "secret")->enc, sealed->enc) << "a fresh ephemeral key each time";

    // With a low-order point the X25519 result no longer depends on the private key, so both
    // directions must return no value.
    const QByteArray lowOrder[] = {
        QByteArray(32, '\0'),
        hpkeHex("0100000000000000000000000000000000000000000000000000000000000000"),
        hpkeHex("5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f1157"),
    };
    for (const QByteArray& point : lowOrder) {
        EXPECT_FALSE(Hpke::open(point, recipient.privateKey, "info", {}, sealed->ciphertext).has_value());
        EXPECT_FALSE(Hpke::seal(point, "info", {}, "secret").has_value());
    }
    EXPECT_FALSE(Hpke::open(sealed->enc, recipient.privateKey, "other", {}, sealed->ciphertext).has_value());
    EXPECT_FALSE(Hpke::open(sealed->enc, Crypto::randomBytes(32), "info", {}, sealed->ciphertext).has_value());
    // 31 bytes is one short of an X25519 public key.
    EXPECT_FALSE(Hpke::open(sealed->enc.left(31), recipient.privateKey, "info", {}, sealed->ciphertext).has_value());
    // 15 bytes cannot even hold the 16-byte tag.
    EXPECT_FALSE(Hpke::open(sealed->enc, recipient.privateKey, "info", {}, sealed->ciphertext.left(15)).has_value());
}
