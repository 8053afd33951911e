// A cell text converted to the value of a field type; nothing when it does not convert.
#pragma once

#include <optional>
#include <string_view>

#include "core/value/fields/field_type.hpp"
#include "core/value/value.hpp"

namespace velk::import {

// The text is trimmed first; an empty text gives nothing. A decimal is read only from plain digits
// with an optional point, so "1e5" or "inf" is not an amount.
std::optional<core::value::Value> text_cell_value(std::string_view text, const core::value::FieldType& type);
// The same for a cell the caller gives up, whose text a text or memo field takes without a copy.
std::optional<core::value::Value> text_cell_value(std::string&& raw, const core::value::FieldType& type);

}  // namespace velk::import
