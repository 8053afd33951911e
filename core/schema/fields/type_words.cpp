// What a field type holds, in words and as a message.
#include "core/schema/fields/type_words.hpp"

#include <fmt/format.h>

#include "core/value/fields/field_kind.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::schema {

std::string type_plural(const FieldType& type) {
  switch (field_kind(type)) {
    case FieldKind::text:
      if (auto n = text_max_len(type)) {
        return *n == 1 ? std::string("text of up to 1 character") : fmt::format("text of up to {} characters", *n);
      }
      return "text";
    case FieldKind::memo: return "long text";
    case FieldKind::integer: return "whole numbers";
    case FieldKind::number: return "numbers";
    case FieldKind::decimal: {
      const auto s = decimal_scale(type);
      return s == 1 ? std::string("exact amounts with 1 decimal place")
                    : fmt::format("exact amounts with {} decimal places", s);
    }
    case FieldKind::boolean: return "true or false";
    case FieldKind::date: return "dates";
    case FieldKind::time: return "times";
    case FieldKind::timestamp: return "dates and times";
  }
  return "text";
}

Said holds_said(const FieldType& type) {
  switch (field_kind(type)) {
    case FieldKind::text:
      if (auto n = text_max_len(type)) {
        return said("holds.textUpTo", {{"count", std::to_string(*n)}, {"n", std::to_string(*n)}});
      }
      return said("holds.text");
    case FieldKind::memo: return said("holds.memo");
    case FieldKind::integer: return said("holds.integer");
    case FieldKind::number: return said("holds.number");
    case FieldKind::decimal: {
      const std::string s = std::to_string(decimal_scale(type));
      return said("holds.decimal", {{"count", s}, {"scale", s}});
    }
    case FieldKind::boolean: return said("holds.boolean");
    case FieldKind::date: return said("holds.date");
    case FieldKind::time: return said("holds.time");
    case FieldKind::timestamp: return said("holds.timestamp");
  }
  return said("holds.text");
}

bool same_storage(const FieldType& a, const FieldType& b) {
  if (field_kind(a) != field_kind(b)) return false;
  if (field_kind(a) == FieldKind::decimal) return decimal_scale(a) == decimal_scale(b);
  if (field_kind(a) == FieldKind::text) return text_max_len(a) == text_max_len(b);
  return true;
}

}  // namespace velk::core::schema
