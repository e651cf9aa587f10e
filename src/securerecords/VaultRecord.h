#pragma once

#include "securerecords/VaultSavedFrom.h"
#include "securerecords/VaultTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The plain content of one item of the person's secure-records space. The
// same JSON is read and written by the secure-records app: its keys, value
// forms and what is left out are a stored format.
struct VaultRecord {
    enum class Kind { login, card, bank, code, secret, identity, wifi, ssh, crypto, licence, recovery, note, file, appData };
    enum class Place { home, office };

    struct Field {
        QString label;
        QString value;
        bool secret = false;
        bool operator==(const Field&) const = default;
    };
    struct FileInfo {
        QString name;
        qint64 size = 0;
        bool operator==(const FileInfo&) const = default;
    };
    struct Past {
        QString value;
        VaultTime changed;
        bool operator==(const Past&) const = default;
    };
    struct TrashInfo {
        QString originalName;
        std::optional<QString> originalFolder;
        VaultTime trashedAt;
        bool isFolder = false;
        QString sha256;
        bool operator==(const TrashInfo&) const = default;
    };
    struct StatementUse {
        QString bank;
        bool operator==(const StatementUse&) const = default;
    };
    // A synced document carried by an appData record.
    struct SyncPayload {
        QString doc;
        QString device;
        VaultTime stamp;
        bool deleted = false; // a tombstone: the document was erased
        QByteArray body;
        bool operator==(const SyncPayload&) const = default;
    };

    Kind kind = Kind::note;
    QString title;
    QList<Field> fields;
    QString notes;
    std::optional<FileInfo> file;
    std::optional<QList<Past>> history;
    std::optional<Place> place;
    std::optional<QString> templateName; // stored as "template"
    std::optional<QString> project;
    std::optional<bool> favourite;
    std::optional<bool> family;
    std::optional<bool> travelSafe;
    std::optional<TrashInfo> trash;
    std::optional<VaultSavedFrom> savedFrom;
    std::optional<StatementUse> statements;
    std::optional<SyncPayload> sync;

    // A new record; without a field list it starts with its kind's starter fields.
    static VaultRecord make(Kind kind, const QString& title, const std::optional<QList<Field>>& fields = std::nullopt,
                            const QString& notes = {}, const std::optional<FileInfo>& file = std::nullopt);

    // The value of the first field with exactly this label.
    std::optional<QString> value(const QString& label) const;

    // The compact JSON form, UTF-8.
    QByteArray toJson() const;
    // The record of a JSON form; none when any part of it is missing, null
    // where it is required, or of another form.
    static std::optional<VaultRecord> fromJson(const QByteArray& json);

    // The kinds: stored names, display texts (English only), symbols.
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRaw(const QString& raw);
    static QList<Kind> allKinds();
    static QList<Kind> visibleKinds(); // every kind but appData
    static QString name(Kind kind);
    static QString plural(Kind kind);
    static QString symbol(Kind kind);
    static QList<Field> starterFields(Kind kind);

    static QString rawValue(Place place);
    static std::optional<Place> placeFromRaw(const QString& raw);
    static QString name(Place place);
    static QString symbol(Place place);

    bool operator==(const VaultRecord&) const = default;
};
