// The mark a host pushes to a desk when there is news: the desk's person's own (news_sight.hpp), so
// that a push comes, and its number moves, only for a notice they may hear.
#pragma once

#include <cstdint>

#include "core/access/caller.hpp"
#include "core/engine/state/engine_core.hpp"

namespace velk::core::engine {

struct DeskNewsMark {
  std::uint64_t engine_number = 0;  // the engine's own notice number the mark was taken at
  std::uint64_t mark = 0;
};

// Takes the engine's lock.
DeskNewsMark desk_news_mark(Engine& engine, const Caller& caller);

}  // namespace velk::core::engine
