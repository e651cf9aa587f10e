#pragma once

#include <QDateTime>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

// The value an InlineOptional holds while empty: one no file ever has (a null
// date, a coordinate that is not a number).
template <typename T>
struct EmptyValue;

template <>
struct EmptyValue<QDateTime> {
    static QDateTime make() { return QDateTime(); }
    static bool is(const QDateTime& value) { return value.isNull(); }
};

template <>
struct EmptyValue<double> {
    static double make() { return std::numeric_limits<double>::quiet_NaN(); }
    static bool is(double value) { return std::isnan(value); }
};

// An optional value in the room of the value alone: a record of a big folder
// holds several dates and coordinates, and std::optional would add a flag
// padded to eight bytes to each. Reads and writes like std::optional; giving
// it the empty value itself leaves it empty.
template <typename T>
class InlineOptional {
public:
    using value_type = T;

    InlineOptional() = default;
    InlineOptional(std::nullopt_t) { }
    InlineOptional(const T& value) : held(value) { }
    InlineOptional(const std::optional<T>& value) : held(value ? *value : EmptyValue<T>::make()) { }

    InlineOptional& operator=(std::nullopt_t)
    {
        held = EmptyValue<T>::make();
        return *this;
    }
    InlineOptional& operator=(const T& value)
    {
        held = value;
        return *this;
    }
    InlineOptional& operator=(const std::optional<T>& value)
    {
        held = value ? *value : EmptyValue<T>::make();
        return *this;
    }

    operator std::optional<T>() const { return has_value() ? std::optional<T>(held) : std::nullopt; }

    bool has_value() const { return !EmptyValue<T>::is(held); }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return held; }
    T& operator*() { return held; }
    const T* operator->() const { return &held; }
    T* operator->() { return &held; }
    const T& value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return held;
    }
    template <typename U>
    T value_or(U&& fallback) const
    {
        return has_value() ? held : T(std::forward<U>(fallback));
    }
    void reset() { held = EmptyValue<T>::make(); }

    friend bool operator==(const InlineOptional& a, const InlineOptional& b)
    {
        return a.has_value() && b.has_value() ? a.held == b.held : a.has_value() == b.has_value();
    }
    friend bool operator==(const InlineOptional& a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const InlineOptional& a, const std::optional<T>& b) { return a == InlineOptional(b); }
    friend bool operator==(const InlineOptional& a, const T& value) { return a.has_value() && a.held == value; }

private:
    T held = EmptyValue<T>::make();
};
