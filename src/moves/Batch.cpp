/*
 * Writes a batch as indented JSON and reads it back, keeping file names whose bytes are not valid
 * UTF-8. On the way out toText() puts a marker for each such byte, the JSON is laid out, and
 * withEscapes() turns the markers into escapes just before the text is handed over. Reading runs
 * the other way: withMarkers() goes over the raw text before the parser sees it, and fromText()
 * restores the characters. Moves bypass the JSON library when written, so appendMove() and
 * appendQuoted() must match its layout and escaping by hand.
 */
#include "moves/Batch.h"

#include "core/Clock.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// File names may carry bytes that are not UTF-8, held in a QString as the lone
// surrogates U+DC80…U+DCFF. JSON text can only say those as "\udcXX" escapes,
// which the JSON library refuses both ways, so they travel through it as a
// marker no real name can contain: a noncharacter, a random tag of this
// process and the byte in hex.
const QString& marker()
{
    // Made once, so writing and reading in one process share the same tag. It does not reach the
    // written file, so another process with another tag can read that file.
    static const QString value = [] {
        QString tag(QChar(0xFDD0));
        const quint64 random = QRandomGenerator::global()->generate64();
        return tag + QString::number(random, 16).rightJustified(16, QLatin1Char('0'));
    }();
    return value;
}

bool isEscapedByte(char16_t u) { return u >= 0xDC80 && u <= 0xDCFF; }

bool isLoneByte(const QString& value, qsizetype i)
{
    // A low surrogate after a high one is half of an ordinary character: U+1F480 is D83D DC80, and
    // its second unit must not be taken for a byte.
    return isEscapedByte(value.at(i).unicode()) && (i == 0 || !QChar::isHighSurrogate(value.at(i - 1).unicode()));
}

std::string toText(const QString& value)
{
    qsizetype first = 0;
    while (first < value.size() && !isLoneByte(value, first))
        ++first;
    if (first == value.size())
        return value.toStdString(); // the common case: a valid UTF-8 name
    // A name with the byte E9 holds U+DCE9 here, which is carried as the marker followed by "e9".
    // Two digits are always written, and fromText() and withEscapes() rely on that width.
    QString carried = value.left(first);
    for (qsizetype i = first; i < value.size(); ++i) {
        if (isLoneByte(value, i))
            carried += marker() + QString::number(value.at(i).unicode() & 0xFF, 16).rightJustified(2, QLatin1Char('0'));
        else
            carried += value.at(i);
    }
    return carried.toStdString();
}

QString fromText(const std::string& value)
{
    QString text = QString::fromStdString(value);
    const QString& tag = marker();
    // The marker and its two digits shrink to one character, so the search goes on just behind it.
    // If the digits do not parse, the text stays as it is and the step of one still moves the
    // search forward.
    for (qsizetype at = text.indexOf(tag); at >= 0; at = text.indexOf(tag, at + 1)) {
        bool ok = false;
        const int byte = text.mid(at + tag.size(), 2).toInt(&ok, 16);
        if (ok)
            text.replace(at, tag.size() + 2, QChar(char16_t(0xDC00 + byte)));
    }
    return text;
}

