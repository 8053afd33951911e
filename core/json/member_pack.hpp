// The members (or alternatives) of one descriptor, held side by side: a plain aggregate of slots.
// std::tuple would do the same, but every distinct tuple instantiates a chain of bases and checks
// the constraints of each of its constructors, and every record's descriptor is a distinct one in
// every file that includes its header; this holds them for a fraction of that cost.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace velk::core::json {

template <std::size_t I, class T>
struct PackSlot {
  T value;
};

template <class Seq, class... Ts>
struct PackSlots;

template <std::size_t... I, class... Ts>
struct PackSlots<std::index_sequence<I...>, Ts...> : PackSlot<I, Ts>... {
  constexpr PackSlots(Ts... ts) : PackSlot<I, Ts>{ts}... {}

  // Calls f with every element, in order.
  template <class F>
  constexpr decltype(auto) apply(F&& f) const {
    return std::forward<F>(f)(static_cast<const PackSlot<I, Ts>&>(*this).value...);
  }
};

template <class... Ts>
struct Pack : PackSlots<std::index_sequence_for<Ts...>, Ts...> {
  constexpr Pack(Ts... ts) : PackSlots<std::index_sequence_for<Ts...>, Ts...>(ts...) {}
};

template <class... Ts>
Pack(Ts...) -> Pack<Ts...>;

// Element I, found through the slot it sits in.
template <std::size_t I, class T>
constexpr const T& pack_get(const PackSlot<I, T>& slot) {
  return slot.value;
}

template <class F, class P>
constexpr decltype(auto) apply_pack(F&& f, const P& pack) {
  return pack.apply(std::forward<F>(f));
}

template <class P>
struct PackSize;
template <class... Ts>
struct PackSize<Pack<Ts...>> : std::integral_constant<std::size_t, sizeof...(Ts)> {};
template <class P>
inline constexpr std::size_t pack_size_v = PackSize<std::remove_cv_t<P>>::value;

template <std::size_t I, class P>
struct PackElement;
// tuple_element of a tuple only names the type; the tuple itself is not instantiated.
template <std::size_t I, class... Ts>
struct PackElement<I, Pack<Ts...>> : std::tuple_element<I, std::tuple<Ts...>> {};
template <std::size_t I, class P>
using pack_element_t = typename PackElement<I, std::remove_cv_t<P>>::type;

}  // namespace velk::core::json
