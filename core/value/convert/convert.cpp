// Converting a value into the form a field's column stores, and reading the column back.
#include "core/value/convert/convert.hpp"

#include "core/value/exact_double.hpp"
#include "core/value/text/number_text.hpp"
#include "core/value/overload.hpp"
#include "core/value/convert/text_forms.hpp"
#include "core/value/text/utf8.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::value {
namespace {

std::optional<std::int64_t> power_of_ten(std::uint8_t scale) {
  std::int64_t power = 1;
  for (std::uint8_t i = 0; i < scale; ++i) {
    if (__builtin_mul_overflow(power, 10, &power)) return std::nullopt;
  }
  return power;
}

velk::Expected<SqlValue, ValueError> timestamp_value(const Value& value, std::string_view field) {
  const std::string& text = value.as_text();
  const std::size_t split = timestamp_split(text);
  if (split == std::string::npos) return std::unexpected(wrong_type_error(field, value, "timestamps"));
  const auto date = read_date_text(std::string_view(text).substr(0, split));
  const auto time = read_time_text(std::string_view(text).substr(split + 1));
  if (!date || !time) return std::unexpected(wrong_type_error(field, value, "real dates and times"));
  return SqlValue(*date + " " + *time);
}

}  // namespace

velk::Expected<SqlValue, ValueError> convert_value(const Value& value, const FieldType& type, std::string_view field) {
  if (value.is_null()) return SqlValue(SqlNull{});
  const ValueKind kind = value.kind();
  const auto wrong = [&](std::string_view holds) { return std::unexpected(wrong_type_error(field, value, holds)); };
  switch (field_kind(type)) {
    case FieldKind::text:
    case FieldKind::memo:
      if (kind != ValueKind::text) return wrong("text");
      return SqlValue(value.as_text());
    case FieldKind::integer:
      if (kind != ValueKind::integer) return wrong("whole numbers");
      return SqlValue(value.as_integer());
    case FieldKind::number:
      if (kind == ValueKind::integer) {
        const std::int64_t i = value.as_integer();
        if (i < -exact_double_limit || i > exact_double_limit) {
          return std::unexpected(out_of_range_error(field, i));
        }
        return SqlValue(static_cast<double>(i));
      }
      if (kind != ValueKind::number) return wrong("numbers");
      return SqlValue(value.as_number());
    case FieldKind::decimal:
      if (kind == ValueKind::integer) {
        const auto power = power_of_ten(decimal_scale(type));
        std::int64_t scaled = 0;
        if (!power || __builtin_mul_overflow(value.as_integer(), *power, &scaled)) {
          return std::unexpected(out_of_range_error(field, value.as_integer()));
        }
        return SqlValue(scaled);
      }
      if (kind != ValueKind::decimal) return wrong("exact decimal amounts");
      {
        auto scaled = read_decimal_text(value.as_text(), decimal_scale(type), field);
        if (!scaled) return std::unexpected(scaled.error());
        return SqlValue(*scaled);
      }
    case FieldKind::boolean:
      if (kind != ValueKind::boolean) return wrong("true or false");
      return SqlValue(std::int64_t{value.as_boolean() ? 1 : 0});
    case FieldKind::date:
      if (kind != ValueKind::date) return wrong("dates");
      if (auto date = read_date_text(value.as_text())) return SqlValue(*date);
      return wrong("real calendar dates");
    case FieldKind::time:
      if (kind != ValueKind::time) return wrong("times");
      if (auto time = read_time_text(value.as_text())) return SqlValue(*time);
      return wrong("times of day");
    case FieldKind::timestamp:
      if (kind != ValueKind::timestamp) return wrong("timestamps");
      return timestamp_value(value, field);
  }
  return wrong("that kind of value");
}

velk::Expected<SqlValue, ValueError> convert_value_or_blank(const Value& value, const FieldType& type,
                                                            std::string_view field) {
  if (value.kind() == ValueKind::text && (field_kind(type) == FieldKind::text || field_kind(type) == FieldKind::memo) &&
      trim_white_space(value.as_text()).empty()) {
    return SqlValue(SqlNull{});
  }
  return convert_value(value, type, field);
}

std::string sql_value_debug_text(const SqlValue& column) {
  return std::visit(Overload{
                        [](const SqlNull&) { return std::string("Null"); },
                        [](std::int64_t i) { return "Integer(" + std::to_string(i) + ")"; },
                        [](double d) {
                          std::string text = shortest_number_text(d);
                          if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
                          return "Real(" + text + ")";
                        },
                        [](const std::string& s) { return "Text(" + s + ")"; },
                        [](const SqlBlob& b) {
                          std::string text = "Blob([";
                          for (std::size_t i = 0; i < b.bytes.size(); ++i) {
                            if (i > 0) text += ", ";
                            text += std::to_string(b.bytes[i]);
                          }
                          return text + "])";
                        },
                    },
                    column);
}

namespace {

// The value of a column of that kind, where `held_text` gives the stored form as text for a value its
// column type does not hold: made on every value read, it would cost more than the reading.
template <class HeldText>
Value value_of_kind(const FieldType& type, const SqlValue& column, HeldText held_text) {
  if (std::holds_alternative<SqlNull>(column)) return Value::null();
  const auto* integer = std::get_if<std::int64_t>(&column);
  const auto* real = std::get_if<double>(&column);
  const auto as_text = [&] { return Value::text(held_text()); };
  switch (field_kind(type)) {
    case FieldKind::integer:
      if (integer != nullptr) return Value::integer(*integer);
      if (real != nullptr) return Value::number(*real);
      return as_text();
    case FieldKind::number:
      if (integer != nullptr) return Value::number(static_cast<double>(*integer));
      if (real != nullptr) return Value::number(*real);
      return as_text();
    case FieldKind::decimal:
      if (integer != nullptr) return Value::decimal(decimal_text(*integer, decimal_scale(type)));
      if (real != nullptr) return Value::number(*real);
      return as_text();
    case FieldKind::boolean:
      if (integer != nullptr) return Value::boolean(*integer != 0);
      if (real != nullptr) return Value::number(*real);
      return as_text();
    case FieldKind::date: return Value::date(held_text());
    case FieldKind::time: return Value::time(held_text());
    case FieldKind::timestamp: return Value::timestamp(held_text());
    case FieldKind::text:
    case FieldKind::memo: return as_text();
  }
  return as_text();
}

}  // namespace

Value value_from_column(const FieldType& type, const SqlValue& column) {
  const auto* text = std::get_if<std::string>(&column);
  return value_of_kind(type, column,
                       [&] { return text != nullptr ? lossy_utf8(*text) : sql_value_debug_text(column); });
}

Value value_from_column(const FieldType& type, SqlValue&& column) {
  auto* text = std::get_if<std::string>(&column);
  // Each kind takes the text at most once, so it may be moved out.
  return value_of_kind(type, column, [&] {
    if (text == nullptr) return sql_value_debug_text(column);
    return is_valid_utf8(*text) ? std::move(*text) : lossy_utf8(*text);
  });
}

}  // namespace velk::core::value
