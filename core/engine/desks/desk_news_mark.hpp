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

// How the lock is asked for the mark.
enum class MarkWait {
  if_free,  // none while another holds it or waits for it
  in_line,  // waits its turn behind those already waiting, but never behind an import's turn
};

// Under the engine's lock. Asked `if_free`, none while another holds it, so that a desk's connection
// seldom waits to push a number; while desks keep the lock busy it is never free, and a mark waited
// for too long is asked `in_line`, none while an import holds the engine's turn.
std::optional<DeskNewsMark> desk_news_mark(Engine& engine, const Caller& caller, MarkWait wait = MarkWait::if_free);

}  // namespace velk::core::engine
