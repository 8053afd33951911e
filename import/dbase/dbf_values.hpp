// The values of dBASE fields as stored, their sample texts and their conversion to field types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/value/fields/field_type.hpp"
#include "core/value/value.hpp"
#include "import/dbase/dbf_table.hpp"

namespace velk::import {

struct DbfValue {
  enum class Kind : std::uint8_t {
    absent,
    character,
    numeric,
    logical,
    date,
    floating,
    integer,
    currency,
    date_time,
    real,
    memo
  };
  Kind kind = Kind::absent;
  std::string text;  // character and memo, decoded
  double number = 0;
  std::int64_t whole = 0;
  bool flag = false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// One field's bytes of a record, read by its type letter; memo fields are read elsewhere.
DbfValue read_dbf_value(const DbfField& field, std::string_view bytes, const TextEncoding& encoding);

// "—" for nothing; texts without trailing white space; numbers in their shortest form.
std::string dbf_sample_text(const DbfValue& value);

// The value for a target field type; none when it cannot be held. `held` says whether the file
// held something, so that an unconverted value counts as emptied.
struct DbfCell {
  std::optional<core::value::Value> value;
  bool held = false;
};
DbfCell convert_dbf_value(const DbfValue& value, const core::value::FieldType& type);

// Whether a value read from a field with decimals is held exactly by a decimal of that scale (a
// number of at most 2^53 units of its last place): one that is not would come as a text, which no
// decimal field takes.
bool fits_dbf_decimal(const DbfValue& value, std::uint8_t scale);

// The scale of the decimal a field would be planned as: a numeric or float field's decimals, a
// currency field's 4; none for the others.
std::optional<std::uint8_t> dbf_decimal_scale(const DbfField& field);

// The type proposed for a field, and how its type reads in the preview: C(40), N(12,2). A field of
// a decimal scale is a decimal of that scale when `decimals_fit` (every value the table holds fits
// it), otherwise a floating number.
core::value::FieldType dbf_field_type(const DbfField& field, bool decimals_fit = true);
std::string dbf_source_type(const DbfField& field);

}  // namespace velk::import
