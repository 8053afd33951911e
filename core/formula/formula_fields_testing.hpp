// Field definitions for the formula tests and the fuzz target's scope (tests only).
#pragma once

#include <string>
#include <utility>

#include "core/schema/fields/field_def.hpp"

namespace velk::core::testing {

inline FieldDef formula_field(std::string ident, std::string display, FieldType type, bool worked_out = false,
                              bool summarises = false) {
  FieldDef f;
  f.ident = std::move(ident);
  f.display_name = std::move(display);
  f.field_type = std::move(type);
  f.calculated = worked_out;
  f.summarises = summarises;
  return f;
}

}  // namespace velk::core::testing
