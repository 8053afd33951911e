// The plan proposed for a preview: every column into a new field of its own name.
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/value/text/utf8.hpp"
#include "import/plan/table_plan.hpp"

namespace velk::import {

ImportPlan proposed_plan(const SourcePreview& preview) {
  ImportPlan plan;
  plan.table_name = preview.suggested_name;
  plan.widen = true;
  // Names given so far, folded as same_ignoring_ascii_case compares them, and for each base the
  // next number to try: a file of very many columns of one name is named in time linear in them.
  const auto folded = [](std::string_view text) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  };
  std::unordered_set<std::string> given;
  std::unordered_map<std::string, int> next_number;
  for (const SourceColumn& column : preview.fields) {
    std::string base(core::value::trim_white_space(column.source_name));
    if (base.empty()) base = "Column";
    std::string name = base;
    std::string key = folded(name);
    if (given.contains(key)) {
      // Every number below the one kept for the base is taken already, and names are never given back.
      int& n = next_number.try_emplace(key, 2).first->second;
      do {
        name = base + " (" + std::to_string(n++) + ")";
        key = folded(name);
      } while (given.contains(key));
    }
    given.insert(std::move(key));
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
