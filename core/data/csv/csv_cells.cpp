// CSV cell texts: the formula guard and the quoting of separators.
#include "core/data/csv/csv_cells.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>

#include "core/schema/sql/stored_value.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/text/number_text.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::data {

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

void append_csv_field(std::string& out, std::string_view text, bool guard) {
  const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quoted) out += '"';
  if (guard) out += '\'';
  if (!quoted) {
    out.append(text);
    return;
  }
  for (std::size_t start = 0;;) {
    const std::size_t quote = text.find('"', start);
    if (quote == std::string_view::npos) {
      out.append(text.substr(start));
      break;
    }
    out.append(text.substr(start, quote + 1 - start));
    out += '"';
    start = quote + 1;
  }
  out += '"';
}

std::string csv_field(std::string_view text) {
  std::string out;
  append_csv_field(out, text);
  return out;
}

namespace {

// The column's bytes, in place; valid until the statement steps on.
std::string_view column_text_view(sqlite3_stmt* stmt, int column) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
  return bytes == nullptr ? std::string_view() : std::string_view(bytes, size);
}

void append_integer(std::string& out, std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Writes the cell of the kind's usual storage and answers true; false leaves `out` untouched for
// the general reading through a Value.
bool append_usual_storage(std::string& out, sqlite3_stmt* stmt, int column, const FieldType& type) {
  const int storage = sqlite3_column_type(stmt, column);
  if (storage == SQLITE_NULL) return true;
  switch (field_kind(type)) {
    case FieldKind::text:
    case FieldKind::memo:
    case FieldKind::date:
    case FieldKind::time:
    case FieldKind::timestamp: {
      if (storage != SQLITE_TEXT) return false;
      const std::string_view text = column_text_view(stmt, column);
      // Invalid UTF-8 is mended on the general way, so the same replacement characters appear.
      if (!is_valid_utf8(text)) return false;
      const FieldKind kind = field_kind(type);
      const bool guarded = (kind == FieldKind::text || kind == FieldKind::memo) && csv_reads_as_formula(text);
      append_csv_field(out, text, guarded);
      return true;
    }
    case FieldKind::integer:
      if (storage != SQLITE_INTEGER) return false;
      append_integer(out, sqlite3_column_int64(stmt, column));
      return true;
    case FieldKind::number:
      if (storage == SQLITE_INTEGER) {
        out += shortest_number_text(static_cast<double>(sqlite3_column_int64(stmt, column)));
        return true;
      }
      if (storage != SQLITE_FLOAT) return false;
      out += shortest_number_text(sqlite3_column_double(stmt, column));
      return true;
    case FieldKind::boolean:
      if (storage != SQLITE_INTEGER) return false;
      out += sqlite3_column_int64(stmt, column) != 0 ? "true" : "false";
      return true;
    case FieldKind::decimal: return false;
  }
  return false;
}

}  // namespace

void append_csv_column(std::string& out, const Statement& stmt, int column, const FieldType& type) {
  if (append_usual_storage(out, stmt.handle(), column, type)) return;
  append_csv_field(out, csv_cell_text(value_from_column(type, stored_value(stmt, column))));
}

std::vector<std::string> csv_header_fields(const std::vector<FieldDef>& fields,
                                           const std::vector<std::size_t>& chosen) {
  std::vector<std::string> out;
  out.reserve(chosen.size());
  for (std::size_t position : chosen) {
    // A name can come from a file's header row, so it is guarded as a value is.
    const std::string& name = fields.at(position).display_name;
    std::string field;
    append_csv_field(field, name, csv_reads_as_formula(name));
    out.push_back(std::move(field));
  }
  return out;
}

void append_csv_record(std::string& out, const Statement& row, int first, std::span<const std::size_t> chosen,
                       std::span<const FieldDef> fields) {
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (i > 0) out += ',';
    append_csv_column(out, row, first + static_cast<int>(chosen[i]), fields[chosen[i]].field_type);
  }
}

}  // namespace velk::core::data
