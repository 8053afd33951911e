// The fixed word lists of report definitions: summaries, total kinds, chart kinds, fill orders,
// paper, orientation, question tests and the highlight colour of totals and cells.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/json/json.hpp"

namespace velk::core::report {

enum class Summary : std::uint8_t { count, sum, average, least, greatest };
enum class TotalKind : std::uint8_t { total, average, both, neither };
enum class ChartKind : std::uint8_t { bar, line, pie };
enum class FillOrder : std::uint8_t { across, down };
enum class Paper : std::uint8_t { a4, letter, legal };
enum class Orientation : std::uint8_t { portrait, landscape };
enum class Asks : std::uint8_t { is, contains, at_least, at_most, more_than, less_than };
// A highlight colour of report totals, crosstab layouts and web-page cells.
enum class Shade : std::uint8_t { yellow, green, blue, grey };

constexpr auto describe(json::For<Summary>) {
  return json::names<Summary>("Summary", "count", "sum", "average", "least", "greatest");
}
constexpr auto describe(json::For<TotalKind>) {
  return json::names<TotalKind>("TotalKind", "total", "average", "both", "neither");
}
constexpr auto describe(json::For<ChartKind>) { return json::names<ChartKind>("ChartKind", "bar", "line", "pie"); }
constexpr auto describe(json::For<FillOrder>) { return json::names<FillOrder>("FillOrder", "across", "down"); }
constexpr auto describe(json::For<Paper>) { return json::names<Paper>("Paper", "a4", "letter", "legal"); }
constexpr auto describe(json::For<Orientation>) {
  return json::names<Orientation>("Orientation", "portrait", "landscape");
}
constexpr auto describe(json::For<Shade>) { return json::names<Shade>("Shade", "yellow", "green", "blue", "grey"); }
constexpr auto describe(json::For<Asks>) {
  return json::names<Asks>("Asks", "is", "contains", "at_least", "at_most", "more_than", "less_than");
}

// The names of debug texts, in declaration order.
inline constexpr std::array<std::string_view, 5> summary_debug_names{"Count", "Sum", "Average", "Least", "Greatest"};
inline constexpr std::array<std::string_view, 4> total_kind_debug_names{"Total", "Average", "Both", "Neither"};
inline constexpr std::array<std::string_view, 3> chart_kind_debug_names{"Bar", "Line", "Pie"};
inline constexpr std::array<std::string_view, 2> fill_order_debug_names{"Across", "Down"};
inline constexpr std::array<std::string_view, 3> paper_debug_names{"A4", "Letter", "Legal"};
inline constexpr std::array<std::string_view, 2> orientation_debug_names{"Portrait", "Landscape"};
inline constexpr std::array<std::string_view, 6> asks_debug_names{"Is",     "Contains", "AtLeast",
                                                                  "AtMost", "MoreThan", "LessThan"};

}  // namespace velk::core::report
