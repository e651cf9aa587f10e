#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The account secret key of the secure-records format: 16 random bytes, and
// its text form of the version tag and 26 symbols in groups of 5-5-5-5-6
// ("VC1-XXXXX-XXXXX-XXXXX-XXXXX-XXXXXX").
struct SecretKey {
    QByteArray bytes; // 16 bytes

    static SecretKey make();
    // The key of a text form, typed in any letter case, with or without the
    // tag and the hyphens; none when it is not one.
    static std::optional<SecretKey> fromText(const QString& text);
    QString text() const;

    bool operator==(const SecretKey&) const = default;
};
