/*
 * Keeps an optional value in its own heap allocation, with a null `held` as the only sign of
 * emptiness. Copies allocate a second value, so two objects never share one, while moves just hand
 * the pointer over. Conversions to and from std::optional go through copies or moves of the value,
 * which lets the two types be mixed in assignments and comparisons.
 */
#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// An optional value that costs one pointer while empty. A record of a big
// folder holds several results that only reading fills in, and most files
// never get them; std::optional would reserve their full size in every
// record. Reads and writes like std::optional and copies its value.
template <typename T>
class HeapOptional {
public:
    using value_type = T;

    HeapOptional() = default;
    HeapOptional(std::nullopt_t) { }
    HeapOptional(const T& value) : held(std::make_unique<T>(value)) { }
    HeapOptional(T&& value) : held(std::make_unique<T>(std::move(value))) { }
    HeapOptional(const std::optional<T>& value) { *this = value; }
    HeapOptional(std::optional<T>&& value) { *this = std::move(value); }
    HeapOptional(const HeapOptional& other) : held(other.held ? std::make_unique<T>(*other.held) : nullptr) { }
    // Leaves the source empty, whereas a moved-from std::optional still holds a moved-from value.
    HeapOptional(HeapOptional&&) noexcept = default;
    ~HeapOptional() = default;

    HeapOptional& operator=(const HeapOptional& other)
    {
        if (this != &other)
            held = other.held ? std::make_unique<T>(*other.held) : nullptr;
        return *this;
    }
    HeapOptional& operator=(HeapOptional&&) noexcept = default;
    HeapOptional& operator=(std::nullopt_t)
    {
        held.reset();
        return *this;
    }
    // Replaces the allocation even when a value was held, so references to the old value end here.
    HeapOptional& operator=(const std::optional<T>& value)
    {
        held = value ? std::make_unique<T>(*value) : nullptr;
        return *this;
    }
    HeapOptional& operator=(std::optional<T>&& value)
    {
        held = value ? std::make_unique<T>(std::move(*value)) : nullptr;
        return *this;
    }
    // The constraints leave HeapOptional, std::optional and nullopt to the overloads above;
    // otherwise this template would be the better match for a non-const one.
    template <typename U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, HeapOptional>
                 && !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>
                 && !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> && std::is_constructible_v<T, U &&>)
    HeapOptional& operator=(U&& value)
    {
        // Assigns in place, so references to the held value stay good and nothing is allocated for
        // the holder.
        if (held)
            *held = T(std::forward<U>(value));
        else
            held = std::make_unique<T>(std::forward<U>(value));
        return *this;
    }

    operator std::optional<T>() const { return held ? std::optional<T>(*held) : std::nullopt; }

    bool has_value() const { return bool(held); }
    explicit operator bool() const { return bool(held); }
    // Unchecked, like the arrows below: the caller must know a value is there. value() is the form
    // that throws.
    T& operator*() { return *held; }
    const T& operator*() const { return *held; }
    T* operator->() { return held.get(); }
    const T* operator->() const { return held.get(); }
    T& value()
    {
        if (!held)
            throw std::bad_optional_access();
        return *held;
    }
    const T& value() const
    {
        if (!held)
            throw std::bad_optional_access();
        return *held;
    }
    template <typename U>
    T value_or(U&& fallback) const
    {
        return held ? *held : T(std::forward<U>(fallback));
    }
    void reset() { held.reset(); }
    template <typename... Args>
    T& emplace(Args&&... args)
    {
        // The new value is built before the old one is destroyed, so arguments may refer to the
        // old value, and a throwing constructor leaves it in place.
        held = std::make_unique<T>(std::forward<Args>(args)...);
        return *held;
    }

    friend bool operator==(const HeapOptional& a, const HeapOptional& b)
    {
        // Unless both hold a value this compares the pointers, which are equal only when both are
        // null.
        return a.held && b.held ? *a.held == *b.held : a.held == b.held;
    }
    friend bool operator==(const HeapOptional& a, std::nullopt_t) { return !a.held; }
    friend bool operator==(const HeapOptional& a, const std::optional<T>& b)
    {
        return a.held && b ? *a.held == *b : bool(a.held) == bool(b);
    }
    template <typename U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, HeapOptional>
                 && !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>
                 && !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t>)
    friend bool operator==(const HeapOptional& a, const U& value)
    {
        // An empty optional equals no plain value, not even a default one.
        return a.held && *a.held == value;
    }

private:
    std::unique_ptr<T> held;
};
