// A record filter is asked of one record at a time, so it reads that record's own fields only.
#include "core/people/record_filter_check.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/formula/compile_formula.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::people {

velk::Expected<CompiledFormula, CoreError> check_record_filter(const TableDef& table, std::string_view filter) {
  auto compiled = compile_formula(FormulaScope{table, {}, true}, filter);
  if (!compiled) {
    const std::string why = compiled.error().text();
    std::optional<Said> nested;
    if (const auto* s = compiled.error().as<errors::Said>()) nested = s->said;
    return std::unexpected(with_said(CoreError::invalid("this record filter will not do: " + why),
                                     add_said_part(said("filter.wontDo"), "why", why, nested)));
  }
  for (const FieldDef& f : table.fields) {
    if (!f.summarises || std::find(compiled->uses.begin(), compiled->uses.end(), f.ident) == compiled->uses.end()) {
      continue;
    }
    return std::unexpected(with_said(
        CoreError::invalid(fmt::format("a record filter is asked of one record at a time, so it cannot read '{}', "
                                       "which summarises other records",
                                       f.display_name)),
        said("filter.summary", {{"field", f.display_name}})));
  }
  if (!compiled->summarises.empty()) {
    return std::unexpected(with_said(
        CoreError::invalid("a record filter is asked of one record at a time, so it cannot summarise other records"),
        said("filter.summarisesOthers")));
  }
  return compiled;
}

bool record_filter_works(const TableDef& table, std::string_view filter) {
  auto compiled = check_record_filter(table, filter);
  return compiled && compiled->kind.tag == FormulaTag::boolean;
}

}  // namespace velk::core::people
