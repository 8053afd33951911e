// What the news has told one account without full rights, in a numbering of its own: the notice
// number less the notices withheld from it, so that the mark a caller resumes from moves only for
// what they may hear (core/engine/sight/news_sight.hpp judges each notice for them once).
#pragma once

#include <cstdint>
#include <deque>
#include <utility>

#include "core/namespaces.hpp"

namespace velk::core::engine {

struct CallerNews {
  std::uint64_t judged_through = 0;  // the last notice number judged for the account
  std::uint64_t mark = 0;            // the account's own number after it
  // The lowest mark the account may resume from: a notice it may have heard after a lower one is
  // no longer kept.
  std::uint64_t floor = 0;
  // The notices it may hear, still kept by the engine: each notice number with the mark after it.
  std::deque<std::pair<std::uint64_t, std::uint64_t>> heard;
};

}  // namespace velk::core::engine
