#pragma once

#include <QByteArray>
#include <QStringList>

// Four words two people can compare by eye to know they hold the same pair
// of public keys.
namespace SafetyWords {

// The 256 words, in their fixed order.
const QStringList& list();
// The words of a key-agreement key and a signing key (32 raw bytes each).
QStringList words(const QByteArray& agree, const QByteArray& sign);

} // namespace SafetyWords
