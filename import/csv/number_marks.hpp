// Columns whose numbers look written as a person in many regions writes them, with "." between
// thousands ("1.000"), "," before the decimals ("0,5"), or any other marks between thousands
// ("1,234.56", "1 234,5"). An import reads numbers without group
// marks and with "." before the decimals, so such a column is told of at the preview with what its
// numbers will become, before anything is brought in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/fields/field_type.hpp"
#include "import/records/import_answers.hpp"

namespace velk::import {

// The cell as a plain number ("-1234.5") when it is one written with `decimal` ("," or ".") before
// its decimals and, between its thousands, the other of the two or a space, a no-break space, a
// narrow no-break space or an apostrophe, one mark throughout; none for anything else.
std::optional<std::string> plain_number_under(std::string_view cell, char decimal);

// The remark for the column's cells under the type guessed for it; none for a column whose
// numbers are plain. `cells` are trimmed; empty ones are passed over.
std::optional<Remark> number_marks_remark(std::string_view column, const std::vector<std::string_view>& cells,
                                          const core::value::FieldType& type);

}  // namespace velk::import
