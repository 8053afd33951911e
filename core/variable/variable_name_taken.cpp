// Refusing a field name that one of the table's variables already bears.
#include "core/variable/variable_name_taken.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include <fmt/format.h>

#include "core/value/said_build.hpp"

namespace velk::core {
namespace {

std::string folded(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  std::string out(text.substr(first, last - first + 1));
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

std::expected<void, CoreError> variable_name_taken(const Connection& db, std::string_view table,
                                                   std::string_view table_name, std::string_view field_name) {
  auto exists = db.first_int64("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = '_sys_variables'");
  if (!exists) return std::unexpected(CoreError(exists.error()));
  if (exists->value_or(0) == 0) return {};
  auto stmt = db.prepare(
      "SELECT json_extract(definition, '$.name') FROM _sys_variables WHERE table_ident = ?1 ORDER BY id");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind_all(std::string(table));
  const std::string wanted = folded(field_name);
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    const auto name = stmt->column_optional_text(0);
    if (!name || folded(*name) != wanted) continue;
    return std::unexpected(with_said(
        CoreError::invalid(fmt::format("'{}' has a variable called '{}'. A field and a variable can't share a name. "
                                       "Choose another name.",
                                       table_name, *name)),
        said("variable.fieldNameTaken", {{"name", *name}, {"table", std::string(table_name)}})));
  }
  return {};
}

}  // namespace velk::core
