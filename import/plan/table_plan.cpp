// Checking a plan against an existing table, rows as inserts, and placing a refused row.
#include "import/plan/table_plan.hpp"

#include <algorithm>

#include "core/value/text/number_text.hpp"
#include "core/value/overload.hpp"
#include "import/words/update_words.hpp"

namespace velk::import {
namespace {

const core::schema::FieldDef* field_by_ident(const core::schema::TableDef& table, const std::string& ident) {
  for (const auto& f : table.fields)
    if (f.ident == ident) return &f;
  return nullptr;
}

std::string value_text(const core::value::Value& v) {
  switch (v.kind()) {
    case core::value::ValueKind::null: return "null";
    case core::value::ValueKind::integer: return std::to_string(v.as_integer());
    case core::value::ValueKind::number: return core::value::shortest_number_text(v.as_number());
    case core::value::ValueKind::boolean: return v.as_boolean() ? "true" : "false";
    default: return v.as_text();
  }
}

bool digits_only(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ImportResult<TablePlan> check_plan_against_table(const core::schema::TableDef& table, const ImportPlan& plan) {
  TablePlan out;
  out.table = table;
  std::vector<std::pair<std::string, std::string>> filled;  // target ident, the planned field's name
  for (const PlannedField& planned : plan.fields) {
    if (!planned.target) {
      out.types.push_back(core::value::field_type::Memo{});
      out.targets.push_back(std::nullopt);
      continue;
    }
    const core::schema::FieldDef* field = field_by_ident(table, *planned.target);
    if (!field) return std::unexpected(stopping(words::field_gone(planned.display_name, table.display_name)));
    if (field->calculated || field->summarises)
      return std::unexpected(
          stopping(words::worked_out(field->display_name, table.display_name, planned.display_name)));
    if (field->read_only) return std::unexpected(stopping(words::read_only(field->display_name, planned.display_name)));
    for (const auto& [ident, name] : filled) {
      if (ident == field->ident)
        return std::unexpected(stopping(words::both_fill(name, planned.display_name, field->display_name)));
    }
    if (!(planned.field_type == field->field_type))
      return std::unexpected(stopping(words::retyped(field->display_name, table.display_name)));
    filled.emplace_back(field->ident, planned.display_name);
    out.types.push_back(field->field_type);
    out.targets.push_back(field->ident);
  }
  if (filled.empty()) return std::unexpected(stopping(words::nothing_aimed(table.display_name)));
  if (!plan.update) {
    std::vector<std::string> unfilled;
    for (const auto& f : table.fields) {
      const bool is_filled =
          std::any_of(filled.begin(), filled.end(), [&](const auto& p) { return p.first == f.ident; });
      if (f.required && !f.calculated && !f.summarises && !f.default_value && !is_filled)
        unfilled.push_back(f.display_name);
    }
    if (!unfilled.empty()) return std::unexpected(stopping(words::unfilled(table.display_name, unfilled)));
  } else if (auto match = check_match_fields(out, *plan.update); !match) {
    return std::unexpected(std::move(match.error()));
  }
  return out;
}

ImportResult<std::vector<std::size_t>> check_match_fields(const TablePlan& plan, const Updating& updating) {
  const auto& match_on = updating.match_on;
  if (match_on.empty()) return std::unexpected(stopping(words::match_none(plan.table.display_name)));
  if (match_on.size() > most_match_fields) return std::unexpected(stopping(words::match_many(most_match_fields)));
  std::vector<std::size_t> columns;
  for (std::size_t m = 0; m < match_on.size(); ++m) {
    const core::schema::FieldDef* field = field_by_ident(plan.table, match_on[m]);
    const std::string name = field ? field->display_name : match_on[m];
    if (std::find(match_on.begin(), match_on.begin() + static_cast<std::ptrdiff_t>(m), match_on[m]) !=
        match_on.begin() + static_cast<std::ptrdiff_t>(m))
      return std::unexpected(stopping(words::match_twice(name)));
    const auto column = std::find_if(plan.targets.begin(), plan.targets.end(),
                                     [&](const auto& target) { return target && *target == match_on[m]; });
    if (column == plan.targets.end()) return std::unexpected(stopping(words::match_unaimed(name)));
    columns.push_back(static_cast<std::size_t>(column - plan.targets.begin()));
  }
  return columns;
}

core::data::RowEdit insert_edit_for_row(const TablePlan& plan, const SourceRows& rows, std::size_t row) {
  core::data::row_edit::Insert insert;
  const auto& cells = rows.rows[row];
  for (std::size_t i = 0; i < plan.targets.size() && i < cells.size(); ++i) {
    if (!plan.targets[i]) continue;
    if (!cells[i].is_null() || rows.emptied_cells.contains({row, i})) insert.values[*plan.targets[i]] = cells[i];
  }
  return insert;
}

namespace {

// The edit a refusal names and the words it gave, when it names one.
struct RefusedEdit {
  std::optional<std::uint64_t> at;
  const core::value::Said* said = nullptr;
};

RefusedEdit refused_edit_of(const core::value::CommandError& refusal) {
  RefusedEdit refused;
  if (const auto* c = std::get_if<core::value::command_error::Conflict>(&refusal.kind)) {
    refused.at = c->at;
    if (c->said) refused.said = &*c->said;
  } else if (const auto* i = std::get_if<core::value::command_error::Invalid>(&refusal.kind)) {
    refused.at = i->at;
    if (i->said) refused.said = &*i->said;
  }
  return refused;
}

}  // namespace

std::optional<std::uint64_t> refused_edit(const core::value::CommandError& refusal) {
  return refused_edit_of(refusal).at;
}

std::optional<RowPlace> locate_failing_row(const NamedColumns& columns,
                                           const std::vector<std::vector<core::value::Value>>& rows,
                                           const std::vector<std::uint64_t>& row_numbers, std::size_t first,
                                           const core::value::CommandError& refusal) {
  const auto [at, said] = refused_edit_of(refusal);
  if (!at) return std::nullopt;
  const std::size_t index = first + *at;
  if (index >= rows.size() || index >= row_numbers.size()) return std::nullopt;
  RowPlace place{row_numbers[index], {}};
  if (!said) return place;
  for (const auto& [name, value] : said->params) {
    const bool named =
        name == "field" || (name.starts_with("fields.") && digits_only(std::string_view(name).substr(7)));
    if (!named) continue;
    for (const auto& [field, column] : columns) {
      if (field == value && column < rows[index].size() && !rows[index][column].is_null()) {
        place.held.emplace_back(field, value_text(rows[index][column]));
        break;
      }
    }
  }
  return place;
}

}  // namespace velk::import
