// The mark a host pushes to a desk when there is news: the desk's person's own (news_sight.hpp), so
// that a push comes, and its number moves, only for a notice they may hear.
#pragma once

#include <cstdint>
#include <optional>

#include "core/access/caller.hpp"
#include "core/engine/state/engine_core.hpp"

namespace velk::core::engine {

struct DeskNewsMark {
  std::uint64_t engine_number = 0;  // the engine's own notice number the mark was taken at
  std::uint64_t mark = 0;
};

// Under the engine's lock, taken only when free: none while another holds it (a long import's turn
// among them), so that a desk's connection never waits for it to push a number.
std::optional<DeskNewsMark> desk_news_mark(Engine& engine, const Caller& caller);

}  // namespace velk::core::engine
