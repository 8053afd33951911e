// The mark of a desk's person, under the engine's lock.
#include "core/engine/desks/desk_news_mark.hpp"

#include <mutex>

#include "core/engine/sight/news_sight.hpp"

namespace velk::core::engine {

std::optional<DeskNewsMark> desk_news_mark(Engine& engine, const Caller& caller) {
  std::unique_lock lock(engine.mutex(), std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  return DeskNewsMark{engine.notice_seq, news_mark_in_sight(engine, caller)};
}

}  // namespace velk::core::engine
