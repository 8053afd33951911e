// NewField: the proposal of one field for a table being created or extended.
#pragma once

#include <optional>
#include <string>

#include "core/schema/field_default.hpp"
#include "core/schema/field_type.hpp"

namespace velk::core {

// Only carries the six values; the engine trims, checks and makes the ident.
struct NewField {
  std::string display_name;
  FieldType field_type;
  bool required = false;
  bool unique = false;
  std::optional<std::string> formula;  // present for a calculated field only
  std::optional<FieldDefault> default_value;
  bool operator==(const NewField&) const = default;
};

}  // namespace velk::core
