// Which designs name a field, asked of the records themselves.
#include "core/design_store/design_field_uses.hpp"

#include <algorithm>

#include "core/report/report_read_fields.hpp"

namespace velk::core::design_store {

std::optional<std::string> RelationshipSides::far_table(std::string_view relationship, std::string_view table) const {
  auto it = sides.find(std::string(relationship));
  if (it == sides.end()) return std::nullopt;
  if (it->second.first == table) return it->second.second;
  if (it->second.second == table) return it->second.first;
  return std::nullopt;
}

velk::Expected<RelationshipSides, CoreError> read_relationship_sides(const Connection& db) {
  auto stmt = db.prepare("SELECT name, from_table, to_table FROM _sys_relationships");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  RelationshipSides out;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    out.sides[stmt->column_text(0)] = {stmt->column_text(1), stmt->column_text(2)};
  }
  return out;
}

bool find_names_field(const Find& find, std::string_view field) {
  for (const FindRequest& request : find.requests) {
    for (const Criterion& c : request.criteria) {
      if (c.field == field && !c.via) return true;
    }
  }
  return false;
}

bool query_uses_field(const Query& query, std::string_view field) {
  if (std::find(query.group_by.begin(), query.group_by.end(), field) != query.group_by.end()) return true;
  for (const Total& t : query.summaries) {
    if (t.field == field) return true;
  }
  return query.find && find_names_field(*query.find, field);
}

bool report_reads_field(const Report& report, std::string_view table, std::string_view field,
                        const std::vector<std::string>& broken_finds, const RelationshipSides& sides) {
  if (report.table == table) {
    // A certificate loses the items on a field instead of going with it, so its form is not asked here.
    const std::vector<std::string> read = std::holds_alternative<layout::Certificate>(report.layout)
                                              ? sort_and_question_fields(report)
                                              : report_read_fields(report);
    if (std::find(read.begin(), read.end(), field) != read.end()) return true;
    if (const auto* only = std::get_if<records::Only>(&report.records)) {
      if (find_names_field(only->find, field)) return true;
    }
    if (const auto* saved = std::get_if<records::Saved>(&report.records)) {
      if (std::find(broken_finds.begin(), broken_finds.end(), saved->name) != broken_finds.end()) return true;
    }
  }
  if (const auto* list = std::get_if<layout::List>(&report.layout)) {
    for (const ReportColumn& column : list->columns) {
      if (column.via && column.field == field && sides.far_table(*column.via, report.table) == table) return true;
    }
  }
  return false;
}

bool step_uses_field(const Step& step, const FieldAt& at) {
  const auto reads = [&](const std::string& formula) {
    return at.reads(at.table, FormulaReach::own_table, formula, at.table.ident, at.field);
  };
  return std::visit(
      [&](const auto& kind) -> bool {
        using K = std::remove_cvref_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, step::SetField> || std::is_same_v<K, step::FillField>) {
          return kind.field == at.field || reads(kind.formula);
        } else if constexpr (std::is_same_v<K, step::SortBy> || std::is_same_v<K, step::GoToField>) {
          return kind.field == at.field;
        } else if constexpr (std::is_same_v<K, step::OpenLink> || std::is_same_v<K, step::ShowMessage>) {
          return reads(kind.formula);
        } else if constexpr (std::is_same_v<K, step::OnlyIf>) {
          return reads(kind.when) || (kind.variable_step && step_uses_field(*kind.variable_step, at));
        } else if constexpr (std::is_same_v<K, step::RunMacroIf>) {
          return reads(kind.when);
        } else {
          return false;
        }
      },
      step.kind());
}

}  // namespace velk::core::design_store
