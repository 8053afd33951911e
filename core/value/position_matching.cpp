// Collectors over flag bytes: the crosstab's unmarked entries and its marked columns.
#include "core/value/position_matching.hpp"

namespace velk::core::value {

std::vector<std::uint64_t> unflagged_positions(std::span<const std::uint64_t> positions, const MatchedFlags& flags) {
  auto out = position_matching::kept();
  for (const std::uint64_t p : positions) {
    if (position_matching::at(std::span<const std::uint8_t>(flags), p) == 0) out.push_back(p);
  }
  return out;
}

std::vector<std::uint64_t> marked_positions(std::uint64_t from, std::uint64_t to, const MatchedFlags& flags) {
  auto out = position_matching::kept();
  for (std::uint64_t p = from; p < to; ++p) {
    if (position_matching::at(std::span<const std::uint8_t>(flags), p) == 1) out.push_back(p);
  }
  return out;
}

}  // namespace velk::core::value
