// The result of every call that can fail: std::expected, marked so that a result nobody looks at fails
// the build. A dropped failure is a lost error message at best and lost data at worst.
#pragma once

#include <cstdlib>
#include <expected>
#include <type_traits>
#include <utility>

namespace velk {

template <class T, class E>
class Expected;

namespace expected_detail {
template <class U>
inline constexpr bool is_result = false;
template <class T, class E>
inline constexpr bool is_result<Expected<T, E>> = true;
template <class T, class E>
inline constexpr bool is_result<std::expected<T, E>> = true;
template <class E>
inline constexpr bool is_result<std::unexpected<E>> = true;
}  // namespace expected_detail

template <class T, class E>
class [[nodiscard]] Expected : public std::expected<T, E> {
 public:
  using Base = std::expected<T, E>;
  using Base::Base;
  constexpr Expected() = default;
  constexpr Expected(Base other) : Base(std::move(other)) {}

  // Comparisons as std::expected's own, taken here with the result itself on the left so that the
  // base's comparisons (reached through the derived-to-base step) never tie with their reversed forms.
  template <class U, class G>
  friend constexpr bool operator==(const Expected& a, const Expected<U, G>& b) {
    return static_cast<const Base&>(a) == static_cast<const std::expected<U, G>&>(b);
  }
  template <class U>
    requires(!expected_detail::is_result<U>)
  friend constexpr bool operator==(const Expected& a, const U& value) {
    return static_cast<const Base&>(a) == value;
  }
  template <class G>
  friend constexpr bool operator==(const Expected& a, const std::unexpected<G>& failure) {
    return static_cast<const Base&>(a) == failure;
  }
};

// A result let go on purpose: `why` says, at the call, why a failure there changes nothing (a
// rollback on a road already failing, a memory hint). Nothing is kept of it; a bare (void) on a call
// is refused by tools/check-layers so that every discard says its reason.
template <class R>
constexpr void ignore(R&& /*result*/, const char* /*why*/) noexcept {}

// The value of a result that cannot fail where it is called; a failure there is a fault of the
// program, which stops at once rather than go on with a value it does not have.
template <class T, class E>
constexpr T cant_fail(Expected<T, E> result) {
  if (!result) std::abort();
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace velk
