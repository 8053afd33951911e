// The checks a query passes against its table, first failure first.
#include "core/query/query_check.hpp"

#include <fmt/format.h>

#include "core/find/kept_find.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::query {
namespace {

bool total_fits(Summary summary, FieldKind kind) {
  switch (summary) {
    case Summary::count: return true;
    case Summary::sum:
    case Summary::average: return kind == FieldKind::integer || kind == FieldKind::number || kind == FieldKind::decimal;
    case Summary::least:
    case Summary::greatest: return kind != FieldKind::memo;
  }
  return false;
}

}  // namespace

velk::Expected<const FieldDef*, CoreError> query_field(const TableDef& table, std::string_view ident) {
  const FieldDef* field = field_by_ident(table, ident);
  if (field == nullptr) return std::unexpected(no_such_field(ident, table.display_name));
  return field;
}

velk::Expected<void, CoreError> check_query(const Query& query, const TableDef& table) {
  for (const std::string& g : query.group_by) {
    if (auto f = query_field(table, g); !f) return std::unexpected(f.error());
  }
  if (query.group_by.empty() && query.summaries.empty()) {
    return std::unexpected(
        refusal("a query needs something to show — group by a field, or total one. For the records themselves, Browse "
                "already has them.",
                said("design.queryNothingToShow")));
  }
  for (const Total& total : query.summaries) {
    auto f = query_field(table, total.field);
    if (!f) return std::unexpected(f.error());
    if (!total_fits(total.summary, field_kind((*f)->field_type))) {
      return std::unexpected(refusal(fmt::format("'{}' cannot be totalled that way", (*f)->display_name),
                                     said("design.cannotTotal", {{"field", (*f)->display_name}})));
    }
  }
  if (query.find) return check_find_on_table(*query.find, table);
  return {};
}

}  // namespace velk::core::query
