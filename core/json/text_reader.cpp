// The pull reader over JSON text: literals, strings, numbers, skipping and buffering of values.
#include "core/json/text_reader.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/json/code_point_text.hpp"
#include "core/json/hex_digit.hpp"
#include "core/json/well_formed_utf8.hpp"

namespace velk::core::json {
namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Bytes that end the quick scan of a string: the quote, the reverse solidus and control bytes.
constexpr auto string_stops = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = true;
  t['"'] = true;
  t['\\'] = true;
  return t;
}();

// Whole numbers up to 2^53 and the powers of ten up to 10^22 are exact in a double.
constexpr std::uint64_t max_exact_significand = std::uint64_t{1} << 53;
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The power of ten of a number text's first significant digit, exponent included; used only to
// tell an overflow from an underflow when the conversion reports the range exceeded.
long magnitude_of(std::string_view text) {
  std::size_t i = text[0] == '-' ? 1 : 0;
  long int_digits = 0;
  long first = 0;
  bool seen = false;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    if (!seen && text[i] != '0') {
      seen = true;
      first = int_digits;
    }
    ++int_digits;
  }
  long power = seen ? int_digits - 1 - first : 0;
  if (i < text.size() && text[i] == '.') {
    long j = 0;
    for (++i; i < text.size() && is_digit(text[i]); ++i, ++j) {
      if (!seen && text[i] != '0') {
        seen = true;
        power = -(j + 1);
      }
    }
  }
  long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.size() && is_digit(text[i]); ++i) exponent = std::min(exponent * 10 + (text[i] - '0'), 100000L);
    if (negative) exponent = -exponent;
  }
  return power + exponent;
}

}  // namespace

Found Number::found() const {
  switch (kind) {
    case Kind::u64: return Found::of_u64(u);
    case Kind::i64: return Found::of_i64(i);
    case Kind::f64: return Found::of_f64(f);
  }
  return {};
}

bool TextReader::fail_at(const char* at, std::string message) {
  if (failed_) return false;
  failed_ = true;
  std::string_view before(begin_, static_cast<std::size_t>(at - begin_));
  std::size_t line_start = 0;
  std::uint32_t lines = 1;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == '\n') {
      ++lines;
      line_start = i + 1;
    }
  }
  error_.message = std::move(message);
  error_.line = lines;
  error_.column = static_cast<std::uint32_t>(before.size() - line_start);
  return false;
}

bool TextReader::fail_here(std::string message) { return fail_at(p_, std::move(message)); }

bool TextReader::fail_next(std::string message) { return fail_at(p_ < end_ ? p_ + 1 : end_, std::move(message)); }

bool TextReader::locate_here(Error error) {
  if (error.line != 0) {
    if (failed_) return false;
    failed_ = true;
    error_ = std::move(error);
    return false;
  }
  return fail_here(std::move(error.message));
}

bool TextReader::ident(std::string_view rest) {
  for (char expected : rest) {
    if (p_ == end_) return fail_here(msg::eof_value);
    if (*p_++ != expected) return fail_here(msg::expected_ident);
  }
  return true;
}

bool TextReader::hex4(std::uint16_t& out) {
  if (end_ - p_ < 4) {
    p_ = end_;
    return fail_here(msg::eof_string);
  }
  int v = 0;
  bool ok = true;
  for (int k = 0; k < 4; ++k) {
    int h = hex_value(p_[k]);
    ok = ok && h >= 0;
    v = v * 16 + (h < 0 ? 0 : h);
  }
  p_ += 4;
  if (!ok) return fail_here(msg::invalid_escape);
  out = static_cast<std::uint16_t>(v);
  return true;
}

bool TextReader::unicode_escape(std::string& out, bool check) {
  std::uint16_t n = 0;
  if (!hex4(n)) return false;
  if (check && n >= 0xDC00 && n <= 0xDFFF) return fail_here(msg::lone_surrogate);
  for (;;) {
    if (n < 0xD800 || n > 0xDBFF) {
      append_utf8(out, n);
      return true;
    }
    std::uint16_t lead = n;
    if (p_ == end_) return fail_here(msg::eof_string);
    if (*p_ == '\\') {
      ++p_;
    } else {
      if (!check) {
        append_utf8(out, lead);
        return true;
      }
      ++p_;
      return fail_here(msg::end_of_hex_escape);
    }
    if (p_ == end_) return fail_here(msg::eof_string);
    if (*p_ == 'u') {
      ++p_;
    } else {
      if (!check) {
        append_utf8(out, lead);
        return escape(out, check);
      }
      ++p_;
      return fail_here(msg::end_of_hex_escape);
    }
    std::uint16_t trail = 0;
    if (!hex4(trail)) return false;
    if (trail < 0xDC00 || trail > 0xDFFF) {
      if (check) return fail_here(msg::lone_surrogate);
      append_utf8(out, lead);
      n = trail;
      continue;
    }
    append_utf8(out, ((static_cast<std::uint32_t>(lead - 0xD800) << 10) | (trail - 0xDC00u)) + 0x10000u);
    return true;
  }
}

