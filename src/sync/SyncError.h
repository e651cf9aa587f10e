#pragma once

#include <QString>
#include <utility>

// The one error of sync. `description` is the sentence shown for a failed
// sync; like the rest of sync's words it has one English wording.
struct SyncError {
    enum class Case { conflictAgain, notListed, keyNotListed, looksLikeToken, kindMismatch, tooBig, paused, conflict, damaged, notConnected };

    Case kind = Case::damaged;
    QString first;  // a document name, a kind name or the reason
    QString second; // a key or the other kind name
    qint64 number = 0; // a length in characters or a size in bytes

    static SyncError conflictAgain(QString doc) { return {Case::conflictAgain, std::move(doc), {}, 0}; }
    static SyncError notListed(QString doc) { return {Case::notListed, std::move(doc), {}, 0}; }
    static SyncError keyNotListed(QString doc, QString key) { return {Case::keyNotListed, std::move(doc), std::move(key), 0}; }
    static SyncError looksLikeToken(QString doc, qint64 length) { return {Case::looksLikeToken, std::move(doc), {}, length}; }
    static SyncError kindMismatch(QString a, QString b) { return {Case::kindMismatch, std::move(a), std::move(b), 0}; }
    static SyncError tooBig(QString doc, qint64 bytes) { return {Case::tooBig, std::move(doc), {}, bytes}; }
    static SyncError paused(QString reason) { return {Case::paused, std::move(reason), {}, 0}; }
    static SyncError conflict() { return {Case::conflict, {}, {}, 0}; }
    static SyncError damaged() { return {Case::damaged, {}, {}, 0}; }
    static SyncError notConnected() { return {Case::notConnected, {}, {}, 0}; }

    QString description() const;
    bool operator==(const SyncError&) const = default;
};
