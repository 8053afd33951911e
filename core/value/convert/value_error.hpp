// ValueError: the refusal of a value for a field, its English text, its Said and its core error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/value/errors/core_error.hpp"
#include "core/value/said/said.hpp"
#include "core/value/value.hpp"

namespace velk::core::value {

// The value's kind or form does not belong in the field; `holds` is a fixed phrase such as
// "whole numbers".
struct WrongType {
  std::string field;
  std::string got;
  std::string holds;
  bool operator==(const WrongType&) const = default;
};
// A decimal amount with more decimal places than the field stores.
struct TooPrecise {
  std::string field;
  std::string got;
  std::uint8_t scale = 0;
  bool operator==(const TooPrecise&) const = default;
};
// The value does not fit the field's stored form.
struct OutOfRange {
  std::string field;
  std::string got;
  bool operator==(const OutOfRange&) const = default;
};

using ValueError = std::variant<WrongType, TooPrecise, OutOfRange>;

ValueError wrong_type_error(std::string_view field, const Value& value, std::string_view holds);
ValueError out_of_range_error(std::string_view field, std::int64_t value);

// The message key of a holds phrase: "whole numbers" is expects.wholeNumbers; any phrase not
// in the list is expects.other.
std::string_view holds_key(std::string_view holds);

std::string value_error_text(const ValueError& error);
Said value_error_said(const ValueError& error);

// Invalid with the English text and the Said attached, as the engine answers refused values.
CoreError value_error_to_core(const ValueError& error);

}  // namespace velk::core::value
