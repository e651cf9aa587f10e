#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The program's one way to keep small secrets: one item per account name
// under a keyring service. Every failure is silent and reads as "no item",
// which callers treat as signed out. While MemoryKeychain is active the items
// live in memory under `memoryPrefix` + account instead.
struct KeychainItems {
    QString service;
    QString memoryPrefix;

    std::optional<QByteArray> data(const QString& account) const;
    // None when there is no item or its bytes are not UTF-8.
    std::optional<QString> string(const QString& account) const;
    // Empty bytes or text delete the item instead.
    void set(const QString& account, const QByteArray& bytes) const;
    void set(const QString& account, const QString& text) const;
    void remove(const QString& account) const;
};
