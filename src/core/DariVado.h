#pragma once

#include "core/CompactText.h"
#include "core/FilePath.h"
#include "core/HeapOptional.h"
#include "core/InlineOptional.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// One file of the folder being tidied, with everything reading learned about it.
// A plain value: copied, never shared; a changed copy replaces the old one by id.
struct DariVado {
    // One byte each, with the flags packed beside them: a big folder holds
    // a hundred thousand records.
    enum class Kind : quint8 {
        photo, image, screenshot, pdf, document, text, spreadsheet, presentation,
        video, audio, archive, installer, code, font, other
    };
    static const std::array<Kind, 15>& allKinds();
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRaw(const QString& raw);
    static QString label(Kind kind); // English only
    // The kind as the person reads it, in the interface language.
    static QString shownLabel(Kind kind);
    static bool isPicture(Kind kind);
    // The first kind of a file from its name alone; never photo or screenshot.
    static Kind kindOf(const QString& path);
    // What a file browser shows in its Kind column: the system's description
    // of the file's type in the interface language ("PDF document", "مستند
    // PDF"), else the kind of the file as the person reads it; "Folder" for a
    // folder.
    static QString typeDescription(const QString& path, bool isFolder);

    enum class ScreenshotGroup : quint8 { aiChat, website, code, document, other };
    static const std::array<ScreenshotGroup, 5>& allGroups();
    static QString rawValue(ScreenshotGroup group);
    static std::optional<ScreenshotGroup> groupFromRaw(const QString& raw);
    static QString folder(ScreenshotGroup group); // "AI chats", "Websites", ...

    struct Place {
        std::optional<QString> city;
        QString country;
        std::optional<QString> countryCode;
        bool operator==(const Place&) const = default;
        nlohmann::json toJson() const;
        static std::optional<Place> fromJson(const nlohmann::json& json);
    };

    struct Face {
        std::vector<double> box; // x, y (lower left), width, height as fractions of the picture
        QByteArray print;        // float32 values, little-endian
        bool operator==(const Face&) const = default;
        nlohmann::json toJson() const;
        static std::optional<Face> fromJson(const nlohmann::json& json);
    };

    // What reading learns about a file. Most listed files are never read, so
    // a record keeps none of this until something is found.
    struct Findings {
        InlineOptional<QDateTime> photoDate;
        InlineOptional<double> latitude;
        InlineOptional<double> longitude;
        HeapOptional<Place> place;
        HeapOptional<QString> cameraMake;
        QStringList labels;
        CompactText text;
        HeapOptional<QString> sha256;
        HeapOptional<quint64> dHash;
        HeapOptional<QString> source;
        std::vector<Face> faces;
        HeapOptional<QByteArray> look;
        std::optional<ScreenshotGroup> screenshotGroup;
    };

    DariVado(FilePath url, Kind kind, qint64 size, std::optional<QDateTime> created, std::optional<QDateTime> modified);

    // A random (version 4) id from a generator each thread seeds once from the
    // system's random source, so listing a big folder makes no call into the
    // kernel per record. Ids only tell records apart; they guard nothing.
    static QUuid newId();

    QUuid id = newId();
    FilePath url; // absolute path of the file (for a linked drive, the path its catalog gives)
    qint64 size = 0;
    // Dates keep no flag of their own: a big folder holds a hundred thousand records.
    InlineOptional<QDateTime> created;
    InlineOptional<QDateTime> modified;
    Kind kind = Kind::other;
    bool analysed = false;
    bool readPartly = false;
    bool isCloudOnly = false;

    // What reading found; empty findings for a file it found nothing in.
    const Findings& findings() const;
    // The findings to fill in, made the first time something is found.
    Findings& editFindings();

    QString name() const;
    QString stem() const;
    QString extension() const;
    bool hasGPS() const { return findings().latitude.has_value() && findings().longitude.has_value(); }
    std::optional<QDateTime> bestDate() const;
    QString caption() const; // English only, as the kind labels
    // The caption as tiles and the preview card show it, in the interface
    // language; place names, picture labels and folder names stay as they are.
    QString shownCaption() const;

    bool operator==(const DariVado& other) const { return id == other.id; }

private:
    HeapOptional<Findings> findings_;
};

inline size_t qHash(const DariVado& file, size_t seed = 0) { return qHash(file.id, seed); }

// File-name pieces by the rule every part of the program shares: the extension is
// the text after the last dot of the name, unless that dot starts or ends it.
namespace FileName {
QString lastComponent(const QString& path);
QString extension(const QString& name);
QString stem(const QString& name);
// A bare name joined with the extension of `like` ("name" alone when it has none).
QString withExtensionOf(const QString& bare, const QString& like);
} // namespace FileName
