// The one failure value of every JSON read or write, and the builders of its message texts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "core/expected.hpp"
#include "core/namespaces.hpp"

namespace velk::core::json {

// A failure: the message alone, and where in the text it was found (line 0: no position, as on the
// value-tree and buffered-content roads).
struct Error {
  std::string message;
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  // The message, followed by " at line L column C" when the failure has a position.
  std::string text() const;
  bool operator==(const Error&) const = default;
};

template <class T>
using Result = velk::Expected<T, Error>;

// What a record expected, kept as pieces so that no text is built until a read fails:
// {"struct ", "Lock"}, {"struct variant ", "Notice", "::", "RowChanged"}.
struct Expect {
  constexpr Expect() = default;
  constexpr Expect(std::string_view a_, std::string_view b_ = {}, std::string_view c_ = {}, std::string_view d_ = {},
                   bool camel = false)
      : a(a_), b(b_), c(c_), d(d_), camel_d(camel) {}
  std::string_view a, b, c, d;
  bool camel_d = false;  // d is a snake_case variant name shown in CamelCase (row_changed: RowChanged)
  std::string text() const;
};

// row_changed -> RowChanged.
std::string camel_case(std::string_view snake);

// What was found where something else was wanted, as messages name it.
struct Found {
  enum class Kind : std::uint8_t { null, boolean, unsigned_int, signed_int, floating, string, sequence, map };
  Kind kind = Kind::null;
  bool boolean = false;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
  std::string_view s;

  static Found null() { return {}; }
  static Found of_bool(bool b) {
    Found x;
    x.kind = Kind::boolean;
    x.boolean = b;
    return x;
  }
  static Found of_u64(std::uint64_t v) {
    Found x;
    x.kind = Kind::unsigned_int;
    x.u = v;
    return x;
  }
  static Found of_i64(std::int64_t v) {
    Found x;
    x.kind = Kind::signed_int;
    x.i = v;
    return x;
  }
  static Found of_f64(double v) {
    Found x;
    x.kind = Kind::floating;
    x.f = v;
    return x;
  }
  static Found of_string(std::string_view v) {
    Found x;
    x.kind = Kind::string;
    x.s = v;
    return x;
  }
  static Found sequence() {
    Found x;
    x.kind = Kind::sequence;
    return x;
  }
  static Found map() {
    Found x;
    x.kind = Kind::map;
    return x;
  }

  // "null", "boolean `true`", "integer `5`", "floating point `5.0`", "string \"a\\n\"", "sequence", "map".
  std::string text() const;
};

// Message texts, exactly as peers and the page receive them.
std::string invalid_type(const Found& found, std::string_view expected);
std::string invalid_value(const Found& found, std::string_view expected);
std::string invalid_length(std::uint64_t count, std::string_view expected);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
std::string unknown_variant(std::string_view given, std::span<const std::string_view> names);
std::string no_untagged_match(std::string_view record);
// "struct Lock with 2 elements", "struct variant Notice::MaintenanceOn with 1 element".
std::string with_elements(const Expect& record, std::size_t count);
// "2 elements in sequence", "1 element in sequence".
std::string elements_in_sequence(std::size_t count);
// "variant index 0 <= i < 9".
std::string variant_index(std::size_t count);

// A text shown between double quotes in messages, with its special characters escaped.
std::string quote_found_text(std::string_view text);

// Fixed messages of the text reader.
namespace msg {
inline constexpr std::string_view eof_value = "EOF while parsing a value";
inline constexpr std::string_view eof_list = "EOF while parsing a list";
inline constexpr std::string_view eof_object = "EOF while parsing an object";
inline constexpr std::string_view eof_string = "EOF while parsing a string";
inline constexpr std::string_view expected_colon = "expected `:`";
inline constexpr std::string_view expected_list_comma = "expected `,` or `]`";
inline constexpr std::string_view expected_object_comma = "expected `,` or `}`";
inline constexpr std::string_view expected_ident = "expected ident";
inline constexpr std::string_view expected_value = "expected value";
inline constexpr std::string_view invalid_escape = "invalid escape";
inline constexpr std::string_view invalid_number = "invalid number";
inline constexpr std::string_view number_out_of_range = "number out of range";
inline constexpr std::string_view invalid_unicode = "invalid unicode code point";
inline constexpr std::string_view key_must_be_string = "key must be a string";
inline constexpr std::string_view lone_surrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view end_of_hex_escape = "unexpected end of hex escape";
inline constexpr std::string_view trailing_comma = "trailing comma";
inline constexpr std::string_view trailing_characters = "trailing characters";
inline constexpr std::string_view recursion_limit = "recursion limit exceeded";
inline constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view invalid_path = "path contains invalid UTF-8 characters";
}  // namespace msg

}  // namespace velk::core::json
