// FieldDef: one field's definition as the engine hands it out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/schema/field_default.hpp"
#include "core/schema/field_type.hpp"
#include "core/schema/highlight.hpp"
#include "core/schema/identifier.hpp"
#include "core/schema/rule.hpp"
#include "core/schema/shown.hpp"
#include "core/variable/counter.hpp"

namespace velk::core {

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
  std::optional<Counter> counts;     // left out when none
  std::vector<Rule> rules;
  std::vector<Highlight> formatting;
  bool read_only = false;
  Shown shown;                       // left out when it is the plain display
  bool operator==(const FieldDef&) const = default;
};

}  // namespace velk::core