bool TextReader::escape(std::string& out, bool check) {
  if (p_ == end_) return fail_here(msg::eof_string);
  char c = *p_++;
  switch (c) {
    case '"': out.push_back('"'); return true;
    case '\\': out.push_back('\\'); return true;
    case '/': out.push_back('/'); return true;
    case 'b': out.push_back('\b'); return true;
    case 'f': out.push_back('\f'); return true;
    case 'n': out.push_back('\n'); return true;
    case 'r': out.push_back('\r'); return true;
    case 't': out.push_back('\t'); return true;
    case 'u': return unicode_escape(out, check);
    default: return fail_here(msg::invalid_escape);
  }
}

bool TextReader::string_body(bool check, std::string_view& out) {
  scratch_.clear();
  bool copied = false;
  const char* start = p_;
  // Whether a raw byte beyond ASCII was met: only then can the text be malformed UTF-8, since
  // escapes always decode to well-formed characters.
  std::uint64_t seen = 0;
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  for (;;) {
    // Eight bytes at a time while none of them is a quote, a reverse solidus or a control byte.
    while (end_ - p_ >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p_, 8);
      std::uint64_t quote = w ^ (ones * '"');
      std::uint64_t slash = w ^ (ones * '\\');
      std::uint64_t hits = (((quote - ones) & ~quote) | ((slash - ones) & ~slash) | ((w - ones * 0x20) & ~w)) & highs;
      if (hits != 0) {
        // The lowest flagged byte is exact (a borrow only flags bytes after it): step to it at once.
        if constexpr (std::endian::native == std::endian::little) {
          auto before = static_cast<unsigned>(std::countr_zero(hits)) / 8;
          seen |= w & ((std::uint64_t{1} << (before * 8)) - 1);
          p_ += before;
        }
        break;
      }
      seen |= w;
      p_ += 8;
    }
    while (p_ < end_ && !string_stops[static_cast<unsigned char>(*p_)]) seen |= static_cast<unsigned char>(*p_++);
    if (p_ == end_) return fail_here(msg::eof_string);
    char c = *p_;
    if (c == '"') {
      if (copied) {
        scratch_.append(start, p_);
        out = scratch_;
      } else {
        out = std::string_view(start, static_cast<std::size_t>(p_ - start));
      }
      ++p_;
      if (check && (seen & highs) != 0 && !valid_utf8(out)) return fail_here(msg::invalid_unicode);
      return true;
    }
    if (c == '\\') {
      scratch_.append(start, p_);
      copied = true;
      ++p_;
      if (!escape(scratch_, check)) return false;
      start = p_;
    } else {
      ++p_;
      return fail_here(msg::control_character);
    }
  }
}

bool TextReader::skip_string() {
  std::string_view ignored;
  return string_body(false, ignored);
}

