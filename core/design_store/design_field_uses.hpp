// Whether a stored design names a field: the questions a drop, rename or retype asks of designs.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/design/form.hpp"
#include "core/find/find.hpp"
#include "core/macro/step.hpp"
#include "core/query/query.hpp"
#include "core/report/report.hpp"
#include "core/schema/formulas/formula_compiler.hpp"
#include "core/schema/tables/table_def.hpp"

namespace velk::core::design_store {

// The two tables of every saved relationship, by name, to tell where a `via` or a related panel leads.
struct RelationshipSides {
  std::map<std::string, std::pair<std::string, std::string>> sides;  // name -> (from table, to table)

  // The other table when `table` is one side of the relationship; none otherwise or when unknown.
  std::optional<std::string> far_table(std::string_view relationship, std::string_view table) const;
};
velk::Expected<RelationshipSides, CoreError> read_relationship_sides(const Connection& db);

// The field itself and the table it belongs to, with the formula reader that decides for formulas.
struct FieldAt {
  const TableDef& table;  // its definition as the formulas were written against it
  std::string_view field;
  const FormulaReads& reads;
};

// A criterion on the field itself (no `via`) in any request.
bool find_names_field(const Find& find, std::string_view field);

// Its grouping, a summary or its find names the field; the query's table is the caller's to check.
bool query_uses_field(const Query& query, std::string_view field);

// The report reads the field: on its table directly (columns, grouping, totals, sort, parameters,
// crosstab and chart figures, its records' find), through a saved find among `broken_finds`, or
// through a column reached across a relationship that leads to the field's table.
bool report_reads_field(const Report& report, std::string_view table, std::string_view field,
                        const std::vector<std::string>& broken_finds, const RelationshipSides& sides);

// A step names the field as its target or reads it in its formula (formulas of the table alone);
// an only-if wrapper stands for the step it carries as well as for its own test.
bool step_uses_field(const Step& step, const FieldAt& at);

}  // namespace velk::core::design_store
