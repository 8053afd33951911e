// Fuzz target for the rules a role may not be told the verdict of: any formula text, as a
// must-be-true rule of a field and as a worked-out field beside it, is read within bounds, and a
// rule found to read the hidden field always refuses a change of a field it names.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/data/writing/rules_in_sight.hpp"
#include "core/schema/tables/table_def.hpp"

namespace {

velk::core::schema::FieldDef field(std::string ident, std::string shown) {
  velk::core::schema::FieldDef f;
  f.ident = std::move(ident);
  f.display_name = std::move(shown);
  f.field_type = velk::core::value::FieldType{velk::core::value::field_type::Integer{}};
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace data_ns = velk::core::data;
  namespace schema = velk::core::schema;
  const std::string formula(reinterpret_cast<const char*>(data), size);
  schema::TableDef def;
  def.ident = "t_staff";
  def.display_name = "Staff";
  def.fields = {field("name", "Name"), field("salary", "Salary"), field("dept", "Dept"), field("copy", "Copy")};
  def.fields[2].rules.push_back(schema::Rule{schema::rule::MustBeTrue{formula}});
  def.fields[3].calculated = true;
  def.fields[3].formula = formula;
  const auto rules = data_ns::rules_over_hidden(def, {"salary"});
  for (const data_ns::RuleOverHidden& rule : rules) {
    if (rule.field != "dept" || !rule.reads.contains("salary")) std::abort();
    for (const std::string& read : rule.reads) {
      const velk::core::data::FieldValues change{{read, velk::core::value::Value::null()}};
      if (data_ns::check_change_in_rule_sight(rules, def, change)) std::abort();
    }
  }
  if (!data_ns::rules_over_hidden(def, {}).empty()) std::abort();
  return 0;
}
