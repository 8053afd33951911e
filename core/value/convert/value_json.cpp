// Reading cell values on both roads, through the adjacently tagged form of their nine kinds.
#include "core/value/convert/value_json.hpp"

#include <cmath>

#include "core/value/convert/value_form.hpp"

namespace velk::core::value {
namespace {

Value value_of_form(form::Form&& f) {
  using namespace form;
  switch (f.index()) {
    case 1: return Value::text(std::move(std::get<Text>(f).s));
    case 2: return Value::integer(std::get<Integer>(f).w.value);
    case 3: return Value::number(std::get<Number>(f).d);
    case 4: return Value::boolean(std::get<Boolean>(f).b);
    case 5: return Value::decimal(std::move(std::get<Decimal>(f).s));
    case 6: return Value::date(std::move(std::get<Date>(f).s));
    case 7: return Value::time(std::move(std::get<Time>(f).s));
    case 8: return Value::timestamp(std::move(std::get<Timestamp>(f).s));
    default: return Value::null();
  }
}

// Unicode white space at one end of a text, as the integer's text is trimmed of it.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::size_t leading_space(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    char32_t c;
    std::size_t n;
    if (b < 0x80) {
      c = b;
      n = 1;
    } else if (b >= 0xC0 && b < 0xE0 && i + 1 < s.size()) {
      c = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
      n = 2;
    } else if (b >= 0xE0 && b < 0xF0 && i + 2 < s.size()) {
      c = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
          (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
      n = 3;
    } else {
      break;
    }
    if (!is_space(c)) break;
    i += n;
  }
  return i;
}

std::size_t trailing_space(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    std::string_view ch = s.substr(start, end - start);
    if (leading_space(ch) != ch.size()) break;
    end = start;
  }
  return s.size() - end;
}

// "+12", " -7 ", "007": an optional sign and ASCII digits that fit a signed 64-bit integer.
bool parse_whole(std::string_view text, std::int64_t& out) {
  std::size_t lead = leading_space(text);
  std::string_view t = text.substr(lead);
  t = t.substr(0, t.size() - trailing_space(t));
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty()) return false;
  std::uint64_t magnitude = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    auto d = static_cast<std::uint64_t>(c - '0');
    if (magnitude > (UINT64_MAX - d) / 10) return false;
    magnitude = magnitude * 10 + d;
  }
  if (negative) {
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return false;
    out = static_cast<std::int64_t>(0 - magnitude);
  } else {
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return false;
    out = static_cast<std::int64_t>(magnitude);
  }
  return true;
}

}  // namespace

bool read_written(const json::Content& c, std::int64_t& out, json::Failure& failure) {
  if (const auto* u = std::get_if<std::uint64_t>(&c.node);
      u != nullptr && *u <= static_cast<std::uint64_t>(INT64_MAX)) {
    out = static_cast<std::int64_t>(*u);
    return true;
  }
  if (const auto* i = std::get_if<std::int64_t>(&c.node)) {
    out = *i;
    return true;
  }
  if (const auto* s = std::get_if<std::string>(&c.node)) {
    if (parse_whole(*s, out)) return true;
    return failure.fail("'" + *s + "' is not a whole number");
  }
  return failure.fail(json::no_untagged_match("Written"));
}

}  // namespace velk::core::value

