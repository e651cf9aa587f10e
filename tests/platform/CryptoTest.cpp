/*
 * Compares what the Crypto functions return with values from published standards, then gives them
 * wrong keys, nonces, labels and lengths that they must refuse. No state passes from one test to
 * another: each builds its inputs from hex text, a fill byte or fresh random bytes. Refusal takes
 * two forms. The functions that return a plain QByteArray give an empty one, while x25519, seal
 * and open give an empty optional, which keeps a refusal apart from an empty plaintext that was
 * opened correctly.
 */
#include "platform/Crypto.h"

#include <gtest/gtest.h>

namespace {

// Removes the spaces and decodes the rest, so "55 ac" becomes the two bytes 0x55 and 0xac.
// QByteArray::fromHex skips characters that are not hex digits and reports no error, so a slip in
// a vector shows up only as a failed comparison in the test that uses it.
QByteArray hexBytes(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

// RFC 5869, Appendix A.1.
TEST(Crypto, HkdfMatchesThePublishedCase)
{
    const QByteArray ikm(22, '\x0b');
    const QByteArray salt = hexBytes("000102030405060708090a0b0c");
    const QByteArray info = hexBytes("f0f1f2f3f4f5f6f7f8f9");
    // Extract takes the salt first and hkdf below takes the key material first. Both are
    // QByteArray, so swapped arguments would compile and only the comparison would show it.
    const QByteArray prk = Crypto::hkdfExtract(salt, ikm);
    EXPECT_EQ(prk.toHex(), "077709362c2e32df0ddc3f0dc47bba6390b6c73bb50f9c3122ec844ad7c2b3e5");
    // Kept as hex text because it is compared with toHex(), which writes lower case. The 84 digits
    // are 42 bytes: one whole 32-byte SHA-256 block and the first 10 bytes of a second, so both
    // the chaining of blocks and the cut at the end are covered.
    const QByteArray okm = "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865";
    EXPECT_EQ(Crypto::hkdfExpand(prk, info, 42).toHex(), okm);
    EXPECT_EQ(Crypto::hkdf(ikm, salt, info, 42).toHex(), okm);
    // HKDF numbers its blocks with a single byte starting at 1, so 255 * 32 = 8160 bytes is the
    // most it can give. One byte more must be refused with an empty array.
    EXPECT_TRUE(Crypto::hkdfExpand(prk, info, 255 * 32 + 1).isEmpty());
}

// RFC 7914, section 11.
TEST(Crypto, Pbkdf2MatchesThePublishedCases)
{
    // 64 bytes are two SHA-256 blocks, so the block number that is mixed into the salt is checked
    // for 1 and for 2. With a single iteration the result is the first HMAC of each block, with
    // nothing folded in yet.
    EXPECT_EQ(Crypto::pbkdf2Sha256("passwd", "salt", 1, 64),
              hexBytes("55 ac 04 6e 56 e3 08 9f ec 16 91 c2 25 44 b6 05 f9 41 85 21 6d de 04 65 e6 8b 9d 57 c2 0d "
                       "ac bc 49 ca 9c cc f1 79 b6 45 99 16 64 b3 9d 77 ef 31 7c 71 b8 45 b1 e3 0b d5 09 11 20 41 "
                       "d3 a1 97 83"));
    // The high count runs the loop that XORs each further HMAC into the block, which the case
    // above never reaches.
    EXPECT_EQ(Crypto::pbkdf2Sha256("Password", "NaCl", 80000, 64),
              hexBytes("4d dc d8 f6 0b 98 be 21 83 0c ee 5e f2 27 01 f9 64 1a 44 18 d0 4c 04 14 ae ff 08 87 6b 34 "
                       "ab 56 a1 d4 25 a1 22 58 33 54 9a db 84 1b 51 c9 b3 17 6a 27 2b de bb a1 d0 78 47 8f 62 b3 "
                       "97 f3 3c 8d"));
    // A count of zero has no meaning in PBKDF2, so the answer is an empty array and not some
    // unstretched key.
    EXPECT_TRUE(Crypto::pbkdf2Sha256("passwd", "salt", 0, 32).isEmpty());
}

// RFC 7748, section 6.1.
TEST(Crypto, X25519MatchesThePublishedExchange)
{
    // The private keys are given raw. The first byte here, 0x77, still has its low three bits set,
    // and X25519 clears them before multiplying (0x77 & 0xf8 = 0x70), so the caller doesn't have
    // to.
    const QByteArray alice = hexBytes("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const QByteArray bob = hexBytes("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    const QByteArray alicePublic = Crypto::x25519PublicKey(alice);
    const QByteArray bobPublic = Crypto::x25519PublicKey(bob);
    EXPECT_EQ(alicePublic.toHex(), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(bobPublic.toHex(), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    const QByteArray shared = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
    // Both sides must reach the same secret from their own private key and the other's public key.
    // value_or turns a refusal into an empty array, so it fails the comparison instead of reading
    // an empty optional.
    EXPECT_EQ(Crypto::x25519(alice, bobPublic).value_or(QByteArray()).toHex(), shared);
    EXPECT_EQ(Crypto::x25519(bob, alicePublic).value_or(QByteArray()).toHex(), shared);
}

TEST(Crypto, X25519RefusesLowOrderPointsAndBadLengths)
{
    const QByteArray own = Crypto::randomBytes(32);
    // Points of low order give an all-zero shared secret whatever the private key is, so the other
    // side would have contributed nothing. That is why a random private key serves here, and why
    // x25519 must give no value.
    const QByteArray lowOrder[] = {
        QByteArray(32, '\0'),
        hexBytes("0100000000000000000000000000000000000000000000000000000000000000"),
        hexBytes("e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800"),
        hexBytes("ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"),
    };
    for (const QByteArray& point : lowOrder)
        EXPECT_FALSE(Crypto::x25519(own, point).has_value()) << point.toHex().constData();
    // Both arguments must be exactly 32 bytes. Each call shortens one of them by a byte and leaves
    // the other whole, so the two length checks are tested separately.
    EXPECT_FALSE(Crypto::x25519(own.left(31), Crypto::x25519PublicKey(own)).has_value());
    EXPECT_FALSE(Crypto::x25519(own, Crypto::x25519PublicKey(own).left(31)).has_value());
}

// RFC 8032, section 7.1, tests 1 to 3.
TEST(Crypto, Ed25519MatchesThePublishedSignatures)
{
    // All four fields are hex text, the message too: "72" stands for the single byte 0x72, and ""
    // for an empty message.
    const struct {
        const char* secret;
        const char* publicKey;
        const char* message;
        const char* signature;
    } cases[] = {
        {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
         "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe"
         "24655141438e7a100b"},
        {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
         "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302a"
         "eeb00d291612bb0c00"},
        {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
         "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
         "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed2"
         "8dc027beceea1ec40a"},
    };
    for (const auto& c : cases) {
        const QByteArray secret = hexBytes(c.secret);
        const QByteArray publicKey = hexBytes(c.publicKey);
        const QByteArray message = hexBytes(c.message);
        const QByteArray signature = hexBytes(c.signature);
        EXPECT_EQ(Crypto::ed25519PublicKey(secret), publicKey) << c.secret;
        // Ed25519 derives its nonce from the secret and the message, so signing is deterministic
        // and the signature can be compared byte for byte.
        EXPECT_EQ(Crypto::ed25519Sign(secret, message), signature) << c.secret;
        EXPECT_TRUE(Crypto::ed25519Verify(publicKey, message, signature)) << c.secret;

        QByteArray altered = signature;
        // A signature is two halves of 32 bytes, and byte 10 lies in the first. One flipped bit is
        // enough to make it invalid.
        altered[10] = char(altered[10] ^ 1);
        EXPECT_FALSE(Crypto::ed25519Verify(publicKey, message, altered));
        EXPECT_FALSE(Crypto::ed25519Verify(publicKey, message + "x", signature));
        EXPECT_FALSE(Crypto::ed25519Verify(publicKey.left(31), message, signature));
        EXPECT_FALSE(Crypto::ed25519Verify(publicKey, message, signature.left(63)));
    }
    // The secret must be exactly 32 bytes. One too few and one too many are both refused with an
    // empty array, neither padded nor cut.
    EXPECT_TRUE(Crypto::ed25519Sign(QByteArray(31, 'k'), "m").isEmpty());
    EXPECT_TRUE(Crypto::ed25519PublicKey(QByteArray(33, 'k')).isEmpty());
}

// The GCM paper's test case 16 (AES-256, 60 bytes, associated data).
TEST(Crypto, AesGcmMatchesThePublishedCase)
{
    const QByteArray key = hexBytes("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const QByteArray nonce = hexBytes("cafebabefacedbaddecaf888");
    const QByteArray plain = hexBytes("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532"
                                      "fcf0e2449a6b525b16aedf5aa0de657ba637b39");
    const QByteArray associated = hexBytes("feedfacedeadbeeffeedfacedeadbeefabaddad2");
    // The sealed form is the ciphertext followed by the tag: 60 bytes as long as the plaintext,
    // then 16 bytes of tag, 76 in all. The last piece of the literal is the tag.
    const QByteArray expected = hexBytes("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3"
                                         "da7b08b1056828838c5f61e6393ba7a0abcc9f662"
                                         "76fc6ece0f4e1768cddf8853bb2d551b");
    const auto sealed = Crypto::seal(Crypto::Aead::aes256Gcm, key, nonce, plain, associated);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(sealed->toHex(), expected.toHex());
    // open returns an optional, and an empty optional never equals a value, so a refusal fails
    // here as well.
    EXPECT_EQ(Crypto::open(Crypto::Aead::aes256Gcm, key, nonce, expected, associated), plain);
}

TEST(Crypto, AeadOpensOnlyWhatWasSealedWithTheSameInputs)
{
    // Both algorithms take a 32-byte key and a 12-byte nonce, so one body serves for the two.
    for (const Crypto::Aead aead : {Crypto::Aead::aes256Gcm, Crypto::Aead::chacha20Poly1305}) {
        const QByteArray key = Crypto::randomBytes(32);
        const QByteArray nonce = Crypto::randomBytes(12);
        // The empty plaintext is the edge case: its sealed form is nothing but the tag, and open
        // must return a present, empty array for it.
        for (const QByteArray& plain : {QByteArray(), QByteArray("x"), QByteArray(100000, 'p')}) {
            const auto sealed = Crypto::seal(aead, key, nonce, plain, "label");
            ASSERT_TRUE(sealed.has_value());
            ASSERT_EQ(sealed->size(), plain.size() + Crypto::aeadTagSize);
            EXPECT_EQ(Crypto::open(aead, key, nonce, *sealed, "label"), plain);
            EXPECT_FALSE(Crypto::open(aead, key, nonce, *sealed, "other").has_value());
            // Leaving the associated data out must not open something that was sealed with a
            // label.
            EXPECT_FALSE(Crypto::open(aead, key, nonce, *sealed).has_value());
            EXPECT_FALSE(Crypto::open(aead, Crypto::randomBytes(32), nonce, *sealed, "label").has_value());
            EXPECT_FALSE(Crypto::open(aead, key, Crypto::randomBytes(12), *sealed, "label").has_value());
            QByteArray altered = *sealed;
            // Byte 0 belongs to the ciphertext, or to the tag when the plaintext is empty, so this
            // loop alters both kinds. The change is made on a copy, because the line after next
            // still cuts the intact sealed bytes.
            altered[0] = char(altered[0] ^ 0x80);
            EXPECT_FALSE(Crypto::open(aead, key, nonce, altered, "label").has_value());
            EXPECT_FALSE(Crypto::open(aead, key, nonce, sealed->left(sealed->size() - 1), "label").has_value());
        }
        // A 16-byte key is refused outright, not taken as a request for AES-128.
        EXPECT_FALSE(Crypto::seal(aead, key.left(16), Crypto::randomBytes(12), "x").has_value());
        EXPECT_FALSE(Crypto::seal(aead, key, Crypto::randomBytes(8), "x").has_value());
        // 15 bytes can't hold even the 16-byte tag, so open has to check the length before it
        // splits the input.
        EXPECT_FALSE(Crypto::open(aead, key, Crypto::randomBytes(12), QByteArray(15, 'a')).has_value());
    }
}

TEST(Crypto, DigestsAndRandomBytes)
{
    EXPECT_EQ(Crypto::sha256("abc").toHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // RFC 4231, test case 2.
    EXPECT_EQ(Crypto::hmacSha256("Jefe", "what do ya want for nothing?").toHex(),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_EQ(Crypto::randomBytes(0).size(), 0);
    const QByteArray a = Crypto::randomBytes(32);
    EXPECT_EQ(a.size(), 32);
    // Two honest draws of 32 bytes agree with a chance of 1 in 2^256, so an equal pair means the
    // generator repeats itself.
    EXPECT_NE(a, Crypto::randomBytes(32));
    EXPECT_TRUE(Crypto::equalConstantTime(a, a));
    // Arrays of different lengths are unequal even when the shorter is the start of the longer.
    EXPECT_FALSE(Crypto::equalConstantTime(a, a.left(31)));
}
