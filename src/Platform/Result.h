#pragma once

#include <optional>
#include <utility>
#include <variant>

namespace kv {

// Outcome of a fallible operation: a value or an error. E is usually a small
// enum class with a message() function, or a struct carrying a message.
template <typename T, typename E>
class Result {
public:
    static Result success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result failure(E error) { return Result(std::in_place_index<1>, std::move(error)); }

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_data); }
    T& value() & { return std::get<0>(m_data); }
    T&& value() && { return std::get<0>(std::move(m_data)); }
    const E& error() const { return std::get<1>(m_data); }

private:
    template <std::size_t I, typename V>
    Result(std::in_place_index_t<I> idx, V&& v) : m_data(idx, std::forward<V>(v)) {}
    std::variant<T, E> m_data;
};

template <typename E>
class Result<void, E> {
public:
    static Result success() { return Result(); }
    static Result failure(E error) { Result r; r.m_error = std::move(error); return r; }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const E& error() const { return *m_error; }

private:
    std::optional<E> m_error;
};

} // namespace kv
