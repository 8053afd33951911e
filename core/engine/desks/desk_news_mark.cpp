// The mark of a desk's person, under the engine's lock.
#include "core/engine/desks/desk_news_mark.hpp"

#include <mutex>

#include "core/engine/sight/news_sight.hpp"

namespace velk::core::engine {

std::optional<DeskNewsMark> desk_news_mark(Engine& engine, const Caller& caller, MarkWait wait) {
  std::unique_lock lock(engine.mutex(), std::try_to_lock);
  if (!lock.owns_lock()) {
    // An import's turn holds the lock for as long as it fills its table: a desk's connection that
    // waited for it would read none of the desk's requests meanwhile.
    if (wait != MarkWait::in_line || engine.turn_for.held()) return std::nullopt;
    lock.lock();
  }
  return DeskNewsMark{engine.notice_seq, news_mark_in_sight(engine, caller)};
}

}  // namespace velk::core::engine
