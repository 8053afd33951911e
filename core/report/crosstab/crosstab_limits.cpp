// The six size limits of a crosstab, in the order they are tested, with their messages.
#include "core/report/crosstab/crosstab_limits.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/schema/names/refusals.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::report {
namespace {

std::string digits(std::uint64_t n) { return std::to_string(n); }

}  // namespace

std::string grouped_number(std::uint64_t n) {
  std::string text = std::to_string(n);
  for (std::size_t at = text.size(); at > 3; at -= 3) text.insert(at - 3, ",");
  return text;
}

CoreError too_wide_in_all(std::uint64_t count, std::uint64_t shown) {
  return refusal(
      fmt::format("Across the top, this crosstab would work out {} columns, though it shows only the last {}. "
                  "A crosstab can work out at most {}. Choose a field with fewer values across, or choose "
                  "fewer records.",
                  grouped_number(count), grouped_number(shown), grouped_number(most_worked_out_columns)),
      said("design.crosstabTooWideInAll",
           {{"count", digits(count)}, {"shown", digits(shown)}, {"most", digits(most_worked_out_columns)}}));
}

CoreError crosstab_size_refusal(CrosstabSide side, std::uint64_t count, bool several_levels, bool subtotals) {
  const bool across = side == CrosstabSide::across;
  const std::uint64_t most = across ? most_crosstab_columns : most_crosstab_rows;
  std::string_view key;
  std::string_view advice;
  if (across && !several_levels) {
    key = "design.crosstabTooWideOne";
    advice = "Choose a field with fewer values, or choose fewer records.";
  } else {
    if (across) {
      key = subtotals ? "design.crosstabTooWide" : "design.crosstabTooWideNoSubtotals";
    } else {
      key = subtotals ? "design.crosstabTooLong" : "design.crosstabTooLongNoSubtotals";
    }
    advice = subtotals ? "Remove a level, untick Subtotals, or choose fewer records."
                       : "Remove a level, or choose fewer records.";
  }
  const std::string first =
      across ? fmt::format("Across the top, this crosstab would have {} columns.", grouped_number(count))
             : fmt::format("Down the side, this crosstab would have {} rows.", grouped_number(count));
  return refusal(fmt::format("{} A crosstab can have at most {}. {}", first, grouped_number(most), advice),
                 said(key, {{"count", digits(count)}, {"most", digits(most)}}));
}

CoreError too_wide_side_by_side(std::uint64_t columns, std::uint64_t totals) {
  const std::uint64_t count = columns * totals;
  return refusal(
      fmt::format("Across the top, this crosstab would have {} columns of {} totals side by side, {} columns "
                  "in all. A crosstab can have at most {}. Show the totals one under another, remove a "
                  "total, show only the last columns, or choose fewer records.",
                  grouped_number(columns), grouped_number(totals), grouped_number(count),
                  grouped_number(most_crosstab_columns)),
      said("design.crosstabTooWideSideBySide", {{"columns", digits(columns)},
                                                {"totals", digits(totals)},
                                                {"count", digits(count)},
                                                {"most", digits(most_crosstab_columns)}}));
}

CoreError too_tall(std::uint64_t rows, std::uint64_t totals, bool subtotals) {
  const std::uint64_t lines = rows * totals;
  const std::string_view advice = subtotals ? "Remove a total or a level, untick Subtotals, or choose fewer records."
                                            : "Remove a total or a level, or choose fewer records.";
  return refusal(fmt::format("Down the side, this crosstab would have {} rows of {} totals each, {} lines in all. A "
                             "crosstab can have at most {} lines. {}",
                             grouped_number(rows), grouped_number(totals), grouped_number(lines),
                             grouped_number(most_crosstab_rows), advice),
                 said(subtotals ? "design.crosstabTooTall" : "design.crosstabTooTallNoSubtotals",
                      {{"rows", digits(rows)},
                       {"totals", digits(totals)},
                       {"lines", digits(lines)},
                       {"most", digits(most_crosstab_rows)}}));
}

CoreError too_many_figures(std::uint64_t rows, std::uint64_t columns, std::uint64_t totals, std::uint64_t count) {
  return refusal(fmt::format("This crosstab would work out {} figures: {} rows, times {} columns, times {} totals. The "
                             "total rows and columns count too. A crosstab can work out at most {}. Remove a total, "
                             "choose a field with fewer values, or choose fewer records.",
                             grouped_number(count), grouped_number(rows), grouped_number(columns),
                             grouped_number(totals), grouped_number(most_crosstab_figures)),
                 said("design.crosstabTooManyFigures", {{"rows", digits(rows)},
                                                        {"columns", digits(columns)},
                                                        {"totals", digits(totals)},
                                                        {"count", digits(count)},
                                                        {"most", digits(most_crosstab_figures)}}));
}

velk::Expected<void, CoreError> check_crosstab_columns(const CrosstabSize& size) {
  if (size.last && size.across_levels == 1 && size.keys_across > most_worked_out_columns) {
    return std::unexpected(too_wide_in_all(size.keys_across, std::min(*size.last, size.keys_across)));
  }
  if (size.columns > most_crosstab_columns) {
    return std::unexpected(
        crosstab_size_refusal(CrosstabSide::across, size.columns, size.across_levels > 1, size.subtotals));
  }
  if (size.side_by_side && size.columns * size.totals > most_crosstab_columns) {
    return std::unexpected(too_wide_side_by_side(size.columns, size.totals));
  }
  return {};
}

velk::Expected<void, CoreError> check_crosstab_rows(const CrosstabSize& size) {
  if (size.down_levels > 1) {
    if (size.rows > most_crosstab_rows) {
      return std::unexpected(crosstab_size_refusal(CrosstabSide::down, size.rows, true, size.subtotals));
    }
    if (!size.side_by_side && size.totals >= 2 && size.rows * size.totals > most_crosstab_rows) {
      return std::unexpected(too_tall(size.rows, size.totals, size.subtotals));
    }
  }
  if (size.totals >= 2) {
    const std::uint64_t across = size.columns + (size.row_total ? 1 : 0) + (size.averages ? 1 : 0);
    const std::uint64_t figures = size.totals * (size.rows + 1) * across;
    if (figures > most_crosstab_figures)
      return std::unexpected(too_many_figures(size.rows + 1, across, size.totals, figures));
  }
  return {};
}

}  // namespace velk::core::report