bool TextReader::integer_digits(bool positive, Number& out) {
  const char* start = p_ - (positive ? 0 : 1);
  if (p_ == end_) return fail_here(msg::eof_value);
  char c = *p_++;
  std::uint64_t significand = 0;
  bool is_float = false;
  // Whether every digit went into `significand` (the fraction's too) and it stayed exact in a double.
  bool exact = true;
  long fraction_digits = 0;
  if (c == '0') {
    if (p_ < end_ && is_digit(*p_)) return fail_next(msg::invalid_number);
  } else if (c >= '1' && c <= '9') {
    significand = static_cast<std::uint64_t>(c - '0');
    while (p_ < end_ && is_digit(*p_)) {
      auto digit = static_cast<std::uint64_t>(*p_ - '0');
      if (significand > (UINT64_MAX - digit) / 10) {
        is_float = true;  // beyond both integer ranges: the digits are read as a double
        exact = false;
        while (p_ < end_ && is_digit(*p_)) ++p_;
        break;
      }
      significand = significand * 10 + digit;
      ++p_;
    }
  } else {
    return fail_here(msg::invalid_number);
  }
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    bool digits = false;
    while (p_ < end_ && is_digit(*p_)) {
      if (exact && significand < max_exact_significand / 10) {
        significand = significand * 10 + static_cast<std::uint64_t>(*p_ - '0');
        ++fraction_digits;
      } else {
        exact = false;
      }
      ++p_;
      digits = true;
    }
    if (!digits) return fail_next(p_ < end_ ? msg::invalid_number : msg::eof_value);
    is_float = true;
  }
  long exponent = 0;
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    bool negative = false;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) negative = *p_++ == '-';
    if (p_ == end_) return fail_here(msg::eof_value);
    if (!is_digit(*p_)) {
      ++p_;
      return fail_here(msg::invalid_number);
    }
    while (p_ < end_ && is_digit(*p_)) {
      exponent = std::min(exponent * 10 + (*p_ - '0'), 100000L);
      ++p_;
    }
    if (negative) exponent = -exponent;
    is_float = true;
  }
  if (!is_float) {
    if (positive) {
      out.kind = Number::Kind::u64;
      out.u = significand;
    } else if (significand == 0 || significand > static_cast<std::uint64_t>(INT64_MAX) + 1) {
      out.kind = Number::Kind::f64;
      out.f = -static_cast<double>(significand);
    } else {
      out.kind = Number::Kind::i64;
      out.i = static_cast<std::int64_t>(0 - significand);
    }
    return true;
  }
  out.kind = Number::Kind::f64;
  // Digits and a power of ten both exact in a double: one correctly rounded multiplication or
  // division gives the nearest double, as the full conversion would.
  long power = exponent - fraction_digits;
  if (exact && significand <= max_exact_significand && power >= -22 && power <= 22) {
    double d = static_cast<double>(significand);
    d = power < 0 ? d / exact_powers_of_ten[static_cast<std::size_t>(-power)]
                  : d * exact_powers_of_ten[static_cast<std::size_t>(power)];
    out.f = positive ? d : -d;
    return true;
  }
  double value = 0;
  // The number's text was scanned up to p_ already: only its value, and whether it has one, is asked.
  const std::errc ec = std::from_chars(start, p_, value).ec;
  if (ec == std::errc::result_out_of_range) {
    std::string_view text(start, static_cast<std::size_t>(p_ - start));
    if (magnitude_of(text) > 0) return fail_here(msg::number_out_of_range);
    value = positive ? 0.0 : -0.0;
  } else if (ec != std::errc() || std::isinf(value)) {
    return fail_here(msg::number_out_of_range);
  }
  out.f = value;
  return true;
}

bool TextReader::number(Number& out) {
  if (p_ < end_ && *p_ == '-') {
    ++p_;
    return integer_digits(false, out);
  }
  return integer_digits(true, out);
}

bool TextReader::skip_number() {
  if (p_ < end_ && *p_ == '-') ++p_;
  char c = p_ < end_ ? *p_++ : '\0';
  if (c == '0') {
    if (p_ < end_ && is_digit(*p_)) return fail_next(msg::invalid_number);
  } else if (c >= '1' && c <= '9') {
    while (p_ < end_ && is_digit(*p_)) ++p_;
  } else {
    return fail_here(msg::invalid_number);
  }
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    bool digits = false;
    while (p_ < end_ && is_digit(*p_)) {
      ++p_;
      digits = true;
    }
    if (!digits) return fail_next(msg::invalid_number);
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    char d = p_ < end_ ? *p_++ : '\0';
    if (!is_digit(d)) return fail_here(msg::invalid_number);
    while (p_ < end_ && is_digit(*p_)) ++p_;
  }
  return true;
}

// Skipping keeps its open containers as bytes in a stack of its own, so that a skipped value may
// nest to any depth without recursion and without touching the nesting budget.
bool TextReader::skip_value() {
  if (held_rules_ > 0) {
    Content ignored;
    return buffer(ignored);
  }
  std::string& stack = skip_stack_;
  stack.clear();
  for (;;) {
    int c = peek_ws();
    char opened = 0;
    switch (c) {
      case -1: return fail_next(msg::eof_value);
      case 'n':
        eat();
        if (!ident("ull")) return false;
        break;
      case 't':
        eat();
        if (!ident("rue")) return false;
        break;
      case 'f':
        eat();
        if (!ident("alse")) return false;
        break;
      case '"':
        eat();
        if (!skip_string()) return false;
        break;
      case '[':
      case '{':
        eat();
        opened = static_cast<char>(c);
        break;
      default:
        if (c == '-' || is_digit(c)) {
          if (!skip_number()) return false;
          break;
        }
        return fail_next(msg::expected_value);
    }
    char frame;
    bool accept_comma;
    if (opened != 0) {
      frame = opened;
      accept_comma = false;
    } else {
      if (stack.empty()) return true;
      frame = stack.back();
      stack.pop_back();
      accept_comma = true;
    }
    // Close every container that ends here; stop at the next member.
    for (;;) {
      int d = peek_ws();
      if (d == ',' && accept_comma) {
        eat();
        break;
      }
      if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
        eat();
        if (stack.empty()) return true;
        frame = stack.back();
        stack.pop_back();
        accept_comma = true;
        continue;
      }
      if (d == -1) return fail_next(frame == '[' ? msg::eof_list : msg::eof_object);
      if (accept_comma) return fail_next(frame == '[' ? msg::expected_list_comma : msg::expected_object_comma);
      break;
    }
    if (frame == '{') {
      int d = peek_ws();
      if (d == -1) return fail_next(msg::eof_object);
      if (d != '"') return fail_next(msg::key_must_be_string);
      eat();
      if (!skip_string()) return false;
      d = peek_ws();
      if (d == -1) return fail_next(msg::eof_object);
      if (d != ':') return fail_next(msg::expected_colon);
      eat();
    }
    stack.push_back(frame);
  }
}

