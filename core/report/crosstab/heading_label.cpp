// The label a crosstab heading shows for one key value, and for a key of several values.
#include "core/report/crosstab/heading_label.hpp"

#include <string_view>

#include "core/value/convert/value_text.hpp"

namespace velk::core::report {
namespace {

constexpr std::string_view em_dash = "\xE2\x80\x94";

// Lines split at line feeds, a carriage return before one dropped; a final line feed ends the
// last line rather than starting an empty one.
std::string joined_lines(std::string_view text) {
  std::string out;
  bool first = true;
  while (!text.empty()) {
    const std::size_t cut = text.find('\n');
    std::string_view line = text.substr(0, cut);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!first) out += ", ";
    out += line;
    first = false;
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return out;
}

}  // namespace

std::string heading_label(const Value& value) {
  switch (value.kind()) {
    case ValueKind::null: return std::string(em_dash);
    case ValueKind::text:
      if (value.as_text() == em_dash) return "\xE2\x80\x9C" + std::string(em_dash) + "\xE2\x80\x9D";
      return joined_lines(value.as_text());
    case ValueKind::boolean: return value.as_boolean() ? "\xE2\x9C\x93" : "\xE2\x9C\x97";
    default: return value_text(value);
  }
}

std::string joined_heading_labels(std::span<const Value> parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += " \xC2\xB7 ";
    out += heading_label(parts[i]);
  }
  return out;
}

}  // namespace velk::core::report