namespace velk::core::json {
using namespace value;

// The integer payload is held whole first, as a value that may be a number or a text.
template <>
struct Codec<Written> {
  template <class W>
  static void write(W&, const Written&) {}
  template <class R>
  static bool read(R r, Written& out) {
    Content held;
    if (!r.buffer(held)) return false;
    if constexpr (R::is_text) {
      Failure failure;
      return read_written(held, out.value, failure) || r.rd->locate_here(std::move(failure.error));
    } else {
      return read_written(held, out.value, *r.failure);
    }
  }
};

namespace {
template <class R>
bool read_value(R r, Value& out) {
  form::Form f;
  if (!Codec<form::Form>::read(r, f)) return false;
  out = value::value_of_form(std::move(f));
  return true;
}
}  // namespace

namespace {

// The bytes of `plain` and the closing quote, taken when the text holds exactly them (a name
// written with escapes is left to the general reading).
bool take_plain(TextReader& rd, std::string_view plain) {
  for (char c : plain) {
    if (rd.peek() != static_cast<unsigned char>(c)) return false;
    rd.eat();
  }
  if (rd.peek() != '"') return false;
  rd.eat();
  return true;
}

// The kind's name, plain lower-case letters up to the closing quote.
std::size_t take_kind(TextReader& rd) {
  char name[10];
  std::size_t n = 0;
  for (;;) {
    int c = rd.peek();
    if (c == '"') break;
    if (c < 'a' || c > 'z' || n == sizeof name) return value_kind_names.size();
    name[n++] = static_cast<char>(c);
    rd.eat();
  }
  rd.eat();
  std::size_t kind = 0;
  while (kind < value_kind_names.size() && !same(value_kind_names[kind], std::string_view(name, n))) ++kind;
  return kind;
}

// The form every writer gives, {"type":kind,"value":payload} (or {"type":"null"}) and nothing
// else, read straight from the text. Any other form, and every refusal, rewinds to the value's
// start and returns false: the general reading then decides, with its own messages and positions.
bool read_written_form(TextReader& rd, Value& out) {
  if (rd.peek_ws() != '{') return false;
  const TextReader::Mark start = rd.mark();
  auto other_form = [&] {
    rd.rewind(start);
    return false;
  };
  if (!rd.enter()) return other_form();
  rd.eat();
  bool first = true;
  if (rd.map_next(first) != 1) return other_form();
  rd.eat();
  if (!take_plain(rd, "type") || !rd.map_colon() || rd.peek_ws() != '"') return other_form();
  rd.eat();
  std::size_t kind = take_kind(rd);
  if (kind == value_kind_names.size()) return other_form();
  int more = rd.map_next(first);
  if (more == 0 && static_cast<ValueKind>(kind) == ValueKind::null) {
    rd.leave();
    rd.map_end();
    out = Value::null();
    return true;
  }
  if (more != 1) return other_form();
  rd.eat();
  if (!take_plain(rd, "value") || !rd.map_colon()) return other_form();
  int c = rd.peek_ws();
  Value read;
  switch (static_cast<ValueKind>(kind)) {
    case ValueKind::null:
      if (c != 'n') return other_form();
      rd.eat();
      if (!rd.ident("ull")) return other_form();
      break;
    case ValueKind::integer: {
      Number n;
      if ((c != '-' && (c < '0' || c > '9')) || !rd.number(n)) return other_form();
      if (n.kind == Number::Kind::u64 && n.u <= static_cast<std::uint64_t>(INT64_MAX)) {
        read = Value::integer(static_cast<std::int64_t>(n.u));
      } else if (n.kind == Number::Kind::i64) {
        read = Value::integer(n.i);
      } else {
        return other_form();
      }
      break;
    }
    case ValueKind::number: {
      Number n;
      if ((c != '-' && (c < '0' || c > '9')) || !rd.number(n)) return other_form();
      read = Value::number(n.kind == Number::Kind::u64   ? static_cast<double>(n.u)
                           : n.kind == Number::Kind::i64 ? static_cast<double>(n.i)
                                                         : n.f);
      break;
    }
    case ValueKind::boolean:
      if (c == 't') {
        rd.eat();
        if (!rd.ident("rue")) return other_form();
        read = Value::boolean(true);
      } else if (c == 'f') {
        rd.eat();
        if (!rd.ident("alse")) return other_form();
        read = Value::boolean(false);
      } else {
        return other_form();
      }
      break;
    default: {
      std::string_view text;
      if (c != '"') return other_form();
      rd.eat();
      if (!rd.string(text)) return other_form();
      std::string s(text);
      switch (static_cast<ValueKind>(kind)) {
        case ValueKind::text: read = Value::text(std::move(s)); break;
        case ValueKind::decimal: read = Value::decimal(std::move(s)); break;
        case ValueKind::date: read = Value::date(std::move(s)); break;
        case ValueKind::time: read = Value::time(std::move(s)); break;
        default: read = Value::timestamp(std::move(s)); break;
      }
    }
  }
  if (rd.map_next(first) != 0) return other_form();
  rd.leave();
  rd.map_end();
  out = std::move(read);
  return true;
}

}  // namespace

namespace value_layout {

std::size_t most_bytes(const Value& v) {
  const std::size_t ahead = up_to_payload[static_cast<std::size_t>(v.kind())].size();
  switch (v.kind()) {
    case ValueKind::null: return ahead;
    case ValueKind::integer: return most_integer_bytes;
    case ValueKind::number: return ahead + max_double_text + 1;
    case ValueKind::boolean: return ahead + 6;
    default: return most_text_bytes(v.kind(), v.as_text());
  }
}

std::size_t most_text_bytes(ValueKind kind, std::string_view text) {
  return up_to_payload[static_cast<std::size_t>(kind)].size() + quoted_length(text) + 1;
}

char* lay_out_text(char* at, ValueKind kind, std::string_view text) {
  at = put_quoted(put_bytes(at, up_to_payload[static_cast<std::size_t>(kind)]), text);
  *at++ = '}';
  return at;
}

char* lay_out_integer(char* at, std::int64_t i) {
  at = put_bytes(at, up_to_payload[static_cast<std::size_t>(ValueKind::integer)]);
  if (i >= -value::exact_integer_limit && i <= value::exact_integer_limit) {
    at = put_integer(at, i);
  } else {
    // Quoted past the exact range, so no reader of the text takes it for a nearby double.
    *at++ = '"';
    at = put_integer(at, i);
    *at++ = '"';
  }
  *at++ = '}';
  return at;
}

char* lay_out(char* at, const Value& v) {
  if (v.carries_text()) return lay_out_text(at, v.kind(), v.as_text());
  if (v.kind() == ValueKind::integer) return lay_out_integer(at, v.as_integer());
  at = put_bytes(at, up_to_payload[static_cast<std::size_t>(v.kind())]);
  switch (v.kind()) {
    case ValueKind::null: return at;
    case ValueKind::number:
      if (const double d = v.as_number(); std::isfinite(d)) {
        at += format_double(d, at);
      } else {
        at = put_bytes(at, "null");
      }
      break;
    case ValueKind::boolean: at = put_bytes(at, v.as_boolean() ? "true" : "false"); break;
    default: break;  // integers and texts are laid out above
  }
  *at++ = '}';
  return at;
}

}  // namespace value_layout

bool Codec<Value>::read(TextRoad r, Value& out) { return read_written_form(*r.rd, out) || read_value(r, out); }
bool Codec<Value>::read(ContentRoad r, Value& out) { return read_value(r, out); }

}  // namespace velk::core::json

namespace velk::core::value {

void serialize_value(const Value& v, std::string& out) {
  json::CompactWriter w(out);
  json::write(w, v);
}

bool json_read_value(json::TextReader& rd, Value& out) { return json::read(rd, out); }

bool json_read_opt_value(json::TextReader& rd, std::optional<Value>& out) { return json::read(rd, out); }

json::Result<Value> content_read_value(const json::Content& content) { return json::from_content<Value>(content); }

}  // namespace velk::core::value
