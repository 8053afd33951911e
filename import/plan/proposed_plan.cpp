// The plan proposed for a preview: every column into a new field of its own name.
#include "core/value/utf8.hpp"
#include "import/plan/table_plan.hpp"

namespace velk::import {

ImportPlan proposed_plan(const SourcePreview& preview) {
  ImportPlan plan;
  plan.table_name = preview.suggested_name;
  plan.widen = true;
  std::vector<std::string> given;
  const auto taken = [&](const std::string& name) {
    for (const auto& g : given)
      if (core::value::same_ignoring_ascii_case(g, name)) return true;
    return false;
  };
  for (const SourceColumn& column : preview.fields) {
    std::string base(core::value::trim_white_space(column.source_name));
    if (base.empty()) base = "Column";
    std::string name = base;
    for (int n = 2; taken(name); ++n) name = base + " (" + std::to_string(n) + ")";
    given.push_back(name);
    plan.fields.push_back({name, column.field_type, std::nullopt, column.shown});
  }
  return plan;
}

std::vector<core::value::FieldType> planned_types(const ImportPlan& plan) {
  std::vector<core::value::FieldType> types;
  for (const auto& f : plan.fields) types.push_back(f.field_type);
  return types;
}

}  // namespace velk::import
