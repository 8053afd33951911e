// CSV cell texts: the formula guard and the quoting of separators.
#include "core/data/csv_cells.hpp"

#include <algorithm>

#include "core/value/number_text.hpp"

namespace velk::core {

bool csv_reads_as_formula(std::string_view text) {
  if (text.empty()) return false;
  const char first = text.front();
  if (first == '=' || first == '@' || first == '\t' || first == '\r') return true;
  if (first != '+' && first != '-') return false;
  const std::string_view rest = text.substr(1);
  if (rest.empty()) return true;
  return !std::ranges::all_of(rest, [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

std::string csv_cell_text(const Value& value) {
  switch (value.kind()) {
    case ValueKind::null: return {};
    case ValueKind::text: {
      const std::string& text = value.as_text();
      return csv_reads_as_formula(text) ? "'" + text : text;
    }
    case ValueKind::integer: return std::to_string(value.as_integer());
    case ValueKind::number: return shortest_number_text(value.as_number());
    case ValueKind::boolean: return value.as_boolean() ? "true" : "false";
    default: return value.as_text();
  }
}

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::vector<std::string> csv_header_fields(const std::vector<FieldDef>& fields, const std::vector<std::size_t>& chosen) {
  std::vector<std::string> out;
  out.reserve(chosen.size());
  for (std::size_t position : chosen) out.push_back(csv_field(fields.at(position).display_name));
  return out;
}

std::vector<std::string> csv_record_fields(const std::vector<Value>& values, const std::vector<std::size_t>& chosen) {
  std::vector<std::string> out;
  out.reserve(chosen.size());
  for (std::size_t position : chosen) {
    if (position < values.size()) out.push_back(csv_field(csv_cell_text(values[position])));
  }
  return out;
}

}  // namespace velk::core
