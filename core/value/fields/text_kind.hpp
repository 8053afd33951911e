// Which field types hold text: the kinds sorted, grouped and compared as text.
#pragma once

#include "core/value/fields/field_kind.hpp"

namespace velk::core::value {

inline bool is_text(const FieldType& type) {
  const FieldKind kind = field_kind(type);
  return kind == FieldKind::text || kind == FieldKind::memo;
}

}  // namespace velk::core::value