// The written JSON with every marker turned into its "\udcXX" escape.
std::string withEscapes(std::string text)
{
    const std::string tag = marker().toStdString();
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at)) {
        text.replace(at, tag.size(), "\\udc");
        at += 4;
    }
    return text;
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The read JSON with every lone "\udc80"…"\udcff" escape turned into a marker.
std::string withMarkers(const QByteArray& text)
{
    std::string out;
    out.reserve(size_t(text.size()));
    const std::string tag = marker().toStdString();
    bool inString = false;
    // True right after an escaped high surrogate. The low one that follows then belongs to a pair
    // and is copied unchanged, since the parser accepts complete pairs.
    bool afterHigh = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text.at(i);
        if (!inString) {
            inString = c == '"';
            out += c;
            continue;
        }
        // This quote does end the string: an escaped one is consumed together with its backslash
        // further down.
        if (c == '"') {
            inString = false;
            afterHigh = false;
            out += c;
            continue;
        }
        if (c != '\\' || i + 1 >= n) {
            afterHigh = false;
            out += c;
            continue;
        }
        // Both characters of any other escape are copied at once. An escaped backslash followed by
        // the plain letters "udc80" is therefore not mistaken for an escape.
        if (text.at(i + 1) != 'u' || i + 5 >= n || !isHex(text.at(i + 2)) || !isHex(text.at(i + 3)) || !isHex(text.at(i + 4)) || !isHex(text.at(i + 5))) {
            afterHigh = false;
            out += c;
            out += text.at(++i);
            continue;
        }
        const uint unit = text.mid(i + 2, 4).toUInt(nullptr, 16);
        if (isEscapedByte(char16_t(unit)) && !afterHigh) {
            out += tag;
            // The digits are at i + 4 and i + 5, behind the backslash, "u" and "dc". Lower case
            // matches what toText() produces.
            out += text.mid(i + 4, 2).toLower().toStdString();
        } else {
            out.append(text.constData() + i, 6);
        }
        afterHigh = QChar::isHighSurrogate(char16_t(unit));
        // Together with the loop's own step this passes all six characters of the escape.
        i += 5;
    }
    return out;
}

// The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and pass
// for control characters.
bool needsEscape(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

// A JSON string literal, escaped as the JSON library would. Runs of plain
// characters are copied whole: paths rarely hold anything to escape.
void appendQuoted(std::string& out, const std::string& text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const char* run = text.data();
    const char* const end = run + text.size();
    for (const char* at = run; at != end; ++at) {
        const char c = *at;
        if (!needsEscape(c))
            continue;
        // Copies the plain characters since the last escape; the new run starts behind the current
        // one, which is written in escaped form below.
        out.append(run, size_t(at - run));
        run = at + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += hex[(c >> 4) & 0xF];
            out += hex[c & 0xF];
        }
    }
    out.append(run, size_t(end - run));
    out += '"';
}

// One move in the layout dump(2) uses.
void appendMove(std::string& out, const Batch::Move& move, bool first)
{
    // The keys follow in alphabetical order, as the JSON library sorts them, and "partial" is
    // written only when true. A new field must go in its sorted place to keep the layout.
    out += first ? "\n    {\n      \"done\": " : ",\n    {\n      \"done\": ";
    out += move.done ? "true" : "false";
    out += ",\n      \"from\": ";
    appendQuoted(out, toText(move.from));
    if (move.partial)
        out += ",\n      \"partial\": true";
    out += ",\n      \"to\": ";
    appendQuoted(out, toText(move.to));
    out += "\n    }";
}

std::string stamp(const QDateTime& date) { return date.toUTC().toString(Qt::ISODateWithMs).toStdString(); }

QDateTime earliest() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }

// Internet date-time, with or without a fraction; anything else is the
// earliest date, so a bad date sorts a batch last instead of hiding it.
QDateTime readStamp(const std::string& text)
{
    static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    const QString value = QString::fromStdString(text);
    if (!form.match(value).hasMatch())
        return earliest();
    // The pattern checks only the shape. A month of 13 passes it and is caught by the validity
    // test below.
    const QDateTime date = QDateTime::fromString(value, Qt::ISODateWithMs);
    return date.isValid() ? date.toUTC() : earliest();
}

bool has(const json& object, const char* key, json::value_t type)
{
    const auto it = object.find(key);
    if (it == object.end())
        return false;
    if (type == json::value_t::number_integer)
        return it->is_number_integer();
    return it->type() == type;
}

// Missing or null; otherwise the value must have the given type.
bool absent(const json& object, const char* key) { return !object.contains(key) || object[key].is_null(); }

} // namespace

