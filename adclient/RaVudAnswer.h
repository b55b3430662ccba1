#pragma once

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>

// What a default implementation of an optional delegate method returns: the host does not
// implement the method.
struct RaVudNotImplementedTag {
    explicit constexpr RaVudNotImplementedTag() = default;
};
inline constexpr RaVudNotImplementedTag RaVudNotImplemented {};

// The answer of an optional delegate method: either "not implemented" or what the host's own
// implementation returned. Where a method may return nothing, T is a std::optional, and an
// implementation that returns std::nullopt is implemented and answered nothing, which callers can
// tell from RaVudNotImplemented:
//
//     RaVudAnswer<std::optional<std::string>> keywords() override { return "music"; }
//     RaVudAnswer<std::optional<location::Location>> location() override { return std::nullopt; }
//     RaVudAnswer<bool> useTestAd() override { return true; }
//
// Methods without a result answer RaVudAnswer<>; an implementation returns {} once it has done its
// work.
template<class T = void> class RaVudAnswer {
public:
    RaVudAnswer(RaVudNotImplementedTag) { }

    template<class U>
    requires std::is_constructible_v<T, U&&> RaVudAnswer(U&& result)
        : m_result(std::in_place, std::forward<U>(result))
    {
    }

    bool isImplemented() const { return m_result.has_value(); }
    // Only for an implemented method.
    const T& result() const
    {
        assert(isImplemented());
        return *m_result;
    }
    // The host's result, or `fallback` when the method is not implemented.
    T resultOr(T fallback) const { return m_result ? *m_result : std::move(fallback); }

private:
    std::optional<T> m_result;
};

template<> class RaVudAnswer<void> {
public:
    RaVudAnswer() = default;
    RaVudAnswer(RaVudNotImplementedTag)
        : m_implemented(false)
    {
    }

    bool isImplemented() const { return m_implemented; }

private:
    bool m_implemented = true;
};
