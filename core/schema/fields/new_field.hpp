// NewField: the proposal of one field for a table being created or extended.
#pragma once

#include <optional>
#include <string>

#include "core/json/json.hpp"
#include "core/schema/fields/field_default.hpp"
#include "core/value/fields/field_type.hpp"

namespace velk::core::schema {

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

constexpr auto describe(json::For<NewField>) {
  return json::record("NewField", json::member("display_name", &NewField::display_name),
                      json::member("field_type", &NewField::field_type),
                      json::member("required", &NewField::required, json::defaulted),
                      json::member("unique", &NewField::unique, json::defaulted),
                      json::member("formula", &NewField::formula, json::defaulted),
                      json::member("default_value", &NewField::default_value, json::defaulted));
}

}  // namespace velk::core::schema
