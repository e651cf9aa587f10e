/*
 * Supplies the names, captions, dates and ids of file records, and turns places and faces into
 * JSON and back. Kinds and screenshot groups are enums whose number indexes parallel tables of raw
 * names, labels and folders, and the lookups from raw text search those same tables. Findings come
 * into being on the first edit; until then readers get one shared empty set. The FileName
 * functions work on the text of a path alone and never look at the disk.
 */
#include "core/DariVado.h"

#include "core/L.h"

#include <QRandomGenerator>
#include <array>
#include <cstring>

namespace {

// In the order of the enum. The three tables below are indexed by int(kind), so a new kind needs
// its entry at the same position in each, and the array size here and in the header must grow with
// it.
constexpr std::array<DariVado::Kind, 15> kinds {DariVado::Kind::photo, DariVado::Kind::image,
    DariVado::Kind::screenshot, DariVado::Kind::pdf, DariVado::Kind::document, DariVado::Kind::text,
    DariVado::Kind::spreadsheet, DariVado::Kind::presentation, DariVado::Kind::video, DariVado::Kind::audio,
    DariVado::Kind::archive, DariVado::Kind::installer, DariVado::Kind::code, DariVado::Kind::font,
    DariVado::Kind::other};

const char* const kindRaw[] = {"photo", "image", "screenshot", "pdf", "document", "text", "spreadsheet",
    "presentation", "video", "audio", "archive", "installer", "code", "font", "other"};
const char* const kindLabel[] = {"Photo", "Image", "Screenshot", "PDF", "Document", "Text", "Spreadsheet",
    "Slides", "Video", "Audio", "Archive", "Installer", "Code", "Font", "File"};
const char16_t* const kindLabelArabic[] = {u"صورة فوتوغرافية", u"صورة", u"لقطة شاشة", u"PDF", u"مستند", u"نص",
    u"جدول بيانات", u"عرض تقديمي", u"فيديو", u"صوت", u"أرشيف", u"حزمة تثبيت", u"شيفرة برمجية", u"خط", u"ملف"};

// The same rule as for kinds: the position in groupRaw and groupFolder is the enum's number.
constexpr std::array<DariVado::ScreenshotGroup, 5> groups {DariVado::ScreenshotGroup::aiChat,
    DariVado::ScreenshotGroup::website, DariVado::ScreenshotGroup::code, DariVado::ScreenshotGroup::document,
    DariVado::ScreenshotGroup::other};
const char* const groupRaw[] = {"aiChat", "website", "code", "document", "other"};
const char* const groupFolder[] = {"AI chats", "Websites", "Code", "Documents", "Other"};

// A missing key and a value of another type both give none, so callers treat the two alike.
std::optional<QString> optionalString(const nlohmann::json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

const std::array<DariVado::Kind, 15>& DariVado::allKinds() { return kinds; }
QString DariVado::rawValue(Kind kind) { return QLatin1String(kindRaw[int(kind)]); }
QString DariVado::label(Kind kind) { return QLatin1String(kindLabel[int(kind)]); }
QString DariVado::shownLabel(Kind kind) { return L::t(label(kind), QString::fromUtf16(kindLabelArabic[int(kind)])); }
bool DariVado::isPicture(Kind kind) { return kind == Kind::photo || kind == Kind::image || kind == Kind::screenshot; }

// The match is exact, case included: "pdf" finds a kind, "PDF" does not.
std::optional<DariVado::Kind> DariVado::kindFromRaw(const QString& raw)
{
    for (Kind kind : kinds)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

const std::array<DariVado::ScreenshotGroup, 5>& DariVado::allGroups() { return groups; }
QString DariVado::rawValue(ScreenshotGroup group) { return QLatin1String(groupRaw[int(group)]); }
QString DariVado::folder(ScreenshotGroup group) { return QLatin1String(groupFolder[int(group)]); }

std::optional<DariVado::ScreenshotGroup> DariVado::groupFromRaw(const QString& raw)
{
    for (ScreenshotGroup group : groups)
        if (rawValue(group) == raw)
            return group;
    return std::nullopt;
}

// A missing city or country code leaves its key out instead of writing null.
nlohmann::json DariVado::Place::toJson() const
{
    nlohmann::json json = nlohmann::json::object();
    if (city)
        json["city"] = city->toStdString();
    json["country"] = country.toStdString();
    if (countryCode)
        json["countryCode"] = countryCode->toStdString();
    return json;
}

// Only the country is required. A city or country code of the wrong type is dropped and the place
// is still kept.
std::optional<DariVado::Place> DariVado::Place::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto country = optionalString(json, "country");
    if (!country)
        return std::nullopt;
    return Place {optionalString(json, "city"), *country, optionalString(json, "countryCode")};
}

nlohmann::json DariVado::Face::toJson() const
{
    return {{"box", box}, {"print", print.toBase64().toStdString()}};
}

// One bad part rejects the whole face: a missing key, a box entry that is not a number, or a print
// that does not decode.
std::optional<DariVado::Face> DariVado::Face::fromJson(const nlohmann::json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto box = json.find("box");
    const auto print = json.find("print");
    if (box == json.end() || !box->is_array() || print == json.end() || !print->is_string())
        return std::nullopt;
    Face face;
    for (const auto& number : *box) {
        if (!number.is_number())
            return std::nullopt;
        face.box.push_back(number.get<double>());
    }
    // By default Qt skips characters that are not Base64, which would turn a damaged print into
    // other bytes without notice; this option makes the decoding fail instead.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(print->get<std::string>()),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    face.print = *decoded;
    return face;
}

DariVado::DariVado(FilePath url, Kind kind, qint64 size, std::optional<QDateTime> created, std::optional<QDateTime> modified)
    : url(std::move(url))
    , size(size)
    , created(std::move(created))
    , modified(std::move(modified))
    , kind(kind)
{
}

QUuid DariVado::newId()
{
    // One generator per thread needs no lock. Eight 32-bit words seed it with 256 bits.
    thread_local QRandomGenerator64 generator = [] {
        std::array<quint32, 8> seed {};
        QRandomGenerator::system()->fillRange(seed.data(), seed.size());
        return QRandomGenerator64(seed.data(), seed.data() + seed.size());
    }();
    std::array<quint64, 2> words {generator.generate(), generator.generate()};
    std::array<char, 16> bytes {};
    std::memcpy(bytes.data(), words.data(), bytes.size());
    // The high four bits become the version and the low four stay random: 0xAB turns into 0x4B. In
    // byte 8 the top two bits become 10, so 0xFF turns into 0xBF.
    bytes[6] = char((bytes[6] & 0x0F) | 0x40); // version 4: random
    bytes[8] = char((bytes[8] & 0x3F) | 0x80); // the RFC 4122 variant
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
}

// The empty set lives as long as the program. A reference taken while the record has no findings
// keeps pointing at that set, even after editFindings() has made real ones, so fetch it again
// after an edit.
const DariVado::Findings& DariVado::findings() const
{
    static const Findings none;
    return findings_ ? *findings_ : none;
}

// The findings are made by the call itself, even if nothing is then stored in them, so call it
// only with something to keep.
DariVado::Findings& DariVado::editFindings()
{
    if (!findings_)
        findings_.emplace();
    return *findings_;
}

QString DariVado::name() const
{
    // A path that ends with a slash has its name before it.
    return url.lastPart().isEmpty() ? FileName::lastComponent(url) : url.lastPart();
}
QString DariVado::stem() const { return FileName::stem(name()); }
QString DariVado::extension() const { return FileName::extension(name()); }

// A date found by reading wins over the record's created date, and that over its modified date.
// With none of the three the result is none.
std::optional<QDateTime> DariVado::bestDate() const
{
    if (findings().photoDate)
        return findings().photoDate;
    if (created)
        return created;
    return modified;
}

// The first finding that applies decides the caption and the rest are ignored. A photo with city
// Paris and country France reads "Photo · Paris", and without the city "Photo · France". The cloud
// note shows only when there is no group, place or label.
QString DariVado::caption() const
{
    static const QString dot = QStringLiteral(" · ");
    const Findings& found = findings();
    if (found.screenshotGroup)
        return QStringLiteral("Screenshot") + dot + folder(*found.screenshotGroup);
    if (found.place)
        return label(kind) + dot + found.place->city.value_or(found.place->country);
    if (!found.labels.isEmpty())
        return label(kind) + dot + found.labels.first();
    if (isCloudOnly)
        return label(kind) + QStringLiteral(" · In the cloud");
    return label(kind);
}

// Takes its branches in the same order as caption(), so a file is described by the same finding in
// both languages; change the two together.
QString DariVado::shownCaption() const
{
    if (!L::isArabic())
        return caption();
    const QString dot = L::dot();
    const Findings& found = findings();
    if (found.screenshotGroup)
        return shownLabel(Kind::screenshot) + dot + L::name(folder(*found.screenshotGroup));
    if (found.place)
        return shownLabel(kind) + dot + L::name(found.place->city.value_or(found.place->country));
    if (!found.labels.isEmpty())
        return shownLabel(kind) + dot + L::name(found.labels.first());
    if (isCloudOnly)
        return shownLabel(kind) + dot + QStringLiteral("في السحابة");
    return shownLabel(kind);
}

namespace FileName {

// Slashes at the end are dropped first, so "/a/b//" gives "b". The loop stops at one character,
// which leaves "/" whole, and the text after its slash is empty.
QString lastComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

// A dot at the start or the end does not count: ".profile" and "notes." have no extension, while
// "a.tar.gz" has "gz".
QString extension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1);
}

// Takes off the extension and its dot: "a.tar.gz" has 8 characters, and 8 - 2 - 1 = 5 leaves
// "a.tar". A name without an extension comes back whole, with its last dot if it ends in one.
QString stem(const QString& name)
{
    const QString ext = extension(name);
    return ext.isEmpty() ? name : name.left(name.size() - ext.size() - 1);
}

// Dots already in `bare` are left alone, so "v1.2" with "x.pdf" gives "v1.2.pdf".
QString withExtensionOf(const QString& bare, const QString& like)
{
    const QString ext = extension(like);
    return ext.isEmpty() ? bare : bare + QLatin1Char('.') + ext;
}

} // namespace FileName