Batch Batch::make(const QString& title, const QString& root)
{
    Batch batch;
    batch.date = Clock::shared().now();
    batch.title = title;
    batch.root = root;
    return batch;
}

int Batch::movedCount() const
{
    return int(std::count_if(moves.begin(), moves.end(), [](const Move& move) { return move.done; }));
}

bool Batch::isRename(const Move& move)
{
    // Compares last components only: "/a/x.txt" to "/b/x.txt" is no rename, while "/a/x.txt" to
    // "/a/y.txt" is one, and so is a move that changes both folder and name.
    return move.from.mid(move.from.lastIndexOf(QLatin1Char('/')) + 1) != move.to.mid(move.to.lastIndexOf(QLatin1Char('/')) + 1);
}

// Returns false if encoding fails or as soon as `write` refuses a piece. Pieces accepted before
// that have already gone out, so the caller must discard the partial result.
bool Batch::writeJsonText(const std::function<bool(std::string_view)>& write) const
{
    json folders = json::array();
    for (const QString& folder : createdFolders)
        folders.push_back(toText(folder));
    json object = {
        {"id", id.toString(QUuid::WithoutBraces).toUpper().toStdString()},
        {"date", stamp(date)},
        {"title", toText(title)},
        {"root", toText(root)},
        {"moves", marker().toStdString() + "moves"}, // written in its place below
        {"createdFolders", folders},
        {"undone", undone},
    };
    // Optional fields are left out when unset, which fromJsonText() reads back as unset.
    if (remote)
        object["remote"] = remote->toJson();
    if (iconPositions) {
        json positions = json::object();
        for (const auto& [name, position] : *iconPositions)
            positions[toText(name)] = position;
        object["iconPositions"] = positions;
    }
    if (keptUntil)
        object["keptUntil"] = stamp(*keptUntil);
    if (purged)
        object["purged"] = *purged;
    if (cutShortOf)
        object["cutShortOf"] = *cutShortOf;
    if (demo)
        object["demo"] = true;
    std::string text;
    // Invalid text never gets here (toText only makes valid UTF-8), but a
    // throwing encoder must not take the mover down with it.
    try {
        text = object.dump(2);
    } catch (const json::exception&) {
        return false;
    }
    // A title or path may hold the marker too, but there two hex digits follow it, never "moves",
    // so this finds only the placeholder.
    const std::string placeholder = '"' + marker().toStdString() + "moves\"";
    const size_t at = text.find(placeholder);
    if (at == std::string::npos)
        return false;
    // The moves make up nearly all of a big batch's file: they go out in
    // pieces, so a batch of 100,000 moves never sits in memory as one text.
    constexpr size_t piece = 256 * 1024;
    const std::string tag = marker().toStdString();
    std::string out = text.substr(0, at);
    out.reserve(piece + 4096);
    const auto flush = [&] {
        // Pieces are cut only between whole moves, so a marker never straddles two pieces and
        // replacing it within one piece is enough.
        if (out.find(tag) != std::string::npos)
            out = withEscapes(std::move(out));
        const bool ok = write(out);
        out.clear();
        return ok;
    };
    if (moves.empty()) {
        out += "[]";
    } else {
        out += '[';
        for (size_t i = 0; i < moves.size(); ++i) {
            appendMove(out, moves[i], i == 0);
            // The size is tested after a complete move, so a piece can exceed 256 KiB by part of
            // one move. A smaller batch goes out in the single flush at the end.
            if (out.size() >= piece && !flush())
                return false;
        }
        out += "\n  ]";
    }
    // The keys that sort after "moves", such as the root and title, follow here. They may contain
    // markers, so they too must pass through flush().
    out.append(text, at + placeholder.size());
    out += '\n';
    return flush();
}

QByteArray Batch::toJsonText() const
{
    QByteArray text;
    // This receiver accepts every piece, so an empty result means the encoding itself failed.
    const bool written = writeJsonText([&](std::string_view piece) {
        text.append(piece.data(), qsizetype(piece.size()));
        return true;
    });
    return written ? text : QByteArray();
}

