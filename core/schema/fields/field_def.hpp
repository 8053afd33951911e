// FieldDef: one field's definition as the engine hands it out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/db/system_tables/counter.hpp"
#include "core/json/json.hpp"
#include "core/schema/fields/field_default.hpp"
#include "core/schema/fields/highlight.hpp"
#include "core/schema/names/identifier.hpp"
#include "core/schema/rules/rule.hpp"
#include "core/schema/fields/shown.hpp"
#include "core/value/fields/field_type.hpp"

namespace velk::core::schema {

// The first six members are required on reading; the rest have defaults.
struct FieldDef {
  Identifier ident;
  std::string display_name;
  FieldType field_type;
  bool required = false;
  bool unique = false;
  std::int64_t display_order = 0;
  bool calculated = false;
  std::optional<std::string> formula;
  bool summarises = false;
  std::optional<FieldDefault> default_value;
  std::optional<Counter> counts;  // left out when none
  std::vector<Rule> rules;
  std::vector<Highlight> formatting;
  bool read_only = false;
  Shown shown;  // left out when it is the plain display
  bool operator==(const FieldDef&) const = default;
};

constexpr auto describe(json::For<FieldDef>) {
  using json::defaulted;
  using json::member;
  return json::record(
      "FieldDef", member("ident", &FieldDef::ident), member("display_name", &FieldDef::display_name),
      member("field_type", &FieldDef::field_type), member("required", &FieldDef::required),
      member("unique", &FieldDef::unique), member("display_order", &FieldDef::display_order),
      member("calculated", &FieldDef::calculated, defaulted), member("formula", &FieldDef::formula, defaulted),
      member("summarises", &FieldDef::summarises, defaulted),
      member("default_value", &FieldDef::default_value, defaulted),
      member("counts", &FieldDef::counts, json::omit_default), member("rules", &FieldDef::rules, defaulted),
      member("formatting", &FieldDef::formatting, defaulted), member("read_only", &FieldDef::read_only, defaulted),
      member("shown", &FieldDef::shown, json::omit_default));
}

}  // namespace velk::core::schema
