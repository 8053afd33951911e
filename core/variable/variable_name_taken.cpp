// Refusing a field name that one of the table's variables already bears.
#include "core/variable/variable_name_taken.hpp"

#include <fmt/format.h>

#include "core/value/said/said_build.hpp"
#include "core/variable/read_variables.hpp"
#include "core/variable/same_name.hpp"

namespace velk::core::variable {

velk::Expected<void, CoreError> variable_name_taken(const Connection& db, std::string_view table,
                                                    std::string_view table_name, std::string_view field_name) {
  auto variables = read_variables(db, table);
  if (!variables) return std::unexpected(std::move(variables.error()));
  for (const Variable& v : *variables) {
    if (!same_name(v.name, field_name)) continue;
    return std::unexpected(with_said(
        CoreError::invalid(fmt::format("'{}' has a variable called '{}'. A field and a variable can't share a name. "
                                       "Choose another name.",
                                       table_name, v.name)),
        said("variable.fieldNameTaken", {{"name", v.name}, {"table", std::string(table_name)}})));
  }
  return {};
}

}  // namespace velk::core::variable
