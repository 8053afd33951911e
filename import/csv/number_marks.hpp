// Columns whose numbers look written as a person in many regions writes them, with "." between
// thousands ("1.000") or "," before the decimals ("0,5"). An import reads numbers without group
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

// The remark for the column's cells under the type guessed for it; none for a column whose
// numbers are plain. `cells` are trimmed; empty ones are passed over.
std::optional<Remark> number_marks_remark(std::string_view column, const std::vector<std::string_view>& cells,
                                          const core::value::FieldType& type);

}  // namespace velk::import
