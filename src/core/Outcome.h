#pragma once

#include <QString>

// Whether a piece of work that has no value to hand back (a save, a write)
// worked, and if not, why, in words fit for the log: the system's or the
// library's own message, never a bare "failed".
struct [[nodiscard]] Outcome {
    QString failure; // empty when it worked

    explicit operator bool() const { return failure.isEmpty(); }

    static Outcome done() { return {}; }
    static Outcome failed(QString why) { return {why.isEmpty() ? QStringLiteral("unknown failure") : std::move(why)}; }
};
