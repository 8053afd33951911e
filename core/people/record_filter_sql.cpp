// A role's stored filter as the SQL condition it stands for on the table as it is now.
#include <fmt/format.h>

#include "core/people/record_filter_check.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::people {

velk::Expected<std::string, CoreError> record_filter_sql(const Connection& db, std::string_view table,
                                                         std::string_view filter) {
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  return record_filter_sql(*def, filter);
}

velk::Expected<std::string, CoreError> record_filter_sql(const TableDef& table, std::string_view filter) {
  auto compiled = check_record_filter(table, filter);
  if (!compiled) return std::unexpected(compiled.error());
  if (compiled->kind.tag != FormulaTag::boolean) {
    const std::string kind(describe_formula_type(compiled->kind));
    return std::unexpected(
        with_said(CoreError::invalid(fmt::format("a record filter is a yes-or-no test, and '{}' works out to {}. Try "
                                                 "something like Balance > 0.",
                                                 filter, kind)),
                  said("filter.notTest", {{"text", std::string(filter)}, {"kind", kind}})));
  }
  return std::move(compiled->sql);
}

}  // namespace velk::core::people
