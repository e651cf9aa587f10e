#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

// One 128-bit XXH3 computation, fed in pieces: a fast print of bytes for
// telling files apart, not a guard against files made to collide.
class Xxh3 {
public:
    Xxh3();
    ~Xxh3();
    // A copy carries on from the bytes added so far, so contents that agree up
    // to a point are hashed once and then apart.
    Xxh3(const Xxh3& other);
    Xxh3& operator=(const Xxh3&) = delete;

    void add(const char* bytes, qint64 count);
    // The print as 32 lower-case hex digits, high half first.
    QString hex() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
