// A field type built from its bare kind.
#include "core/value/fields/field_kind.hpp"

namespace velk::core::value {

FieldType field_type_of(FieldKind kind) {
  using namespace field_type;
  switch (kind) {
    case FieldKind::text: return Text{};
    case FieldKind::memo: return Memo{};
    case FieldKind::integer: return Integer{};
    case FieldKind::number: return Number{};
    case FieldKind::decimal: return Decimal{};
    case FieldKind::boolean: return Boolean{};
    case FieldKind::date: return Date{};
    case FieldKind::time: return Time{};
    case FieldKind::timestamp: return Timestamp{};
  }
  return Text{};
}

}  // namespace velk::core::value
