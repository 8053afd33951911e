// The debugging text of a record: its name, then its members by name and value, for the internal
// error texts that quote an unexpected answer whole ("the host answered ...").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "core/json/describe.hpp"
#include "core/json/error.hpp"

namespace velk::core::json {

// DebugText<T>: static void append(std::string&, const T&). Described records get theirs from
// their descriptor; a type may specialise it (a secret shows a mark instead of its content).
template <class T, class = void>
struct DebugText;

template <class T>
void debug_append(std::string& out, const T& v) {
  DebugText<T>::append(out, v);
}

template <class T>
std::string debug_text(const T& v) {
  std::string out;
  debug_append(out, v);
  return out;
}

template <>
struct DebugText<std::string> {
  static void append(std::string& out, const std::string& v) { out += quote_found_text(v); }
};

template <>
struct DebugText<bool> {
  static void append(std::string& out, bool v) { out += v ? "true" : "false"; }
};

template <class I>
struct DebugText<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static void append(std::string& out, I v) { out += fmt::format("{}", +v); }
};

template <>
struct DebugText<double> {
  static void append(std::string& out, double v) { out += fmt::format("{}", v); }
};

template <class T>
struct DebugText<std::optional<T>> {
  static void append(std::string& out, const std::optional<T>& v) {
    if (!v) {
      out += "None";
      return;
    }
    out += "Some(";
    debug_append(out, *v);
    out += ')';
  }
};

template <class T>
struct DebugText<std::vector<T>> {
  static void append(std::string& out, const std::vector<T>& v) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i > 0) out += ", ";
      debug_append(out, v[i]);
    }
    out += ']';
  }
};

template <class T>
struct DebugText<std::map<std::string, T>> {
  static void append(std::string& out, const std::map<std::string, T>& v) {
    out += '{';
    bool first = true;
    for (const auto& [k, e] : v) {
      if (!first) out += ", ";
      first = false;
      debug_append(out, k);
      out += ": ";
      debug_append(out, e);
    }
    out += '}';
  }
};

template <class T, class Tuple>
void debug_members(std::string& out, std::string_view name, const T& v, const Tuple& members) {
  out += name;
  if constexpr (std::tuple_size_v<Tuple> == 0) {
    return;
  } else {
    out += " { ";
    bool first = true;
    std::apply(
        [&](const auto&... m) {
          auto one = [&](const auto& d) {
            if (!first) out += ", ";
            first = false;
            out += d.name;
            out += ": ";
            debug_append(out, v.*d.ptr);
          };
          (one(m), ...);
        },
        members);
    out += " }";
  }
}

template <class T, class... Ms>
void debug_described(std::string& out, const T& v, const RecordDesc<T, Ms...>& d) {
  debug_members(out, d.name, v, d.members);
}

template <class E, std::size_t N>
void debug_described(std::string& out, const E& v, const NamesDesc<E, N>& d) {
  out += camel_case(d.names[static_cast<std::size_t>(v)]);
}

template <class V, Tagging K, class... As>
void debug_described(std::string& out, const V& v, const TaggedDesc<V, K, As...>& d) {
  const auto& base = static_cast<const variant_of<V>&>(v);
  with_element(d.alts, base.index(), [&](const auto& a, auto i) {
    using A = std::remove_cvref_t<decltype(a)>;
    const auto& value = std::get<decltype(i)::value>(base);
    std::string name = a.camel.empty() ? camel_case(a.name) : std::string(a.camel);
    if constexpr (A::shape == Shape::newtype) {
      out += name;
      out += '(';
      debug_append(out, value.*a.payload);
      out += ')';
    } else {
      debug_members(out, name, value, a.members);
    }
    return true;
  });
}

template <class T>
struct DebugText<T, std::enable_if_t<Described<T>>> {
  static void append(std::string& out, const T& v) { debug_described(out, v, desc_of<T>); }
};

}  // namespace velk::core::json
