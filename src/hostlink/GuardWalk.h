// The walk over an object's guards. A type that holds guards lists its members once, in
// VANTRY_GUARD_WALK(a, b, ...), which binds them all at once (`auto& [a, b, ...] = *this`)
// and walks that same list: a member added to the type and not to the list fails the build,
// and no member can be bound without being walked. Each member is then taken by its type: a
// guard is watched, a guarded buffer or part watches its own, an array walks its elements,
// plain data has none. A member of a type the walk does not know fails the build too. The
// names in the list are the members' in order, spelt apart from the members' own names.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "hostlink/BufferGuard.h"

namespace vantry {

namespace guardwalk {

struct Probe {
    void operator()(BufferGuard&) const {}
};

template <typename T, typename = void>
struct Walks : std::false_type {};
template <typename T>
struct Walks<T, std::void_t<decltype(std::declval<T&>().forEachGuard(std::declval<Probe&>()))>>
    : std::true_type {};

// Plain data, or a type that says it holds no guard (`static constexpr bool kNoGuards`).
template <typename T, typename = void>
struct Plain
    : std::bool_constant<std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>> {};
template <typename T>
struct Plain<T, std::enable_if_t<T::kNoGuards>> : std::true_type {};

template <typename T, size_t N>
struct Plain<std::array<T, N>> : Plain<T> {};

template <typename T>
struct ArrayOf : std::false_type {};
template <typename T, size_t N>
struct ArrayOf<std::array<T, N>> : std::true_type {
    using Element = T;
};

}  // namespace guardwalk

template <typename F, typename T>
void watchMember(F& f, T& member) {
    if constexpr (std::is_same_v<T, BufferGuard>) {
        f(member);
    } else if constexpr (guardwalk::Walks<T>::value) {
        member.forEachGuard(f);
    } else if constexpr (guardwalk::ArrayOf<T>::value) {
        if constexpr (!guardwalk::Plain<typename guardwalk::ArrayOf<T>::Element>::value)
            for (auto& element : member) watchMember(f, element);
    } else {
        static_assert(guardwalk::Plain<T>::value,
                      "a member that the guard walk does not know: give its type forEachGuard, "
                      "or kNoGuards if it holds none");
    }
}

template <typename F, typename... Members>
void watchMembers(F& f, Members&... members) {
    (watchMember(f, members), ...);
}

// The guard walk of the enclosing type, `forEachGuard(f)`, over every one of its members,
// each named once here, in order.
#define VANTRY_GUARD_WALK(...)                  \
    template <typename F>                       \
    void forEachGuard(F&& f) {                  \
        auto& [__VA_ARGS__] = *this;            \
        ::vantry::watchMembers(f, __VA_ARGS__); \
    }

}  // namespace vantry
