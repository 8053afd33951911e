// Refusing a field name that one of the table's variables already bears.
#include "core/variable/variable_name_taken.hpp"

#include <algorithm>
#include <cctype>
#include <string>

#include <fmt/format.h>

#include "core/value/said_build.hpp"
#include "core/variable/table_variable_names.hpp"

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
  auto names = read_variable_names(db, table);
  if (!names) return std::unexpected(std::move(names.error()));
  const std::string wanted = folded(field_name);
  for (const auto& name : *names) {
    if (folded(name) != wanted) continue;
    return std::unexpected(with_said(
        CoreError::invalid(fmt::format("'{}' has a variable called '{}'. A field and a variable can't share a name. "
                                       "Choose another name.",
                                       table_name, name)),
        said("variable.fieldNameTaken", {{"name", name}, {"table", std::string(table_name)}})));
  }
  return {};
}

}  // namespace velk::core
