// The result of every call that can fail: std::expected, marked so that a result nobody looks at fails
// the build, whether it is dropped at the call or bound to a name nobody reads. A dropped failure is a
// lost error message at best and lost data at worst.
#pragma once

#include <expected>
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

// warn_unused makes a result bound to a name and never read an unused variable, which -Werror
// refuses, as [[nodiscard]] refuses one never bound.
template <class T, class E>
class [[nodiscard, gnu::warn_unused]] Expected : public std::expected<T, E> {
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
// rollback on a road already failing, a memory hint) or cannot come (digits written into a buffer
// sized for them). Nothing is kept of it; tools/check-layers refuses a (void) in front of a call or
// of a name a result was bound to, so that every discard says its reason.
template <class R>
constexpr void ignore(R&& /*result*/, const char* /*why*/) noexcept {}

}  // namespace velk