std::optional<Batch> Batch::fromJsonText(const QByteArray& text)
{
    // With exceptions switched off, malformed text gives a discarded value, which is not an object
    // and so is turned away by the next test.
    const json object = json::parse(withMarkers(text), nullptr, false);
    if (!object.is_object())
        return std::nullopt;
    using T = json::value_t;
    // All required fields are checked for presence and type before any is read, because get()
    // throws on a wrong type.
    if (!has(object, "id", T::string) || !has(object, "date", T::string) || !has(object, "title", T::string)
        || !has(object, "root", T::string) || !has(object, "moves", T::array) || !has(object, "createdFolders", T::array)
        || !has(object, "undone", T::boolean))
        return std::nullopt;
    Batch batch;
    batch.id = QUuid::fromString(QString::fromStdString(object["id"].get<std::string>()));
    // An unreadable id and a written-out zero id both parse to a null id; the text tells them
    // apart, and only the latter is accepted.
    if (batch.id.isNull() && object["id"].get<std::string>() != "00000000-0000-0000-0000-000000000000")
        return std::nullopt;
    batch.date = readStamp(object["date"].get<std::string>());
    batch.title = fromText(object["title"].get<std::string>());
    batch.root = fromText(object["root"].get<std::string>());
    batch.undone = object["undone"].get<bool>();
    for (const json& move : object["moves"]) {
        // One bad move rejects the whole batch rather than leaving a batch that lacks some of its
        // files.
        if (!move.is_object() || !has(move, "from", T::string) || !has(move, "to", T::string) || !has(move, "done", T::boolean))
            return std::nullopt;
        // Unlike "done", this field may be missing or of the wrong type and then counts as false.
        const bool partial = move.contains("partial") && move["partial"].is_boolean() && move["partial"].get<bool>();
        batch.moves.push_back({fromText(move["from"].get<std::string>()), fromText(move["to"].get<std::string>()), move["done"].get<bool>(), partial});
    }
    for (const json& folder : object["createdFolders"]) {
        if (!folder.is_string())
            return std::nullopt;
        batch.createdFolders.append(fromText(folder.get<std::string>()));
    }
    // For the optional fields from here to "cutShortOf", null counts as missing, but a value of
    // the wrong type rejects the batch.
    if (!absent(object, "remote")) {
        batch.remote = RemoteSteps::fromJson(object["remote"]);
        if (!batch.remote)
            return std::nullopt;
    }
    if (!absent(object, "iconPositions")) {
        if (!object["iconPositions"].is_object())
            return std::nullopt;
        std::map<QString, std::vector<int>> positions;
        for (const auto& [name, position] : object["iconPositions"].items()) {
            if (!position.is_array())
                return std::nullopt;
            std::vector<int> numbers;
            for (const json& number : position) {
                if (!number.is_number_integer())
                    return std::nullopt;
                numbers.push_back(number.get<int>());
            }
            // Names are object keys here, and they carry markers just as values do.
            positions[fromText(name)] = numbers;
        }
        batch.iconPositions = positions;
    }
    if (!absent(object, "keptUntil")) {
        if (!object["keptUntil"].is_string())
            return std::nullopt;
        batch.keptUntil = readStamp(object["keptUntil"].get<std::string>());
    }
    if (!absent(object, "purged")) {
        if (!object["purged"].is_boolean())
            return std::nullopt;
        batch.purged = object["purged"].get<bool>();
    }
    if (!absent(object, "cutShortOf")) {
        if (!object["cutShortOf"].is_number_integer())
            return std::nullopt;
        batch.cutShortOf = object["cutShortOf"].get<int>();
    }
    // As with "partial", a wrong type is read as false and does not reject the batch.
    batch.demo = object.contains("demo") && object["demo"].is_boolean() && object["demo"].get<bool>();
    return batch;
}
