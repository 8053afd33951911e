// The average per column that a crosstab shows on the right of each line, worked out exactly in
// fractions for whole and decimal figures, and the rounding of a fraction to a decimal.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/report/crosstab/crosstab_cells.hpp"
#include "core/report/crosstab/crosstab_numbers.hpp"
#include "core/report/report_parts.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/position_matching.hpp"
#include "core/value/value.hpp"

namespace velk::core::report {

// Line key text → the ascending positions, among all keys across, of the full columns in which
// the line has records.
using LinePositions = std::unordered_map<std::string, std::vector<std::size_t>>;

// What a crosstab run hands over for its averages.
struct CrosstabAverages {
  std::span<const Total> totals;
  std::span<const FieldDef> fields;          // each total's field
  const std::vector<bool>* exact = nullptr;  // per total: its cells carry a hidden sum and count
  const CellMap* cells = nullptr;
  std::span<const Value> grand;  // the total row's figures, one per total
  const LinePositions* positions = nullptr;
  std::span<const std::string> across_keys;  // key texts of every full key across
  const MatchedFlags* blank = nullptr;       // per key across, 1 where a part of it is empty
  std::size_t averaged_columns = 0;          // the keys across less the blank ones
};

// 10^n for n from 0 to 38.
std::optional<Int128> pow10_i128(unsigned n);

// numerator × 10^scale / denominator, rounded half away from zero; none on overflow.
std::optional<Int128> divide_rounded(Int128 numerator, Int128 denominator, unsigned scale);

// The fraction as a decimal of `scale` fraction digits; none on overflow.
std::optional<Value> fraction_to_decimal(Int128 numerator, Int128 denominator, unsigned scale);

// The values' sum over the number of columns: exact when asked and every value has a fraction,
// in floating point otherwise (or when the exact sum overflows); null over no columns.
Value average_over_columns(std::span<const Value> values, std::size_t columns, bool floating, unsigned scale);

// The average per column of one total for the line of that key text ("[]" for the total row).
Value crosstab_line_average(const CrosstabAverages& figures, std::string_view line_key, std::size_t total);

}  // namespace velk::core::report
