// How large a crosstab may come out once its keys are read, and the refusals that say what would
// have been shown and how to make it smaller.
#pragma once

#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>

#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::report {

inline constexpr std::uint64_t most_worked_out_columns = 400;
inline constexpr std::uint64_t most_crosstab_columns = 40;
inline constexpr std::uint64_t most_crosstab_rows = 10000;
inline constexpr std::uint64_t most_crosstab_figures = 1000000;

// The digits with "," between groups of three: 1234567 as 1,234,567.
std::string grouped_number(std::uint64_t n);

enum class CrosstabSide : std::uint8_t { across, down };

CoreError too_wide_in_all(std::uint64_t count, std::uint64_t shown);
CoreError crosstab_size_refusal(CrosstabSide side, std::uint64_t count, bool several_levels, bool subtotals);
CoreError too_wide_side_by_side(std::uint64_t columns, std::uint64_t totals);
CoreError too_tall(std::uint64_t rows, std::uint64_t totals, bool subtotals);
CoreError too_many_figures(std::uint64_t rows, std::uint64_t columns, std::uint64_t totals, std::uint64_t count);

// The numbers the limits look at.
struct CrosstabSize {
  std::uint64_t keys_across = 0;      // every full key across, before a last-columns cut
  std::optional<std::uint64_t> last;  // the last-columns cut, with one level across
  std::uint64_t columns = 0;          // as shown, subtotal columns included
  std::uint64_t rows = 0;             // subtotal rows included
  std::uint64_t totals = 1;           // figures in a cell
  std::size_t down_levels = 1;
  std::size_t across_levels = 1;
  bool subtotals = true;
  bool side_by_side = false;  // and more than one figure
  bool row_total = true;      // a total column on the right
  bool averages = false;      // an average column on the right
};

// The limits that the columns decide, first failure first.
velk::Expected<void, CoreError> check_crosstab_columns(const CrosstabSize& size);

// The limits that the rows decide, tested once the columns have passed.
velk::Expected<void, CoreError> check_crosstab_rows(const CrosstabSize& size);

}  // namespace velk::core::report
