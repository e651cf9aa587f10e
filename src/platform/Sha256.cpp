/*
 * Wraps one OpenSSL digest context: the constructor starts it, add feeds it in order, and hex ends
 * it, so nothing may be added afterwards.
 */
#include "platform/Sha256.h"

#include <openssl/evp.h>

struct Sha256::Context {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

Sha256::Sha256() : context_(std::make_unique<Context>()) { EVP_DigestInit_ex(context_->md.get(), EVP_sha256(), nullptr); }

// Defined here because deleting Context needs its full definition, which the header lacks.
Sha256::~Sha256() = default;

void Sha256::add(const char* bytes, qint64 count)
{
    if (count > 0)
        EVP_DigestUpdate(context_->md.get(), bytes, size_t(count));
}

QString Sha256::hex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context_->md.get(), digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}
