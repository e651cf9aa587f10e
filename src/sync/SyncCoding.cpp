/*
 * Writes JSON by hand in one fixed byte form, so that equal values give equal fingerprints, and
 * reads it back under a limit on depth. encode walks the value recursively through write, with
 * writeNumber and writeText fixing the form of floats and texts; decode counts the nesting before
 * it parses. The rest converts stamps to ISO text and back by shifting between the two starting
 * years, and folder paths to a form relative to the home folder and back.
 */
#include "sync/SyncCoding.h"

#include "platform/Crypto.h"
#include "sync/SyncBody.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>
#include <charconv>
#include <cmath>

namespace {

bool writeNumber(double number, std::string& out)
{
    if (!std::isfinite(number))
        return false;
    // Whole doubles up to 2^53 are exact, so 3.0 can be written as 3 without loss. The bound also
    // keeps the cast within range, which it would not be for 1e300.
    if (number == std::trunc(number) && std::fabs(number) <= 9007199254740992.0) {
        out += std::to_string(static_cast<long long>(number) + 0LL); // -0 becomes 0
        return true;
    }
    // Without a precision, to_chars gives the shortest text that reads back the same, whatever the
    // locale. A double needs at most 24 characters that way, so the buffer suffices and the error
    // code is not looked at.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, number);
    out.append(text, written.ptr);
    return true;
}

// A JSON string: quotes, backslashes and control characters escaped, "/"
// and every other character as its UTF-8 bytes.
void writeText(const std::string& text, std::string& out)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Where char is signed, the bytes of UTF-8 from 0x80 up are negative. Without the cast
            // they would pass for control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out += hex[(c >> 4) & 0xF];
                out += hex[c & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Appends while it walks, so after a false `out` holds a broken piece of text. The caller must
// drop it, as encode does.
bool write(const nlohmann::json& value, std::string& out)
{
    switch (value.type()) {
    case nlohmann::json::value_t::number_float: return writeNumber(value.get<double>(), out);
    case nlohmann::json::value_t::array: {
        out += '[';
        bool first = true;
        for (const nlohmann::json& element : value) {
            if (!first)
                out += ',';
            first = false;
            if (!write(element, out))
                return false;
        }
        out += ']';
        return true;
    }
    case nlohmann::json::value_t::object: {
        // Stored in byte order of the UTF-8 keys, which is code-point order.
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ',';
            first = false;
            writeText(it.key(), out);
            out += ':';
            if (!write(it.value(), out))
                return false;
        }
        out += '}';
        return true;
    }
    case nlohmann::json::value_t::string: writeText(value.get_ref<const std::string&>(), out); return true;
    // Neither of these has a form in JSON text.
    case nlohmann::json::value_t::discarded:
    case nlohmann::json::value_t::binary: return false;
    // Null, booleans and numbers held as integers; the library has a single compact form for each.
    default: out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict); return true;
    }
}

// Whether the text nests deeper than the limit, counted before parsing so a
// hostile text never reaches the parser's recursion.
bool nestsTooDeep(const QByteArray& bytes, int limit)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            // Steps over the escaped character, so an escaped quote does not end the string. After
            // a backslash at the very end the index passes the last byte, and the loop test stops
            // there.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 100, the hundredth open bracket still passes and the next one
            // returns true.
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

namespace SyncCoding {

std::optional<QByteArray> encode(const nlohmann::json& value)
{
    std::string out;
    try {
        if (!write(value, out))
            return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt; // a text that is not UTF-8
    }
    return QByteArray::fromStdString(out);
}

std::optional<nlohmann::json> decode(const QByteArray& bytes)
{
    if (nestsTooDeep(bytes, maxDepth))
        return std::nullopt;
    // With exceptions switched off, a syntax error comes back as a discarded value.
    nlohmann::json value = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QString iso(SyncStamp stamp)
{
    // Rounded, not cut, because the sum can land a hair below the intended millisecond. A stamp of
    // 0.25 gives 978307200250 ms, written as 2001-01-01T00:00:00.250Z.
    const qint64 ms = qint64(std::llround((stamp + referenceOffset) * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

std::optional<SyncStamp> stampFromIso(const QString& text)
{
    QDateTime moment = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    // A text without a zone is parsed as local time. Setting the zone keeps the clock reading and
    // changes only its meaning, so 2001-01-01T00:00:10 gives 10 on every computer.
    if (moment.timeSpec() == Qt::LocalTime)
        moment.setTimeZone(QTimeZone::utc());
    return double(moment.toMSecsSinceEpoch()) / 1000.0 - referenceOffset;
}

SyncStamp now() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - referenceOffset; }

std::optional<QString> fingerprint(const SyncBody& body)
{
    const std::optional<QByteArray> bytes = encode(body.toJson());
    if (!bytes)
        return std::nullopt;
    return QString::fromLatin1(Crypto::sha256(*bytes).toHex());
}

} // namespace SyncCoding

namespace SyncPaths {

QString relative(const QString& path, const QString& home)
{
    const QString p = QDir::cleanPath(path);
    const QString h = QDir::cleanPath(home);
    if (p == h)
        return QStringLiteral("~");
    // The slash keeps /home/ab from counting as inside /home/a. It is also kept in the result, so
    // /home/a/docs becomes ~/docs.
    if (p.startsWith(h + QLatin1Char('/')))
        return QLatin1Char('~') + p.mid(h.size());
    return p;
}

QString expand(const QString& path, const QString& home)
{
    if (path == QLatin1String("~"))
        return home;
    // Only a tilde followed by a slash stands for the home folder, so ~x/y comes back as it is.
    if (!path.startsWith(QLatin1String("~/")))
        return path;
    return QDir::cleanPath(home + path.mid(1));
}

bool exists(const QString& path, const QString& home) { return QFileInfo(expand(path, home)).isDir(); }

} // namespace SyncPaths