int TextReader::seq_next(bool& first) {
  int c = 0;
  if (const int step = item_next(first, ']', msg::expected_list_comma, msg::eof_list, c); step != 2) return step;
  if (c == ']') return fail_next(msg::trailing_comma) ? 1 : -1;
  if (c < 0) return fail_next(msg::eof_value) ? 1 : -1;
  return 1;
}

bool TextReader::seq_end() {
  int c = peek_ws();
  if (c == ']') {
    eat();
    return true;
  }
  if (c == ',') {
    eat();
    return fail_next(peek_ws() == ']' ? msg::trailing_comma : msg::trailing_characters);
  }
  return fail_next(c < 0 ? msg::eof_list : msg::trailing_characters);
}

int TextReader::map_no_key(int c) {
  if (c == '}')
    fail_next(msg::trailing_comma);
  else if (c < 0)
    fail_next(msg::eof_value);
  else
    fail_next(msg::key_must_be_string);
  return -1;
}

bool TextReader::buffer(Content& out) {
  int c = peek_ws();
  switch (c) {
    case -1: return fail_next(msg::eof_value);
    case 'n':
      eat();
      out.node = Content::Null{};
      return ident("ull");
    case 't':
      eat();
      out.node = true;
      return ident("rue");
    case 'f':
      eat();
      out.node = false;
      return ident("alse");
    case '"': {
      eat();
      std::string_view s;
      if (!string(s)) return false;
      out.node = std::string(s);
      return true;
    }
    case '[': {
      if (!enter()) return false;
      eat();
      Content::Seq seq;
      bool first = true;
      for (;;) {
        int more = seq_next(first);
        if (more < 0) return false;
        if (more == 0) break;
        seq.emplace_back();
        if (!buffer(seq.back())) return false;
      }
      leave();
      if (!seq_end()) return false;
      out.node = std::move(seq);
      return true;
    }
    case '{': {
      if (!enter()) return false;
      eat();
      Content::Map map;
      bool first = true;
      for (;;) {
        int more = map_next(first);
        if (more < 0) return false;
        if (more == 0) break;
        std::string_view key;
        if (!map_key(key)) return false;
        map.emplace_back(std::string(key), Content{});
        if (!map_colon() || !buffer(map.back().second)) return false;
      }
      leave();
      if (!map_end()) return false;
      out.node = std::move(map);
      return true;
    }
    default: break;
  }
  if (c == '-' || is_digit(c)) {
    Number n;
    if (!number(n)) return false;
    switch (n.kind) {
      case Number::Kind::u64: out.node = n.u; break;
      case Number::Kind::i64: out.node = n.i; break;
      case Number::Kind::f64: out.node = n.f; break;
    }
    return true;
  }
  return fail_next(msg::expected_value);
}

bool TextReader::finish() {
  if (peek_ws() < 0) return true;
  return fail_next(msg::trailing_characters);
}

bool TextReader::invalid_type(std::string_view expected) {
  int c = peek_ws();
  Found found;
  switch (c) {
    case -1: return fail_next(msg::eof_value);
    case 'n':
      eat();
      if (!ident("ull")) return false;
      found = Found::null();
      break;
    case 't':
      eat();
      if (!ident("rue")) return false;
      found = Found::of_bool(true);
      break;
    case 'f':
      eat();
      if (!ident("alse")) return false;
      found = Found::of_bool(false);
      break;
    case '"': {
      eat();
      std::string_view s;
      if (!string(s)) return false;
      return fail_here(json::invalid_type(Found::of_string(s), expected));
    }
    case '[': found = Found::sequence(); break;
    case '{': found = Found::map(); break;
    default: {
      if (c == '-' || is_digit(c)) {
        Number n;
        if (!number(n)) return false;
        found = n.found();
        break;
      }
      return fail_next(msg::expected_value);
    }
  }
  return fail_here(json::invalid_type(found, expected));
}

}  // namespace velk::core::json
