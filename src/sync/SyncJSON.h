#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

// Any JSON value inside a synced document. Every number is a double, so a
// value reads back equal on every computer whatever form its number was
// written in. A plain value, safe on any thread.
class SyncJSON {
public:
    enum class Type { string, number, boolean, null, array, object };
    using Array = std::vector<SyncJSON>;
    using Object = std::map<QString, SyncJSON>;

    SyncJSON() = default; // null
    SyncJSON(std::nullptr_t) {}
    SyncJSON(const QString& text) : value_(text.toStdString()) {}
    SyncJSON(const char* text) : value_(std::string(text)) {}
    SyncJSON(double number) : value_(number) {}
    SyncJSON(int number) : value_(double(number)) {}
    SyncJSON(bool flag) : value_(flag) {}
    SyncJSON(const Array& array);
    SyncJSON(const Object& object);

    // Any JSON value; none for what JSON cannot hold (a value cut short by an error).
    static std::optional<SyncJSON> fromJson(const nlohmann::json& json);
    // The JSON form; numbers stay doubles (the canonical writer decides their text).
    const nlohmann::json& json() const { return value_; }

    Type type() const;
    std::optional<QString> string() const;
    std::optional<double> number() const;
    std::optional<bool> boolean() const;
    std::optional<Array> array() const;
    std::optional<Object> object() const;
    bool isNull() const { return value_.is_null(); }
    // The keys of an object, or nothing.
    QStringList keys() const;

    // Every text the value holds: a string itself; an array's texts element
    // by element; an object's keys in code-point order, then its values' texts.
    QStringList strings() const;
    void addStrings(QStringList& into) const;

    // Numbers by value (0 and -0 are equal), objects regardless of order.
    bool operator==(const SyncJSON& other) const { return value_ == other.value_; }
    size_t hash() const;

private:
    nlohmann::json value_;
};

// Texts in the order of their code points, as every computer sorts them.
bool codePointLess(const QString& a, const QString& b);
