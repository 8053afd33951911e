// Debug texts of declared records, for diagnostics only: Type { member: value, ... }, enumerations
// by their capitalised names, optionals as None or Some(..), texts quoted. Never read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/json/describe.hpp"
#include "core/json/error.hpp"
#include "core/json/float32_text.hpp"
#include "core/json/json.hpp"
#include "core/json/number_format.hpp"
#include "core/expected.hpp"

namespace velk::core::json {

// A type with a debug text of its own specialises this with
// `static void append(std::string&, const T&)` (a password shows only a placeholder).
template <class T, class = void>
struct DebugText;

namespace debug_detail {

template <class T>
void show(std::string& out, const T& v);

template <class Tuple, class T>
void show_members(std::string& out, std::string_view name, const T& value, const Tuple& members) {
  out.append(name);
  if constexpr (pack_size_v<Tuple> == 0) {
    return;
  } else {
    out += " { ";
    bool first = true;
    apply_pack(
        [&](const auto&... m) {
          auto one = [&](const auto& d) {
            if (!first) out += ", ";
            first = false;
            out.append(d.name);
            out += ": ";
            show(out, value.*d.ptr);
          };
          (one(m), ...);
        },
        members);
    out += " }";
  }
}

template <class T>
void show(std::string& out, const T& v) {
  if constexpr (requires { DebugText<T>::append(out, v); }) {
    DebugText<T>::append(out, v);
  } else if constexpr (requires { v.debug_value(); }) {
    show(out, v.debug_value());
  } else if constexpr (std::is_same_v<T, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    out += std::to_string(v);
  } else if constexpr (std::is_same_v<T, float>) {
    out += std::isfinite(v) ? float32_text(v) : (std::isnan(v) ? "NaN" : (v < 0 ? "-inf" : "inf"));
  } else if constexpr (std::is_same_v<T, double>) {
    out += found_double_text(v);
  } else if constexpr (std::is_same_v<T, std::string>) {
    out += quote_found_text(v);
  } else if constexpr (std::is_same_v<T, std::filesystem::path>) {
    out += quote_found_text(v.string());
  } else if constexpr (is_optional<T>) {
    if (!v) {
      out += "None";
    } else {
      out += "Some(";
      show(out, *v);
      out += ")";
    }
  } else if constexpr (requires { typename T::mapped_type; }) {
    out += "{";
    bool first = true;
    for (const auto& [k, e] : v) {
      out += first ? "" : ", ";
      first = false;
      show(out, k);
      out += ": ";
      show(out, e);
    }
    out += "}";
  } else if constexpr (requires {
                         typename T::value_type;
                         v.begin();
                       }) {
    out += "[";
    bool first = true;
    for (const auto& e : v) {
      out += first ? "" : ", ";
      first = false;
      show(out, static_cast<const typename T::value_type&>(e));
    }
    out += "]";
  } else if constexpr (Described<T>) {
    const auto& d = desc_of<T>;
    if constexpr (requires { d.members; }) {
      show_members(out, d.name, v, d.members);
    } else if constexpr (requires {
                           d.names;
                           d.fallback;
                         }) {
      out += camel_case(d.names[static_cast<std::size_t>(v)]);
    } else {
      const auto& base = static_cast<const variant_of<T>&>(v);
      with_element(d.alts, base.index(), [&](const auto& a, auto i) {
        using A = std::remove_cvref_t<decltype(a)>;
        const auto& value = std::get<decltype(i)::value>(base);
        std::string name = a.camel.empty() ? camel_case(a.name) : std::string(a.camel);
        if constexpr (A::shape == Shape::newtype) {
          out += name + "(";
          show(out, value.*a.payload);
          out += ")";
        } else {
          show_members(out, name, value, a.members);
        }
        return true;
      });
    }
  } else {
    // Records with a codec of their own show their JSON text.
    std::string text;
    velk::ignore(write_text(v, text), "a debugging text shows what was written before a failure");
    out += text;
  }
}

}  // namespace debug_detail

template <class T>
std::string debug_text(const T& value) {
  std::string out;
  debug_detail::show(out, value);
  return out;
}

template <class T>
void debug_append(std::string& out, const T& v) {
  debug_detail::show(out, v);
}

// A record's name and its members, for types that write their own debug text from a member list.
template <class T, class Tuple>
void debug_members(std::string& out, std::string_view name, const T& v, const Tuple& members) {
  debug_detail::show_members(out, name, v, members);
}

}  // namespace velk::core::json
