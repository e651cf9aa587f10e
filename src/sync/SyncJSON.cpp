/*
 * Holds a JSON value in one normal form, so that equality and hashes come out the same however the
 * source wrote its numbers. Parsed JSON enters through fromJson, which turns each number into a
 * double; the constructors store numbers as doubles from the start. The typed readers then hand
 * out copies, or nothing when the value is of another type, while the gathering of texts walks the
 * stored tree in place.
 */
#include "sync/SyncJSON.h"

#include <algorithm>
#include <functional>

namespace {

// Copies a JSON value with every number turned into a double.
std::optional<nlohmann::json> normalised(const nlohmann::json& json)
{
    switch (json.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::boolean:
    case nlohmann::json::value_t::string:
    case nlohmann::json::value_t::number_float:
        return json;
    // A double holds whole numbers exactly up to 2^53; beyond that neighbours can fall together,
    // so 9007199254740993 becomes 9007199254740992.
    case nlohmann::json::value_t::number_integer: return nlohmann::json(double(json.get<std::int64_t>()));
    case nlohmann::json::value_t::number_unsigned: return nlohmann::json(double(json.get<std::uint64_t>()));
    case nlohmann::json::value_t::array: {
        nlohmann::json out = nlohmann::json::array();
        for (const nlohmann::json& element : json) {
            std::optional<nlohmann::json> each = normalised(element);
            // One element that can't be held fails the whole value, at whatever depth, so a partly
            // copied array is never handed back.
            if (!each)
                return std::nullopt;
            out.push_back(std::move(*each));
        }
        return out;
    }
    case nlohmann::json::value_t::object: {
        nlohmann::json out = nlohmann::json::object();
        for (auto it = json.begin(); it != json.end(); ++it) {
            std::optional<nlohmann::json> each = normalised(it.value());
            if (!each)
                return std::nullopt;
            out[it.key()] = std::move(*each);
        }
        return out;
    }
    // Binary values and the parser's discarded marker end here, as JSON has no form for either.
    default: return std::nullopt;
    }
}

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

} // namespace

// The order of UTF-8 bytes is the order of code points. QString's own comparison goes by UTF-16
// units and would put U+10000, stored as D800 DC00, before U+FFFD.
bool codePointLess(const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); }

SyncJSON::SyncJSON(const Array& array)
    : value_(nlohmann::json::array())
{
    for (const SyncJSON& each : array)
        value_.push_back(each.value_);
}

SyncJSON::SyncJSON(const Object& object)
    : value_(nlohmann::json::object())
{
    for (const auto& [key, each] : object)
        value_[key.toStdString()] = each.value_;
}

std::optional<SyncJSON> SyncJSON::fromJson(const nlohmann::json& json)
{
    std::optional<nlohmann::json> value = normalised(json);
    if (!value)
        return std::nullopt;
    SyncJSON out;
    out.value_ = std::move(*value);
    return out;
}

SyncJSON::Type SyncJSON::type() const
{
    if (value_.is_string())
        return Type::string;
    if (value_.is_number())
        return Type::number;
    if (value_.is_boolean())
        return Type::boolean;
    if (value_.is_array())
        return Type::array;
    if (value_.is_object())
        return Type::object;
    return Type::null;
}

std::optional<QString> SyncJSON::string() const
{
    return value_.is_string() ? std::optional(text(value_.get_ref<const std::string&>())) : std::nullopt;
}

std::optional<double> SyncJSON::number() const { return value_.is_number() ? std::optional(value_.get<double>()) : std::nullopt; }

std::optional<bool> SyncJSON::boolean() const { return value_.is_boolean() ? std::optional(value_.get<bool>()) : std::nullopt; }

std::optional<SyncJSON::Array> SyncJSON::array() const
{
    if (!value_.is_array())
        return std::nullopt;
    Array out;
    out.reserve(value_.size());
    for (const nlohmann::json& element : value_) {
        SyncJSON each;
        each.value_ = element;
        out.push_back(std::move(each));
    }
    return out;
}

std::optional<SyncJSON::Object> SyncJSON::object() const
{
    if (!value_.is_object())
        return std::nullopt;
    // This map sorts by QString's own comparison, so walking it can give another order than
    // keys(), which follows the stored UTF-8 order.
    Object out;
    for (auto it = value_.begin(); it != value_.end(); ++it) {
        SyncJSON each;
        each.value_ = it.value();
        out.emplace(text(it.key()), std::move(each));
    }
    return out;
}

QStringList SyncJSON::keys() const
{
    QStringList out;
    if (value_.is_object())
        for (auto it = value_.begin(); it != value_.end(); ++it) // stored in code-point order
            out << text(it.key());
    return out;
}

QStringList SyncJSON::strings() const
{
    QStringList out;
    addStrings(out);
    return out;
}

// Appends to the list and keeps what it already holds, so one list can gather the texts of several
// values.
void SyncJSON::addStrings(QStringList& into) const
{
    // Walks the stored JSON itself: no copies of deep values.
    const std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& json) {
        if (json.is_string()) {
            into << text(json.get_ref<const std::string&>());
        } else if (json.is_array()) {
            for (const nlohmann::json& element : json)
                walk(element);
        } else if (json.is_object()) {
            // A separate pass, so that an object's keys all precede its values' texts: {"a":
            // ["x"], "b": "y"} gives a, b, x, y.
            for (auto it = json.begin(); it != json.end(); ++it)
                into << text(it.key());
            for (const nlohmann::json& element : json)
                walk(element);
        }
    };
    walk(value_);
}

// Equal values must hash alike. The library's hash tells integers from floating-point numbers, so
// this relies on every stored number being a double.
size_t SyncJSON::hash() const
{
    // The case first, then the payload; 0 and -0 hash alike.
    return std::hash<nlohmann::json> {}(value_) ^ (size_t(type()) * 0x9e3779b97f4a7c15ULL);
}
