// The JSON form of a cell value: {"type":kind,"value":payload}, whole numbers beyond 2^53-1 as text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.hpp"
#include "core/value/value.hpp"

namespace velk::core::json {
// Every writer takes a value through this; every road reads one.
template <>
struct Codec<value::Value> {
  // The kind and its payload read from text only as they read held (held content also takes the
  // kind as an index or as a key with an empty object).
  static constexpr bool reads_alike = true;
  template <class W>
  static void write(W& w, const value::Value& v);
  static bool read(TextRoad r, value::Value& out);
  static bool read(ContentRoad r, value::Value& out);
};
}  // namespace velk::core::json

namespace velk::core::value {

// Whole numbers up to this magnitude travel as JSON numbers, larger ones as their digits.
inline constexpr std::int64_t exact_integer_limit = 9007199254740991;

// Appends the compact text of a value.
void serialize_value(const Value& v, std::string& out);
// Reads a value at the reader's position inside a larger document.
bool json_read_value(json::TextReader& rd, Value& out);
// Reads an optional value: null gives none.
bool json_read_opt_value(json::TextReader& rd, std::optional<Value>& out);
json::Result<Value> content_read_value(const json::Content& content);

// The integer payload: a whole number, or a text of one (trimmed of white space, an optional sign,
// ASCII digits). Any other form is refused.
struct Written {
  std::int64_t value = 0;
};
bool read_written(const json::Content& c, std::int64_t& out, json::Failure& failure);

}  // namespace velk::core::value

namespace velk::core::json {
namespace value_layout {
// Each kind's object up to its payload, as every compact writer lays it out.
inline constexpr std::array<std::string_view, 9> up_to_payload{
    R"({"type":"null"})",           R"({"type":"text","value":)",    R"({"type":"integer","value":)",
    R"({"type":"number","value":)", R"({"type":"boolean","value":)", R"({"type":"decimal","value":)",
    R"({"type":"date","value":)",   R"({"type":"time","value":)",    R"({"type":"timestamp","value":)"};

// The most bytes a value's compact text takes, and that text laid out at `at`, which has room
// for them; returns where it ends.
std::size_t most_bytes(const value::Value& v);
char* lay_out(char* at, const value::Value& v);
// The same for a whole number, and for a value of a kind whose payload is a text (text, decimal, date, time,
// timestamp), from its text where it lies: `text` is well-formed UTF-8. A whole number is quoted past the exact range,
// so it may take two quotes beside its digits.
inline constexpr std::size_t most_integer_bytes =
    up_to_payload[static_cast<std::size_t>(value::ValueKind::integer)].size() + most_integer_digits + 3;
char* lay_out_integer(char* at, std::int64_t i);
std::size_t most_text_bytes(value::ValueKind kind, std::string_view text);
char* lay_out_text(char* at, value::ValueKind kind, std::string_view text);
}  // namespace value_layout

template <class W>
void Codec<value::Value>::write(W& w, const value::Value& v) {
  using namespace value;
  if constexpr (W::lays_out_in_place) {
    return w.laid_out_at_most(value_layout::most_bytes(v), [&](char* at) { return value_layout::lay_out(at, v); });
  } else if constexpr (!W::indented) {
    const std::string_view ahead = value_layout::up_to_payload[static_cast<std::size_t>(v.kind())];
    switch (v.kind()) {
      case ValueKind::null: return w.laid_out(ahead);
      case ValueKind::integer:
        if (std::int64_t i = v.as_integer(); i >= -exact_integer_limit && i <= exact_integer_limit) {
          w.object_up_to_value(ahead);
          w.i64(i);
          return w.end_object();
        }
        break;  // written as its digits, below
      case ValueKind::number:
        w.object_up_to_value(ahead);
        w.f64(v.as_number());
        return w.end_object();
      case ValueKind::boolean:
        w.object_up_to_value(ahead);
        w.boolean(v.as_boolean());
        return w.end_object();
      default:
        w.object_up_to_value(ahead);
        w.string(v.as_text());
        return w.end_object();
    }
  }
  w.begin_object();
  w.key("type");
  w.string(value_kind_name(v.kind()));
  switch (v.kind()) {
    case ValueKind::null: break;
    case ValueKind::integer: {
      w.key("value");
      std::int64_t i = v.as_integer();
      if (i >= -exact_integer_limit && i <= exact_integer_limit) {
        w.i64(i);
      } else {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, i);
        w.string(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
      }
      break;
    }
    case ValueKind::number:
      w.key("value");
      w.f64(v.as_number());
      break;
    case ValueKind::boolean:
      w.key("value");
      w.boolean(v.as_boolean());
      break;
    default:
      w.key("value");
      w.string(v.as_text());
      break;
  }
  w.end_object();
}
}  // namespace velk::core::json
