// A row's compact text laid out in one go: its keys are known texts, copied as they stand.
#include "core/data/reading/row_layout.hpp"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/data/reading/row.hpp"
#include "core/json/well_formed_utf8.hpp"
#include "core/json/writer.hpp"
#include "core/schema/sql/stored_value.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::data {
namespace {

constexpr std::string_view row_start = R"({"id":)";
constexpr std::string_view version_key = R"(,"version":)";
constexpr std::string_view values_key = R"(,"values":[)";
// What stands before each audit member's value, then the end of the audit and of the row.
constexpr std::array<std::string_view, 4> audit_keys{R"(],"audit":{"created_at":)", R"(,"created_by":)",
                                                     R"(,"updated_at":)", R"(,"updated_by":)"};
constexpr std::string_view row_end = "}}";
constexpr std::string_view null_text = "null";

constexpr std::size_t fixed_bytes = [] {
  std::size_t n = row_start.size() + version_key.size() + values_key.size() + row_end.size();
  for (std::string_view key : audit_keys) n += key.size();
  return n;
}();

std::array<const std::optional<std::string>*, 4> audit_members(const Audit& audit) {
  return {&audit.created_at, &audit.created_by, &audit.updated_at, &audit.updated_by};
}

// A text column where SQLite holds it, as Statement::column_text reads it: text that is not UTF-8
// is mended into `mended`, as it would be into a copy; most texts are UTF-8 and need none.
std::string_view column_utf8(sqlite3_stmt* stmt, int column, std::string& mended) {
  const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  if (data == nullptr) return {};
  const std::string_view bytes(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
  if (json::all_ascii(bytes) || json::valid_utf8(bytes)) return bytes;
  mended = json::mended_utf8(bytes);
  return mended;
}

}  // namespace

std::size_t most_row_bytes(const Row& row) {
  std::size_t n = fixed_bytes + 2 * json::most_integer_digits + row.values.size();  // a comma after each value
  for (const Value& v : row.values) n += json::value_layout::most_bytes(v);
  for (const auto* member : audit_members(row.audit)) {
    n += *member ? json::quoted_length(**member) : null_text.size();
  }
  return n;
}

char* lay_out_row(char* at, const Row& row) {
  at = json::put_bytes(at, row_start);
  at = json::put_integer(at, row.id);
  at = json::put_bytes(at, version_key);
  at = json::put_integer(at, row.version);
  at = json::put_bytes(at, values_key);
  for (std::size_t i = 0; i < row.values.size(); ++i) {
    if (i > 0) *at++ = ',';
    at = json::value_layout::lay_out(at, row.values[i]);
  }
  const auto members = audit_members(row.audit);
  for (std::size_t i = 0; i < members.size(); ++i) {
    at = json::put_bytes(at, audit_keys[i]);
    at = *members[i] ? json::put_quoted(at, **members[i]) : json::put_bytes(at, null_text);
  }
  return json::put_bytes(at, row_end);
}

velk::Expected<void, CoreError> lay_out_statement_row(const Statement& stmt, const TableDef& visible, bool audit,
                                                      TextRoom& room, std::string& mended) {
  // SQLite is asked straight, each column's class once: this runs for every cell of a page.
  sqlite3_stmt* const raw = stmt.handle();
  if (sqlite3_column_type(raw, 0) != SQLITE_INTEGER || sqlite3_column_type(raw, 1) != SQLITE_INTEGER) {
    return std::unexpected(CoreError::invalid("a record's id or version is not a whole number"));
  }
  char* at = room.at(row_start.size() + version_key.size() + values_key.size() + 2 * json::most_integer_digits);
  at = json::put_bytes(at, row_start);
  at = json::put_integer(at, sqlite3_column_int64(raw, 0));
  at = json::put_bytes(at, version_key);
  at = json::put_integer(at, sqlite3_column_int64(raw, 1));
  room.wrote(json::put_bytes(at, values_key));
  for (std::size_t i = 0; i < visible.fields.size(); ++i) {
    const int column = static_cast<int>(i) + 2;
    const FieldType& type = visible.fields[i].field_type;
    const auto lay_out_value = [&](const Value& v) {
      at = room.at(json::value_layout::most_bytes(v) + 1);
      if (i > 0) *at++ = ',';
      room.wrote(json::value_layout::lay_out(at, v));
    };
    // A text, and a whole number in a field of whole numbers, are laid out from SQLite's own
    // buffer, as the value column_value would read them as; any other value is read first.
    switch (sqlite3_column_type(raw, column)) {
      case SQLITE_NULL: lay_out_value(Value::null()); break;
      case SQLITE_TEXT: {
        const ValueKind kind = schema::stored_text_kind(type);
        const std::string_view value = column_utf8(raw, column, mended);
        at = room.at(json::value_layout::most_text_bytes(kind, value) + 1);
        if (i > 0) *at++ = ',';
        room.wrote(json::value_layout::lay_out_text(at, kind, value));
        break;
      }
      case SQLITE_INTEGER:
        if (field_kind(type) == FieldKind::integer) {
          at = room.at(json::value_layout::most_integer_bytes + 1);
          if (i > 0) *at++ = ',';
          room.wrote(json::value_layout::lay_out_integer(at, sqlite3_column_int64(raw, column)));
          break;
        }
        [[fallthrough]];
      default: lay_out_value(schema::column_value(type, stmt, column));
    }
  }
  const int first_audit = static_cast<int>(visible.fields.size()) + 2;
  for (std::size_t i = 0; i < audit_keys.size(); ++i) {
    const int column = first_audit + static_cast<int>(i);
    if (!audit || sqlite3_column_type(raw, column) == SQLITE_NULL) {
      room.put(audit_keys[i]);
      room.put(null_text);
      continue;
    }
    const std::string_view value = column_utf8(raw, column, mended);
    at = room.at(audit_keys[i].size() + json::quoted_length(value));
    room.wrote(json::put_quoted(json::put_bytes(at, audit_keys[i]), value));
  }
  room.put(row_end);
  return {};
}

}  // namespace velk::core::data
