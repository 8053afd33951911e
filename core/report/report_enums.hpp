// The fixed word lists of report definitions: summaries, total kinds, chart kinds, fill orders,
// paper, orientation and question tests (the shade is the shared one of core/protocol).
#pragma once

#include <cstdint>

namespace velk::core::report {

enum class Summary : std::uint8_t { count, sum, average, least, greatest };
enum class TotalKind : std::uint8_t { total, average, both, neither };
enum class ChartKind : std::uint8_t { bar, line, pie };
enum class FillOrder : std::uint8_t { across, down };
enum class Paper : std::uint8_t { a4, letter, legal };
enum class Orientation : std::uint8_t { portrait, landscape };
enum class Asks : std::uint8_t { is, contains, at_least, at_most, more_than, less_than };

}  // namespace velk::core::report
