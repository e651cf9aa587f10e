#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// One SHA-256 computation, fed in pieces.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const char* bytes, qint64 count);
    void add(const QByteArray& bytes) { add(bytes.constData(), bytes.size()); }
    // The digest as lower-case hex; the computation is finished after this.
    QString hex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};
