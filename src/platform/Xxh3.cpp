/*
 * Wraps an XXH3 streaming state: the constructor resets it, add() feeds it, and hex() reads the
 * digest without ending the stream, so more bytes may follow.
 */
#include "platform/Xxh3.h"

#include <xxhash.h>

struct Xxh3::State {
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> xxh {XXH3_createState(), XXH3_freeState};
};

Xxh3::Xxh3() : state_(std::make_unique<State>())
{
    // Unseeded, so prints stay comparable across runs and with the cache.
    XXH3_128bits_reset(state_->xxh.get());
}

Xxh3::Xxh3(const Xxh3& other) : state_(std::make_unique<State>())
{
    XXH3_copyState(state_->xxh.get(), other.state_->xxh.get());
}

Xxh3::~Xxh3() = default;

void Xxh3::add(const char* bytes, qint64 count)
{
    // A negative count would turn into a huge size_t.
    if (count > 0)
        XXH3_128bits_update(state_->xxh.get(), bytes, size_t(count));
}

QString Xxh3::hex() const
{
    XXH128_canonical_t canonical;
    // The canonical form has a fixed byte order, so the text is the same on every machine.
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state_->xxh.get()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(canonical.digest), int(sizeof canonical.digest)).toHex());
}
