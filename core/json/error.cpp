// Message texts of JSON failures.
#include "core/json/error.hpp"

#include <fmt/format.h>

#include "core/json/number_format.hpp"

namespace velk::core::json {

std::string Error::text() const {
  if (line == 0) return message;
  return fmt::format("{} at line {} column {}", message, line, column);
}

std::string camel_case(std::string_view snake) {
  std::string s;
  s.reserve(snake.size());
  bool up = true;
  for (char ch : snake) {
    if (ch == '_') {
      up = true;
      continue;
    }
    s.push_back(up && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch);
    up = false;
  }
  return s;
}

std::string Expect::text() const {
  std::string s;
  s.reserve(a.size() + b.size() + c.size() + d.size());
  s.append(a).append(b).append(c);
  if (camel_d) {
    s += camel_case(d);
  } else {
    s.append(d);
  }
  return s;
}

namespace {

// Code points shown as \u{..} in a found text: controls, separators other than the blank, format
// characters, private use and the marks that join the character before them.
bool shown_escaped(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD) return true;
  if (c >= 0x300 && c <= 0x36F) return true;
  if (c == 0x61C || c == 0x1680 || c == 0x180E || c == 0x3000 || c == 0xFEFF) return true;
  if (c >= 0x2000 && c <= 0x200F) return true;
  if (c >= 0x2028 && c <= 0x202F) return true;
  if (c >= 0x205F && c <= 0x206F) return true;
  if (c >= 0xFE00 && c <= 0xFE0F) return true;
  if (c >= 0xFFF9 && c <= 0xFFFB) return true;
  if (c >= 0xE000 && c <= 0xF8FF) return true;
  if (c == 0xFFFE || c == 0xFFFF) return true;
  if (c >= 0xE0000 && c <= 0xE0FFF) return true;
  if (c >= 0xF0000) return true;
  return false;
}

// Decodes one UTF-8 sequence at s[i]; texts in messages were validated, but a broken byte is shown
// as its own escape rather than trusted.
char32_t decode(std::string_view s, std::size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  int n = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
  if (b >= 0x80 && b < 0xC0) n = -1;
  if (n < 0 || (n > 0 && i + static_cast<std::size_t>(n) >= s.size())) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = n == 0 ? b : n == 1 ? (b & 0x1F) : n == 2 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k <= n; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += static_cast<std::size_t>(n) + 1;
  return c;
}

}  // namespace

std::string quote_found_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t start = i;
    char32_t c = decode(text, i);
    switch (c) {
      case 0: out += "\\0"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case '\n': out += "\\n"; continue;
      case '\\': out += "\\\\"; continue;
      case '"': out += "\\\""; continue;
      default: break;
    }
    if (shown_escaped(c)) {
      out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  out.push_back('"');
  return out;
}

std::string Found::text() const {
  switch (kind) {
    case Kind::null: return "null";
    case Kind::boolean: return boolean ? "boolean `true`" : "boolean `false`";
    case Kind::unsigned_int: return fmt::format("integer `{}`", u);
    case Kind::signed_int: return fmt::format("integer `{}`", i);
    case Kind::floating: return fmt::format("floating point `{}`", found_double_text(f));
    case Kind::string: return "string " + quote_found_text(s);
    case Kind::sequence: return "sequence";
    case Kind::map: return "map";
  }
  return {};
}

std::string invalid_type(const Found& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found.text(), expected);
}

std::string invalid_value(const Found& found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found.text(), expected);
}

std::string invalid_length(std::uint64_t count, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", count, expected);
}

std::string missing_field(std::string_view name) { return fmt::format("missing field `{}`", name); }

std::string duplicate_field(std::string_view name) { return fmt::format("duplicate field `{}`", name); }

std::string unknown_variant(std::string_view given, std::span<const std::string_view> names) {
  std::string s = fmt::format("unknown variant `{}`, ", given);
  if (names.empty()) return s + "there are no variants";
  s += "expected ";
  if (names.size() == 1) return s + fmt::format("`{}`", names[0]);
  if (names.size() == 2) return s + fmt::format("`{}` or `{}`", names[0], names[1]);
  s += "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) s += ", ";
    s += fmt::format("`{}`", names[i]);
  }
  return s;
}

std::string no_untagged_match(std::string_view record) {
  return fmt::format("data did not match any variant of untagged enum {}", record);
}

std::string with_elements(const Expect& record, std::size_t count) {
  return fmt::format("{} with {} element{}", record.text(), count, count == 1 ? "" : "s");
}

std::string elements_in_sequence(std::size_t count) {
  return fmt::format("{} element{} in sequence", count, count == 1 ? "" : "s");
}

std::string variant_index(std::size_t count) { return fmt::format("variant index 0 <= i < {}", count); }

}  // namespace velk::core::json
